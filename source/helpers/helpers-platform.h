#ifndef NIMBRA_HELPERS_PLATFORM_H
#define NIMBRA_HELPERS_PLATFORM_H

#include <openssl/x509_vfy.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The per-user cache home (XDG_CACHE_HOME, else ~/.cache) in a new buffer
 * (free()); NULL when there is none. */
char *helpers_cache_home(void);

/* Creates the folder and its parents with mode 0700. 1 on success. */
int helpers_make_private_folder(const char *path);

/* A reference to the shared store of the program's trust anchors
 * (X509_STORE_free), read again when the folder of trusted roots changes;
 * never changed by its users. NULL on failure. */
X509_STORE *helpers_new_trust_store(void);

#ifdef __cplusplus
}
#endif

#endif
