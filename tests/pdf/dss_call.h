#ifndef PDF_TEST_DSS_CALL_H
#define PDF_TEST_DSS_CALL_H

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Saves in as out with an incremental update whose /DSS /VRI has an entry
 * under key holding one /CRL stream with the given bytes. 0, or -1 with the
 * engine's message copied into error. */
int dss_add_vri_crl(fz_context *ctx, const char *in, const char *out, const char *key,
	const unsigned char *crl, size_t len, char *error, size_t size);

#ifdef __cplusplus
}
#endif

#endif
