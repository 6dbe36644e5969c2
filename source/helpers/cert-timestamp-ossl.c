/* Time-stamp tokens over signature values: their verification and the
 * trust in their authority. */

#include "cert-timestamp-ossl.h"

#include "cert-chain-ossl.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <string.h>

/* Only the first entry of the digest list is read; an empty list gives NULL and therefore 0. The
   PKCS#7 must be of signed type, because d.sign is read directly. */
int
pkcs7_first_digest_is_sm3(PKCS7 *p7)
{
	X509_ALGOR *alg = sk_X509_ALGOR_value(p7->d.sign->md_algs, 0);
	return alg && OBJ_obj2nid(alg->algorithm) == NID_sm3;
}

int
ts_token_attribute_nid(PKCS7 *p7)
{
	/* The choice rests on the first digest alone, so a PKCS#7 whose first digest is SM3 looks for
	   its token under the GM attribute. */
	return pkcs7_first_digest_is_sm3(p7) ? gm_object_nid(GM_ATTR_TIME_STAMP) : NID_id_smime_aa_timeStampToken;
}

ASN1_OCTET_STRING *
ts_token_content(PKCS7 *token)
{
	/* The TSTInfo may sit in plain data content or in another type that wraps an octet string;
	   both are returned borrowed from the token, and any other content gives NULL. */
	PKCS7 *content = token->d.sign->contents;
	if (!content)
		return NULL;
	if (PKCS7_type_is_data(content))
		return content->d.data;
	if (content->d.other && content->d.other->type == V_ASN1_OCTET_STRING)
		return content->d.other->value.octet_string;
	return NULL;
}

/* 1 when the token's imprint is the digest of the signature value. */
static int
imprint_matches(TS_TST_INFO *tst, const ASN1_OCTET_STRING *signature)
{
	TS_MSG_IMPRINT *imprint = TS_TST_INFO_get_msg_imprint(tst);
	const EVP_MD *md = EVP_get_digestbyobj(TS_MSG_IMPRINT_get_algo(imprint)->algorithm);
	ASN1_OCTET_STRING *want = TS_MSG_IMPRINT_get_msg(imprint);
	unsigned char digest[EVP_MAX_MD_SIZE];

	/* The length is compared first, so memcmp never reads past the imprint. md is NULL when the
	   imprint names a digest this build does not know. */
	return md && signature && (size_t)want->length == gm_digest_size(md)
		&& ossl_digest_buffer(signature->data, (size_t)signature->length, md, digest)
		&& memcmp(digest, want->data, (size_t)want->length) == 0;
}

enum gm_signer_result
ts_token_signer_result(PKCS7 *token)
{
	/* Only the first signer counts. Its digest over the content octets is what
	   gm_pkcs7_signer_verify checks against the signed attributes. */
	PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(token), 0);
	ASN1_OCTET_STRING *content = ts_token_content(token);
	const EVP_MD *md = gm_signer_digest(si);
	unsigned char digest[EVP_MAX_MD_SIZE];

	if (!si || !content || !md
		|| !ossl_digest_buffer(content->data, (size_t)content->length, md, digest))
		return GM_SIGNER_UNSUPPORTED;
	return gm_pkcs7_signer_verify(token, si, NULL, digest, gm_digest_size(md));
}

int
cert_marked_for_time_stamping(X509 *cert)
{
	/* A certificate without an extended key usage extension is refused, not treated as allowing
	   every usage. */
	return (X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(cert) & XKU_TIMESTAMP);
}

time64
ts_token_verified_time(const unsigned char *der, size_t len, const ASN1_OCTET_STRING *signature)
{
	/* The same bytes are decoded twice: as PKCS#7 for the signer check and as TSTInfo for the
	   imprint and genTime. */
	PKCS7 *token = gm_d2i_pkcs7(der, len, NULL);
	TS_TST_INFO *tst = gm_ts_token_info(der, len);
	time64 gen_time = 0;
	int error = 0;

	/* genTime is read only after both the imprint and the signer verify; a genTime that cannot be
	   converted also yields 0. */
	if (token && tst && PKCS7_type_is_signed(token) && imprint_matches(tst, signature)
		&& ts_token_signer_result(token) == GM_SIGNER_VERIFIED)
	{
		gen_time = asn1_time_to_time64(TS_TST_INFO_get_time(tst), &error);
		if (error)
			gen_time = 0;
	}
	TS_TST_INFO_free(tst);
	PKCS7_free(token);
	/* Clearing the error queue leaves no OpenSSL errors from a failed check for later callers to
	   find. */
	ERR_clear_error();
	return gen_time;
}

time64
ts_token_trusted_time(const unsigned char *der, size_t len, const ASN1_OCTET_STRING *signature)
{
	time64 gen_time = ts_token_verified_time(der, len, signature);
	/* The token is decoded again only once it has verified. The authority is checked at genTime,
	   not now, so a certificate that has expired since then still counts. */
	PKCS7 *token = gen_time ? gm_d2i_pkcs7(der, len, NULL) : NULL;
	STACK_OF(X509) *chain = token ? pkcs7_signer_chain(token) : NULL;
	X509 *authority = sk_X509_value(chain, 0);
	int trusted = authority && cert_verify_at_time(authority, chain, &gen_time) == CERT_VERIFY_OK
		&& cert_marked_for_time_stamping(authority);

	sk_X509_pop_free(chain, X509_free);
	PKCS7_free(token);
	ERR_clear_error();
	return trusted ? gen_time : 0;
}
