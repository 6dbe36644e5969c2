#ifndef GM_CRYPTO_H
#define GM_CRYPTO_H

/*
 * GM (Chinese commercial cryptography) layer over OpenSSL 3.0: the GM object
 * identifiers, the GM PKCS#7 content types, SM2 signer infos, and SM2-signed
 * certificates, CRLs and OCSP responses verified with the GM user identifier.
 * Callers use these functions in place of the OpenSSL ones named beside them.
 * Results are return values; every function leaves OpenSSL's error queue empty.
 */

#include <openssl/ocsp.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <stddef.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* SM2 user identifier of the GM usage rules, used for every SM2 signature with SM3. */
#define GM_SM2_ID "1234567812345678"
#define GM_SM2_ID_LEN 16

/* Objects registered with OpenSSL at start-up; their numbers come from OpenSSL. */
enum gm_object
{
	GM_PKCS7_DATA,                     /* gm-pkcs7-data 1.2.156.10197.6.1.4.2.1 */
	GM_PKCS7_SIGNED_DATA,              /* gm-pkcs7-signedData .2 */
	GM_PKCS7_ENVELOPED_DATA,           /* gm-pkcs7-envelopedData .3 */
	GM_PKCS7_SIGNED_AND_ENVELOPED_DATA,/* gm-pkcs7-signedAndEnvelopedData .4 */
	GM_PKCS7_ENCRYPTED_DATA,           /* gm-pkcs7-encryptedData .5 */
	GM_PKCS7_KEY_AGREEMENT_INFO,       /* gm-pkcs7-keyAgreementInfo .6 */
	GM_ATTR_EMBEDDED_SEAL,             /* embedgmsig 1.2.156.163852.2.2.1 */
	GM_ATTR_TIME_STAMP,                /* gmtssig 1.2.156.163852.2.2.2 */
	GM_ATTR_CERT_REVOCATION,           /* pdfcertrevoke 1.2.840.113583.1.1.8 */
	GM_OBJECT_COUNT
};

/* Registers the objects and loads the "default" and "legacy" providers.
 * Safe to call many times; 1 when every object is registered. */
int gm_crypto_init(void);

/* The number OpenSSL gave the object; 0 when it cannot be registered. */
int gm_object_nid(enum gm_object object);

/* OBJ_txt2nid that also knows the GM names of SM2-with-SM3
 * ("SM2-SM3", "sm3Withsm2Encryption") and the objects above. */
int gm_txt2nid(const char *text);

/* Content types of a ContentInfo rewritten between the GM and the PKCS#7 identifiers. */
enum gm_direction
{
	GM_TO_PKCS7, /* gm-pkcs7-* to pkcs7-* (before OpenSSL parses) */
	GM_FROM_PKCS7 /* pkcs7-* to gm-pkcs7-* (for GM output) */
};

enum gm_retype_status
{
	GM_RETYPE_UNCHANGED, /* nothing to rewrite; use the input as it is */
	GM_RETYPE_CHANGED, /* *out holds the rewritten DER */
	GM_RETYPE_UNSUPPORTED, /* gm-pkcs7-keyAgreementInfo */
	GM_RETYPE_MALFORMED, /* not a definite-length ContentInfo */
	GM_RETYPE_TOO_DEEP /* signed data nested deeper than any real message: malformed, not for OpenSSL either */
};

/* Rewrites the outer content type and, for signed data, the encapsulated
 * content type; every other byte is copied. *out is freed with OPENSSL_free.
 * Trailing bytes after the ContentInfo are dropped from *out. */
enum gm_retype_status gm_retype_content_info(const unsigned char *der, size_t len,
	enum gm_direction direction, unsigned char **out, size_t *out_len);

/* d2i_PKCS7 of a PKCS#7 that may carry GM content types; input the re-typer
 * cannot read (BER with indefinite lengths) goes to OpenSSL as it is, input
 * nested too deep gives NULL. status
 * (optional) gets the re-typing result. Digests over the PKCS#7 itself must be
 * computed from the original bytes. */
PKCS7 *gm_d2i_pkcs7(const unsigned char *der, size_t len, enum gm_retype_status *status);

/* PKCS7_to_TS_TST_INFO of a time-stamp token of type signedData or gm-pkcs7-signedData. */
TS_TST_INFO *gm_ts_token_info(const unsigned char *der, size_t len);

/* d2i_TS_RESP of a whole time-stamp response whose token may be
 * gm-pkcs7-signedData; the token arrives re-typed as signed data. */
TS_RESP *gm_d2i_ts_resp(const unsigned char *der, size_t len);

enum gm_pkcs12_part
{
	GM_PKCS12_AUTH_SAFE, /* the type of the authenticated safe; the MAC stays valid */
	GM_PKCS12_SAFES /* the types of the safes inside it; the MAC no longer fits and is dropped */
};

/* Rewrites content types of a PKCS#12 (PFX) in DER. *out is freed with OPENSSL_free. */
enum gm_retype_status gm_retype_pkcs12(const unsigned char *der, size_t len, enum gm_direction direction,
	enum gm_pkcs12_part part, unsigned char **out, size_t *out_len);

enum gm_pkcs12_status
{
	GM_PKCS12_OK,
	GM_PKCS12_MAC_FAILURE, /* wrong password, or a password and no MAC */
	GM_PKCS12_MALFORMED
};

/* PKCS12_parse of a PKCS#12 whose safes may be gm-pkcs7-data or gm-pkcs7-encryptedData.
 * The MAC is checked on the original bytes. pass may be NULL. Outputs as PKCS12_parse. */
enum gm_pkcs12_status gm_pkcs12_parse(const unsigned char *der, size_t len, const char *pass,
	EVP_PKEY **pkey, X509 **cert, STACK_OF(X509) **ca);

/* Signer info checks (in place of PKCS7_signatureVerify). */
enum gm_signer_result
{
	GM_SIGNER_VERIFIED = 1,
	GM_SIGNER_SIGNATURE_MISMATCH = 0,
	GM_SIGNER_KEY_NOT_SM2 = -1, /* SM3 named with a signer key that is not SM2 */
	GM_SIGNER_DIGEST_MISMATCH = -2, /* messageDigest differs from the content digest, or is missing */
	GM_SIGNER_UNSUPPORTED = -3, /* unknown digest or key */
	GM_SIGNER_MISSING_CERTIFICATE = -4
};

/* The digest a signer info names (SM2-with-SM3 gives SM3); NULL when unknown. */
const EVP_MD *gm_signer_digest(const PKCS7_SIGNER_INFO *si);

/* Output length of a signer's digest: 64 bytes for SHAKE256 (id-shake256,
 * as signatures use it), else the digest's fixed size. */
size_t gm_digest_size(const EVP_MD *md);

/* EVP_DigestFinal_ex that finishes SHAKE256 with gm_digest_size bytes. 1 on success. */
int gm_digest_final(EVP_MD_CTX *ctx, unsigned char *out, unsigned int *len);

/* Verifies one signer info of a signed PKCS#7 against the digest of its content,
 * computed with gm_signer_digest. The signer certificate is looked up among
 * the PKCS#7's certificates and extra (optional). With signed attributes the
 * signature covers DER(attributes), for SM2 as SM3(Z || DER) with GM_SM2_ID;
 * without them it covers the content digest as it is. */
enum gm_signer_result gm_pkcs7_signer_verify(PKCS7 *p7, PKCS7_SIGNER_INFO *si, STACK_OF(X509) *extra,
	const unsigned char *digest, size_t digest_len);

/* Verifies the token of a time-stamp response over its TSTInfo, the
 * signer looked up among the token's certificates and extra (optional). */
enum gm_signer_result gm_ts_resp_verify(TS_RESP *resp, STACK_OF(X509) *extra);

/* Gives a certificate signed with SM2-with-SM3 the GM identifier (never an
 * RSA-signed one). 1 when set, 0 when not needed or not possible. */
int gm_x509_set_sm2_id(X509 *cert);

/* X509_verify_cert at a given time, anchored only in anchors. untrusted
 * (optional) holds the other chain certificates. Returns X509_V_OK, the
 * X509_V_ERR_* code of path validation, or -1 when no context can be set up.
 * Certificates taken from the store are checked again with the GM identifier
 * when their SM2 signature fails without it. */
int gm_verify_chain(X509_STORE *anchors, X509 *cert, STACK_OF(X509) *untrusted, time_t at);

/* X509_CRL_verify that also verifies SM2-with-SM3 CRLs: 1 valid, 0 not, -1 error. */
int gm_crl_verify(X509_CRL *crl, EVP_PKEY *issuer_key);

/* OCSP_basic_verify that also verifies SM2-with-SM3 responses; same results and
 * flags. Installs the SM2 re-check of gm_verify_chain as the store's verify callback. */
int gm_ocsp_basic_verify(OCSP_BASICRESP *bs, STACK_OF(X509) *certs, X509_STORE *anchors, unsigned long flags);

/* EVP_PKEY_eq where an EC key on the SM2 curve equals the SM2 key with the same point. */
int gm_pkey_eq(const EVP_PKEY *a, const EVP_PKEY *b);

#ifdef __cplusplus
}
#endif

#endif
