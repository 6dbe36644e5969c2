#ifndef NIMBRA_CERT_CHAIN_OSSL_H
#define NIMBRA_CERT_CHAIN_OSSL_H

#include "util-ossl.h"

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of cert_verify_at_time besides OpenSSL's X509_V_ERR_* numbers. */
enum
{
	CERT_VERIFY_OK = 0,
	CERT_VERIFY_SETUP_FAILED = -1,
	CERT_VERIFY_NOT_YET_VALID = 9,
	CERT_VERIFY_EXPIRED = 10,
	CERT_VERIFY_NO_CHAIN = 27
};

/* Results of cert_complete_chain_system. */
enum
{
	CERT_CHAIN_NOTHING = 0,
	CERT_CHAIN_PARTIAL = 1,
	CERT_CHAIN_COMPLETE = 2
};

/* 1 when the list holds a certificate equal to cert (X509_cmp). */
int cert_in_stack(X509 *cert, STACK_OF(X509) *list);

/* One certificate (DER, PEM, or the end certificate of a PKCS#12 without a
 * password) from len bytes at data, or from the file named by data when len
 * is 0. NULL when none is read. */
X509 *cert_load_one(const void *data, size_t len);

/* Every certificate of the source (the format of the first decides), in
 * reading order, as a new list; NULL when none is read. */
STACK_OF(X509) *cert_load_stack(const void *data, size_t len);

/* Certificate lists decoded once: the certificates of each source asked for
 * are read the first time and kept (decoded, their DER with them) until the
 * cache is freed. One thread at a time. */
typedef struct cert_stack_cache cert_stack_cache;

cert_stack_cache *cert_stack_cache_new(void);
void cert_stack_cache_free(cert_stack_cache *cache);

/* As cert_load_stack for len bytes at data (len > 0), through cache
 * (optional): a new list of new references to the certificates read when
 * these bytes were first asked for. NULL when none is read. */
STACK_OF(X509) *cert_load_stack_cached(cert_stack_cache *cache, const void *data, size_t len);

/* Certificate sources read (decoded) since the process started, cached or
 * not, by every thread. */
long cert_sources_read(void);

/* The single signer of a signed PKCS#7 and its issuers among the PKCS#7's own
 * certificates; NULL unless there is exactly one signer. */
STACK_OF(X509) *pkcs7_signer_chain(PKCS7 *p7);

/* Appends the chain the trust store knows for cert (cert first, then its
 * issuers up to an anchor). CERT_CHAIN_COMPLETE when it reaches a
 * self-issued anchor, CERT_CHAIN_PARTIAL when it took at least two
 * certificates, else CERT_CHAIN_NOTHING. */
int cert_complete_chain_system(X509 *cert, STACK_OF(X509) *list);

/* The issuer named by the certificate's AIA caIssuers URL, from the per-user
 * cache while valid, else downloaded; NULL when none. */
X509 *cert_fetch_issuer_aia(X509 *cert);

/* Completes the list from start: certificates already in the list, the trust
 * store, then AIA downloads, within a fixed depth and never visiting a
 * certificate twice. 0 when the list is not empty afterwards, 1 when it is. */
int cert_complete_chain(X509 *start, STACK_OF(X509) *list);

/* 1 when cert is valid at *at (now when at is NULL or *at is 0); both bounds count as valid. */
int cert_check_validity_period(X509 *cert, int *expired, int *not_yet_valid, const time64 *at);

/* Verifies cert with the chain list at *at (now when at is NULL or *at is 0),
 * anchored only in the program's trust store: CERT_VERIFY_* or OpenSSL's
 * X509_V_ERR_* (a chain ending at a root the store does not hold gives 19,
 * an issuer found neither in the chain nor in the store gives 20). */
int cert_verify_at_time(X509 *cert, STACK_OF(X509) *chain, const time64 *at);

#ifdef __cplusplus
}
#endif

#endif
