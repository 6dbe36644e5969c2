#ifndef NIMBRA_CERT_TIMESTAMP_OSSL_H
#define NIMBRA_CERT_TIMESTAMP_OSSL_H

#include "gm_crypto.h"
#include "util-ossl.h"

#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the first digest algorithm of a signed PKCS#7 is SM3. */
int pkcs7_first_digest_is_sm3(PKCS7 *p7);

/* The unsigned attribute that holds a signer's time-stamp token: the GM
 * attribute in a PKCS#7 over SM3, id-aa-timeStampToken otherwise. */
int ts_token_attribute_nid(PKCS7 *p7);

/* The content of a signed PKCS#7 (a token's TSTInfo; borrowed); NULL when none. */
ASN1_OCTET_STRING *ts_token_content(PKCS7 *token);

/* The token's first signer checked over its content (GM_SIGNER_UNSUPPORTED
 * when there is none or its digest is unknown). */
enum gm_signer_result ts_token_signer_result(PKCS7 *token);

/* 1 when the certificate's extended key usage holds timeStamping (RFC 3161). */
int cert_marked_for_time_stamping(X509 *cert);

/* The genTime of a time-stamp token (DER) over a signature value: its
 * imprint is the digest of the value and its signer verifies over the
 * TSTInfo. 0 when it does not verify. */
time64 ts_token_verified_time(const unsigned char *der, size_t len, const ASN1_OCTET_STRING *signature);

/* The same genTime only when, besides, the token's authority chains to the
 * trust store at that time and is marked for time stamping; 0 otherwise. */
time64 ts_token_trusted_time(const unsigned char *der, size_t len, const ASN1_OCTET_STRING *signature);

#ifdef __cplusplus
}
#endif

#endif
