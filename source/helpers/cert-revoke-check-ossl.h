#ifndef NIMBRA_CERT_REVOKE_CHECK_OSSL_H
#define NIMBRA_CERT_REVOKE_CHECK_OSSL_H

/*
 * Revocation of certificate chains: judging OCSP responses and CRLs (their
 * signatures verified first, SM2 with the GM identifier), checking a chain
 * against revocation data a document carries, and online against the OCSP
 * responders and CRL distribution points the certificates name, through
 * per-user caches that only ever hold verified data.
 */

#include "util-ossl.h"

#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PDF_REVOCATION_SLOTS 10

/* Decoded OCSP responses and CRLs of one document, keyed by their bytes, so
 * that data several signatures share is decoded once. Not thread-safe. */
typedef struct pdf_revocation_cache pdf_revocation_cache;

/* NULL when memory fails; a NULL cache only means no sharing. */
pdf_revocation_cache *revocation_cache_new(void);
/* Frees the cache and every decoded entry; accepts NULL. */
void revocation_cache_free(pdf_revocation_cache *cache);
/* How many responses and CRLs the cache decoded. */
int revocation_cache_decodes(const pdf_revocation_cache *cache);

/* Revocation data, filled from slot 0 without gaps; buffers are malloc'd
 * and released with revocation_data_free. */
typedef struct
{
	pdf_revocation_cache *cache; /* optional, not owned: decodes the slots once */
	unsigned char *ocsp[PDF_REVOCATION_SLOTS]; /* DER OCSP responses */
	int ocsp_len[PDF_REVOCATION_SLOTS];
	unsigned char *crl[PDF_REVOCATION_SLOTS]; /* CRLs, DER or PEM */
	int crl_len[PDF_REVOCATION_SLOTS];
} pdf_revocation_data;

/* Verdicts; the chain routines give only GOOD, UNDETERMINED or REVOKED, and
 * count stale data (CRL_STALE, OCSP_STALE) as UNDETERMINED. */
enum
{
	REVOCATION_GOOD = 0,
	REVOCATION_UNDETERMINED = 1,
	REVOCATION_CRL_STALE = 12, /* X509_V_ERR_CRL_HAS_EXPIRED */
	REVOCATION_REVOKED = 23, /* X509_V_ERR_CERT_REVOKED */
	REVOCATION_OCSP_STALE = 74 /* X509_V_ERR_OCSP_VERIFY_FAILED: the response is too old */
};

/* Copies len bytes into the next free OCSP (is_crl 0) or CRL slot.
 * 1 when stored, 0 when the slots are full, len is 0 or memory fails. */
int revocation_data_add(pdf_revocation_data *data, int is_crl, const void *bytes, size_t len);
/* Frees every slot and clears the record. */
void revocation_data_free(pdf_revocation_data *data);

/* Judges a DER OCSP response about a member of chain (the member followed by
 * its issuer in the list) at *at (now when at is NULL or *at is 0). Only a
 * successful response whose signature verifies with a responder the trust
 * store anchors and the issuer authorised counts. *checked (optional) gets a
 * reference to the member it confirmed. */
int ocsp_check_response(STACK_OF(X509) *chain, const unsigned char *der, int len, const time64 *at, X509 **checked);

/* Judges a CRL (DER or PEM) about the first member of chain that its issuer
 * issued; the CRL must verify with that issuer's key. A listed revocation
 * counts even after nextUpdate. *checked as above. */
int crl_check(STACK_OF(X509) *chain, const unsigned char *data, int len, const time64 *at, X509 **checked);

/* Checks cert, chained through extra (optional) and completed, against the
 * data at *at: REVOKED when an entry says so, GOOD when every member that
 * is not self-issued is confirmed, else UNDETERMINED. */
int cert_chain_revocation_with_data(X509 *cert, STACK_OF(X509) *extra, const pdf_revocation_data *data,
	const time64 *at);

/* Online check of cert and its issuers now: per pair an OCSP response, else
 * (unless ocsp_only) a CRL. chain (optional) is the list to complete; what
 * was fetched lands in data (cleared by the caller). REVOKED, GOOD when
 * every pair was confirmed, else UNDETERMINED. */
int cert_chain_online_revocation(X509 *cert, pdf_revocation_data *data, int ocsp_only, STACK_OF(X509) *chain);

/* An OCSP response about cert from its AIA responder: a current one from the
 * cache, else asked over HTTP. *cache_path (free()) is set for an answer that
 * came from the network; store it with revocation_cache_store once it
 * verified. 0 when a response is delivered in *der (OPENSSL_free), else -1. */
int ocsp_fetch_response(X509 *cert, X509 *issuer, unsigned char **der, int *len, char **cache_path);

/* A CRL for cert from its distribution points, cached or downloaded; the
 * outputs as for ocsp_fetch_response. 1 when a CRL is delivered, else 0. */
int crl_fetch(X509 *cert, unsigned char **der, int *len, char **cache_path);

/* Writes the bytes to path through a temporary file beside it. 1 on success. */
int revocation_cache_store(const char *path, const unsigned char *bytes, int len);

#ifdef __cplusplus
}
#endif

#endif
