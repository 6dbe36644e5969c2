/* Signature checks over the signed byte ranges: PKCS#7 signers (RSA, ECDSA,
 * SM2 through the GM layer), time-stamp tokens and GM seal signatures. */

#include "pdf-verify-imp.h"

#include "gm_crypto.h"
#include "GmSealData.h"
#include "cert-timestamp-ossl.h"
#include "util-ossl.h"

#include <openssl/err.h>
#include <openssl/ts.h>

#include <string.h>

#define READ_CHUNK 4096

unsigned int
pdf_signature_digest_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field, const EVP_MD *md, unsigned char *out)
{
	fz_stream *stm = NULL;
	EVP_MD_CTX *mdctx = NULL;
	unsigned char buf[READ_CHUNK];
	unsigned int len = 0;
	size_t n;
	int ok;

	fz_var(stm);
	fz_var(mdctx);
	fz_try(ctx)
	{
		stm = pdf_signature_hash_bytes(ctx, doc, field);
		mdctx = EVP_MD_CTX_new();
		ok = mdctx && EVP_DigestInit_ex(mdctx, md, NULL) == 1;
		while (ok && (n = fz_read(ctx, stm, buf, sizeof buf)) > 0)
			ok = EVP_DigestUpdate(mdctx, buf, n) == 1;
		if (!ok || gm_digest_final(mdctx, out, &len) != 1)
			len = 0;
	}
	fz_always(ctx)
	{
		fz_drop_stream(ctx, stm);
		EVP_MD_CTX_free(mdctx);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return len;
}

/* Status of a signer check: 0 verified, 3 mismatch, 21 not decidable (with its reason). */
static int
signer_status(enum gm_signer_result result, pdf_signature_record *rec)
{
	switch (result)
	{
	case GM_SIGNER_VERIFIED:
		return PDF_SIG_OK;
	case GM_SIGNER_SIGNATURE_MISMATCH:
	case GM_SIGNER_DIGEST_MISMATCH:
		return PDF_SIG_CHANGED;
	case GM_SIGNER_MISSING_CERTIFICATE:
		pdf_signature_set_unverified(rec, "the signer's certificate is not in the signature");
		return PDF_SIG_UNKNOWN;
	case GM_SIGNER_KEY_NOT_SM2:
	case GM_SIGNER_UNSUPPORTED:
		break;
	}
	pdf_signature_set_unverified(rec, "the signature algorithm is not supported");
	return PDF_SIG_UNKNOWN;
}

/* Digest of the signed ranges; 0, with the reason recorded, when md is
 * unknown or the ranges cannot be digested. */
static unsigned int
digest_signed_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field, const EVP_MD *md, unsigned char *out,
	pdf_signature_record *rec)
{
	unsigned int len;

	if (!md)
	{
		pdf_signature_set_unverified(rec, "the digest algorithm is not supported");
		return 0;
	}
	len = pdf_signature_digest_ranges(ctx, doc, field, md, out);
	if (len == 0)
		pdf_signature_set_unverified(rec, "the signed bytes could not be digested");
	return len;
}

/* Verifies the record's time-stamp token over the signer's signature value;
 * its genTime becomes ts_time only when it verifies. */
static int
pdf_signature_check_timestamp(pdf_signature_record *rec, PKCS7_SIGNER_INFO *signer)
{
	time64 gen_time;

	if (!rec->ts_token)
		return PDF_SIG_OK;
	gen_time = ts_token_verified_time(rec->ts_token, (size_t)rec->ts_token_len, signer->enc_digest);
	if (!gen_time)
		return PDF_SIG_TIMESTAMP_INVALID;
	rec->ts_time = gen_time;
	return PDF_SIG_OK;
}

/* A document time stamp (the PKCS#7 is an RFC 3161 token): its imprint is the
 * digest of the signed ranges and its signer verifies over the TSTInfo. A
 * matching imprint whose signer cannot be checked is undecidable, not changed. */
static int
check_document_timestamp(fz_context *ctx, pdf_document *doc, pdf_obj *field, PKCS7 *token, pdf_signature_record *rec)
{
	TS_TST_INFO *tst = gm_ts_token_info(rec->contents, (size_t)rec->contents_len);
	TS_MSG_IMPRINT *imprint;
	ASN1_OCTET_STRING *want;
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int len;
	int status = PDF_SIG_UNKNOWN, error = 0;

	if (!tst)
		return PDF_SIG_UNKNOWN;
	fz_try(ctx)
	{
		imprint = TS_TST_INFO_get_msg_imprint(tst);
		want = TS_MSG_IMPRINT_get_msg(imprint);
		len = digest_signed_ranges(ctx, doc, field,
			EVP_get_digestbyobj(TS_MSG_IMPRINT_get_algo(imprint)->algorithm), digest, rec);
		if (len > 0 && ((int)len != want->length || memcmp(digest, want->data, len) != 0))
			status = PDF_SIG_CHANGED;
		else if (len > 0)
			status = signer_status(ts_token_signer_result(token), rec);
		if (status == PDF_SIG_OK)
			rec->ts_time = asn1_time_to_time64(TS_TST_INFO_get_time(tst), &error);
	}
	fz_always(ctx)
		TS_TST_INFO_free(tst);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return status;
}

/* Verdict of one signer: 0 verified, 3 mismatch, 21 not decidable (with its reason). */
static int
check_signer(fz_context *ctx, pdf_document *doc, pdf_obj *field, PKCS7 *p7, PKCS7_SIGNER_INFO *si,
	pdf_signature_record *rec)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int len = digest_signed_ranges(ctx, doc, field, gm_signer_digest(si), digest, rec);

	if (len == 0)
		return PDF_SIG_UNKNOWN;
	return signer_status(gm_pkcs7_signer_verify(p7, si, NULL, digest, len), rec);
}

/* Every signer must verify: a mismatch of any gives 3, else any undecidable 21. */
static int
check_signers(fz_context *ctx, pdf_document *doc, pdf_obj *field, PKCS7 *p7, pdf_signature_record *rec)
{
	STACK_OF(PKCS7_SIGNER_INFO) *signers = PKCS7_get_signer_info(p7);
	int i, n = sk_PKCS7_SIGNER_INFO_num(signers), status = PDF_SIG_OK;

	if (n <= 0)
		return PDF_SIG_NOT_SIGNED;
	for (i = 0; i < n && status != PDF_SIG_CHANGED; i++)
	{
		int one = check_signer(ctx, doc, field, p7, sk_PKCS7_SIGNER_INFO_value(signers, i), rec);
		if (one != PDF_SIG_OK)
			status = one;
	}
	return status;
}

static int
check_pkcs7(fz_context *ctx, pdf_document *doc, pdf_obj *field, PKCS7 *p7, pdf_signature_record *rec)
{
	int status;

	if (!PKCS7_type_is_signed(p7))
		return PDF_SIG_UNKNOWN;
	if (ts_token_content(p7))
		return check_document_timestamp(ctx, doc, field, p7, rec);
	status = check_signers(ctx, doc, field, p7, rec);
	if (status != PDF_SIG_OK)
		return status;
	return pdf_signature_check_timestamp(rec, sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0));
}

int
pkcs7_verify_detached(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec)
{
	PKCS7 *decoded = rec->p7 ? NULL : gm_d2i_pkcs7(rec->contents, (size_t)rec->contents_len, NULL);
	PKCS7 *p7 = rec->p7 ? rec->p7 : decoded;
	int status = PDF_SIG_UNKNOWN;

	ERR_clear_error();
	if (!p7)
	{
		pdf_signature_set_unverified(rec, "the signature data cannot be decoded");
		return PDF_SIG_UNKNOWN;
	}
	fz_try(ctx)
		status = check_pkcs7(ctx, doc, field, p7, rec);
	fz_always(ctx)
	{
		PKCS7_free(decoded);
		ERR_clear_error();
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return status;
}

int
gm_seal_status(int result)
{
	switch (result)
	{
	case GMSEAL_OK:
		return PDF_SIG_OK;
	case GMSEAL_DIGEST_MISMATCH:
	case GMSEAL_SIGNATURE_INVALID:
		return PDF_SIG_CHANGED;
	case GMSEAL_SIGNER_NOT_IN_SEAL:
		return PDF_SIG_SIGNER_NOT_IN_SEAL;
	case GMSEAL_CONSTRAINTS:
	case GMSEAL_NO_SIGNATURE:
		return PDF_SIG_SEAL_INVALID;
	case GMSEAL_SEAL_INVALID:
	case GMSEAL_SEAL_SIGNATURE_INVALID:
		return PDF_SIG_SEAL_CHECK_FAILED;
	case GMSEAL_SIGNER_NOT_VALID_AT_SIGNING:
		return PDF_SIG_TIME_NOT_IN_VALIDITY;
	default:
		return PDF_SIG_UNKNOWN;
	}
}

int
gm_seal_check_signature(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int len = pdf_signature_digest_ranges(ctx, doc, field, EVP_sm3(), digest);
	size_t der_len = der_element_length(rec->contents, (size_t)rec->contents_len);
	int result;

	if (len == 0)
		return PDF_SIG_UNKNOWN;
	if (der_len == 0)
		der_len = (size_t)rec->contents_len;
	result = VerifyGMSignature((const char *)rec->contents, (int)der_len, digest, (int)len);
	if (result == GMSEAL_SEAL_SIGNATURE_INVALID)
		fz_strlcpy(rec->unverified_reason, "the seal is not authentic: its maker's signature does not verify",
			sizeof rec->unverified_reason);
	return gm_seal_status(result);
}
