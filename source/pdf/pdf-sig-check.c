/* Signature checks over the signed byte ranges: PKCS#7 signers (RSA, ECDSA,
 * SM2 through the GM layer), time-stamp tokens and GM seal signatures. */

#include "pdf-verify-imp.h"

#include "gm_crypto.h"
#include "GmSealData.h"
#include "cert-timestamp-ossl.h"
#include "util-ossl.h"

#include <openssl/err.h>
#include <openssl/ts.h>

#include <stdatomic.h>
#include <string.h>

#define READ_CHUNK 4096

/* Digest methods one document carries along its file at most; a further
 * method hashes its ranges whole. */
#define RUNNING_DIGESTS_MAX 8

static atomic_llong hashed_bytes;

int64_t
pdf_signature_hashed_bytes(void)
{
	return (int64_t)atomic_load(&hashed_bytes);
}

/* One digest method carried along the file: running holds bytes 0..pos
 * (pos -1 once a step failed); marks[i] is its state at gaps[i] once reached. */
typedef struct
{
	int nid;
	EVP_MD_CTX *running;
	int64_t pos;
	EVP_MD_CTX **marks;
} running_digest;

struct pdf_range_digests
{
	int64_t *gaps; /* ascending, each once */
	int gap_count;
	running_digest runs[RUNNING_DIGESTS_MAX];
	int run_count;
};

/* Feeds the stream to the digest; 0 when the digest fails. Raises when the
 * stream cannot be read. */
static int
digest_stream(fz_context *ctx, fz_stream *stm, EVP_MD_CTX *mdctx)
{
	unsigned char buf[READ_CHUNK];
	size_t n;
	int ok = 1;

	while (ok && (n = fz_read(ctx, stm, buf, sizeof buf)) > 0)
	{
		ok = EVP_DigestUpdate(mdctx, buf, n) == 1;
		atomic_fetch_add(&hashed_bytes, (long long)n);
	}
	return ok;
}

/* Feeds the file's bytes offset..offset+length to the digest, as digest_stream. */
static int
digest_file_range(fz_context *ctx, pdf_document *doc, EVP_MD_CTX *mdctx, int64_t offset, int64_t length)
{
	fz_range range;
	fz_stream *stm;
	int ok = 0;

	range.offset = offset;
	range.length = (uint64_t)length;
	stm = fz_open_range_filter(ctx, doc->file, &range, 1);
	fz_var(ok);
	fz_try(ctx)
		ok = digest_stream(ctx, stm, mdctx);
	fz_always(ctx)
		fz_drop_stream(ctx, stm);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return ok;
}

/* 1 when the field's ranges are [0 a b c] with b >= a, read into r; raises
 * for ranges outside the file. */
static int
tail_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field, fz_range r[2])
{
	if (pdf_signature_byte_range(ctx, doc, field, NULL) != 2)
		return 0;
	pdf_signature_byte_range(ctx, doc, field, r);
	return r[0].offset == 0 && r[1].offset >= (int64_t)r[0].length;
}

static void
add_gap(fz_context *ctx, pdf_document *doc, pdf_range_digests *digests, pdf_obj *field)
{
	fz_range r[2];
	int found = 0, i;
	int64_t gap;

	fz_var(found);
	fz_try(ctx)
		found = tail_ranges(ctx, doc, field, r);
	fz_catch(ctx)
		found = 0;
	if (!found)
		return;
	gap = (int64_t)r[0].length;
	for (i = digests->gap_count; i > 0 && digests->gaps[i - 1] >= gap; i--)
		if (digests->gaps[i - 1] == gap)
			return;
	memmove(&digests->gaps[i + 1], &digests->gaps[i], (size_t)(digests->gap_count - i) * sizeof *digests->gaps);
	digests->gaps[i] = gap;
	digests->gap_count++;
}

pdf_range_digests *
pdf_new_range_digests(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *items, int n)
{
	pdf_range_digests *digests = fz_malloc_struct(ctx, pdf_range_digests);
	int i;

	fz_try(ctx)
	{
		digests->gaps = fz_malloc_array(ctx, n > 0 ? n : 1, int64_t);
		for (i = 0; i < n; i++)
			add_gap(ctx, doc, digests, items[i].field);
	}
	fz_catch(ctx)
	{
		pdf_drop_range_digests(ctx, digests);
		fz_rethrow(ctx);
	}
	return digests;
}

pdf_range_digests *
pdf_new_range_digests_like(fz_context *ctx, const pdf_range_digests *model)
{
	pdf_range_digests *digests = fz_malloc_struct(ctx, pdf_range_digests);

	fz_try(ctx)
	{
		digests->gaps = fz_malloc_array(ctx, model->gap_count > 0 ? model->gap_count : 1, int64_t);
		memcpy(digests->gaps, model->gaps, (size_t)model->gap_count * sizeof *digests->gaps);
		digests->gap_count = model->gap_count;
	}
	fz_catch(ctx)
	{
		pdf_drop_range_digests(ctx, digests);
		fz_rethrow(ctx);
	}
	return digests;
}

void
pdf_drop_range_digests(fz_context *ctx, pdf_range_digests *digests)
{
	int i, k;

	if (!digests)
		return;
	for (i = 0; i < digests->run_count; i++)
	{
		running_digest *run = &digests->runs[i];
		EVP_MD_CTX_free(run->running);
		for (k = 0; k < digests->gap_count; k++)
			EVP_MD_CTX_free(run->marks[k]);
		fz_free(ctx, run->marks);
	}
	fz_free(ctx, digests->gaps);
	fz_free(ctx, digests);
}

/* The method's running digest, started at the beginning of the file when
 * new; NULL when the method has none and cannot get one. */
static running_digest *
running_for(fz_context *ctx, pdf_range_digests *digests, const EVP_MD *md)
{
	int nid = EVP_MD_get_type(md), i;
	running_digest *run;

	for (i = 0; i < digests->run_count; i++)
		if (digests->runs[i].nid == nid)
			return &digests->runs[i];
	if (nid == NID_undef || digests->run_count == RUNNING_DIGESTS_MAX)
		return NULL;
	run = &digests->runs[digests->run_count];
	run->marks = fz_calloc(ctx, digests->gap_count, sizeof *run->marks);
	run->running = EVP_MD_CTX_new();
	if (!run->running || EVP_DigestInit_ex(run->running, md, NULL) != 1)
	{
		EVP_MD_CTX_free(run->running);
		fz_free(ctx, run->marks);
		return NULL;
	}
	run->nid = nid;
	run->pos = 0;
	digests->run_count++;
	return run;
}

/* Carries the run to each gap start up to gaps[last] not reached yet, keeping
 * its state there; a failed step (raised or not) gives the run up. */
static void
advance_run(fz_context *ctx, pdf_document *doc, const pdf_range_digests *digests, running_digest *run, int last)
{
	int i;

	for (i = 0; i <= last && run->pos >= 0; i++)
	{
		int64_t from = run->pos, gap = digests->gaps[i];
		if (run->marks[i] || gap < from)
			continue;
		run->pos = -1;
		if (!digest_file_range(ctx, doc, run->running, from, gap - from))
			return;
		run->marks[i] = EVP_MD_CTX_new();
		if (!run->marks[i] || EVP_MD_CTX_copy_ex(run->marks[i], run->running) != 1)
		{
			EVP_MD_CTX_free(run->marks[i]);
			run->marks[i] = NULL;
			return;
		}
		run->pos = gap;
	}
}

/* The method's digest of bytes 0..gap (borrowed), or NULL when gap is no
 * known gap start or the running digest cannot give it. */
static EVP_MD_CTX *
state_at_gap(fz_context *ctx, pdf_document *doc, pdf_range_digests *digests, const EVP_MD *md, int64_t gap)
{
	running_digest *run;
	int i;

	if (!digests)
		return NULL;
	for (i = 0; i < digests->gap_count && digests->gaps[i] != gap; i++)
		;
	if (i == digests->gap_count || !(run = running_for(ctx, digests, md)))
		return NULL;
	advance_run(ctx, doc, digests, run, i);
	return run->marks[i];
}

unsigned int
pdf_signature_digest_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	const EVP_MD *md, unsigned char *out)
{
	fz_stream *stm = NULL;
	EVP_MD_CTX *mdctx = NULL;
	EVP_MD_CTX *start;
	fz_range r[2];
	unsigned int len = 0;
	int ok;

	fz_var(stm);
	fz_var(mdctx);
	fz_try(ctx)
	{
		/* Opening checks the ranges and their gaps, whatever their shape. */
		stm = pdf_signature_hash_bytes(ctx, doc, field);
		mdctx = EVP_MD_CTX_new();
		start = tail_ranges(ctx, doc, field, r) ? state_at_gap(ctx, doc, digests, md, (int64_t)r[0].length) : NULL;
		if (start)
			ok = mdctx && EVP_MD_CTX_copy_ex(mdctx, start) == 1
				&& digest_file_range(ctx, doc, mdctx, r[1].offset, (int64_t)r[1].length);
		else
			ok = mdctx && EVP_DigestInit_ex(mdctx, md, NULL) == 1 && digest_stream(ctx, stm, mdctx);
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
		pdf_signature_set_unverified(rec, SEAL_REASON_SIGNER_CERT_MISSING);
		return PDF_SIG_UNKNOWN;
	case GM_SIGNER_KEY_NOT_SM2:
	case GM_SIGNER_UNSUPPORTED:
		break;
	}
	pdf_signature_set_unverified(rec, SEAL_REASON_SIGNATURE_ALGORITHM);
	return PDF_SIG_UNKNOWN;
}

/* Digest of the signed ranges; 0, with the reason recorded, when md is
 * unknown or the ranges cannot be digested. */
static unsigned int
digest_signed_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests, const EVP_MD *md,
	unsigned char *out, pdf_signature_record *rec)
{
	unsigned int len;

	if (!md)
	{
		pdf_signature_set_unverified(rec, SEAL_REASON_DIGEST_ALGORITHM);
		return 0;
	}
	len = pdf_signature_digest_ranges(ctx, doc, field, digests, md, out);
	if (len == 0)
		pdf_signature_set_unverified(rec, SEAL_REASON_DIGEST_FAILED);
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
check_document_timestamp(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests, PKCS7 *token,
	pdf_signature_record *rec)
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
		len = digest_signed_ranges(ctx, doc, field, digests,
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
check_signer(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests, PKCS7 *p7,
	PKCS7_SIGNER_INFO *si, pdf_signature_record *rec)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int len = digest_signed_ranges(ctx, doc, field, digests, gm_signer_digest(si), digest, rec);

	if (len == 0)
		return PDF_SIG_UNKNOWN;
	return signer_status(gm_pkcs7_signer_verify(p7, si, NULL, digest, len), rec);
}

/* Every signer must verify: a mismatch of any gives 3, else any undecidable 21. */
static int
check_signers(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests, PKCS7 *p7,
	pdf_signature_record *rec)
{
	STACK_OF(PKCS7_SIGNER_INFO) *signers = PKCS7_get_signer_info(p7);
	int i, n = sk_PKCS7_SIGNER_INFO_num(signers), status = PDF_SIG_OK;

	if (n <= 0)
		return PDF_SIG_NOT_SIGNED;
	for (i = 0; i < n && status != PDF_SIG_CHANGED; i++)
	{
		int one = check_signer(ctx, doc, field, digests, p7, sk_PKCS7_SIGNER_INFO_value(signers, i), rec);
		if (one != PDF_SIG_OK)
			status = one;
	}
	return status;
}

static int
check_pkcs7(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests, PKCS7 *p7,
	pdf_signature_record *rec)
{
	int status;

	if (!PKCS7_type_is_signed(p7))
		return PDF_SIG_UNKNOWN;
	if (ts_token_content(p7))
		return check_document_timestamp(ctx, doc, field, digests, p7, rec);
	status = check_signers(ctx, doc, field, digests, p7, rec);
	if (status != PDF_SIG_OK)
		return status;
	return pdf_signature_check_timestamp(rec, sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0));
}

int
pkcs7_verify_detached(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec)
{
	PKCS7 *decoded = rec->p7 ? NULL : gm_d2i_pkcs7(rec->contents, (size_t)rec->contents_len, NULL);
	PKCS7 *p7 = rec->p7 ? rec->p7 : decoded;
	int status = PDF_SIG_UNKNOWN;

	ERR_clear_error();
	if (!p7)
	{
		pdf_signature_set_unverified(rec, SEAL_REASON_UNDECODABLE);
		return PDF_SIG_UNKNOWN;
	}
	fz_try(ctx)
		status = check_pkcs7(ctx, doc, field, digests, p7, rec);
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
	case GMSEAL_SEAL_MALFORMED:
	case GMSEAL_NO_SIGNATURE:
		return PDF_SIG_SEAL_INVALID;
	case GMSEAL_SEAL_NOT_IN_PERIOD:
	case GMSEAL_SEAL_EXPIRED:
	case GMSEAL_MAKER_NOT_VALID_AT_CREATION:
	case GMSEAL_SEAL_SIGNATURE_INVALID:
		return PDF_SIG_SEAL_CHECK_FAILED;
	case GMSEAL_SIGNER_NOT_VALID_AT_SIGNING:
		return PDF_SIG_TIME_NOT_IN_VALIDITY;
	default:
		return PDF_SIG_UNKNOWN;
	}
}

/* The seal's own fault a gm_seal_verify result names; none for a result
 * that is not one. */
static seal_reason
gm_seal_fault(int result)
{
	switch (result)
	{
	case GMSEAL_SEAL_MALFORMED:
		return SEAL_REASON_SEAL_MALFORMED;
	case GMSEAL_MAKER_NOT_VALID_AT_CREATION:
		return SEAL_REASON_MAKER_NOT_VALID_THEN;
	case GMSEAL_SEAL_NOT_IN_PERIOD:
		return SEAL_REASON_SEAL_NOT_IN_PERIOD;
	case GMSEAL_SEAL_EXPIRED:
		return SEAL_REASON_SEAL_EXPIRED;
	case GMSEAL_SEAL_SIGNATURE_INVALID:
		return SEAL_REASON_SEAL_NOT_AUTHENTIC;
	default:
		return SEAL_REASON_NONE;
	}
}

int
gm_seal_check_signature(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int len = pdf_signature_digest_ranges(ctx, doc, field, digests, EVP_sm3(), digest);
	size_t der_len = der_element_length(rec->contents, (size_t)rec->contents_len);
	int result;
	seal_reason reason;

	if (len == 0)
		return PDF_SIG_UNKNOWN;
	if (der_len == 0)
		der_len = (size_t)rec->contents_len;
	result = gm_seal_verify((const char *)rec->contents, (int)der_len, digest, (int)len);
	reason = gm_seal_fault(result);
	if (reason != SEAL_REASON_NONE)
		pdf_signature_set_reason(rec, reason);
	return gm_seal_status(result);
}
