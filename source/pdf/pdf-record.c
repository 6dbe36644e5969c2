/* Signature records: creation and release. */

#include "pdf-verify-imp.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Returns 0 without allocating when len is zero or at least INT32_MAX, so a stored *out_len always
   fits an int. On a malloc failure it also returns 0, with *out left NULL. The caller releases
   *out with free. */
int
pdf_copy_bytes(const void *data, size_t len, unsigned char **out, int *out_len)
{
	if (len == 0 || len >= INT32_MAX || (*out = malloc(len)) == NULL)
		return 0;
	memcpy(*out, data, len);
	*out_len = (int)len;
	return 1;
}

int
pdf_load_stream_bytes(fz_context *ctx, pdf_obj *stream, unsigned char **out, int *out_len)
{
	fz_buffer *buf = NULL;
	unsigned char *data;
	size_t len;
	int copied = 0;

	fz_var(buf);
	fz_var(copied);
	/* The decoded stream is copied into malloc memory so the engine buffer can be dropped on every
	   path. The result is 0 for an empty stream or a failed copy, while engine errors are rethrown
	   only after the buffer is released. */
	fz_try(ctx)
	{
		buf = pdf_load_stream(ctx, stream);
		len = fz_buffer_storage(ctx, buf, &data);
		copied = pdf_copy_bytes(data, len, out, out_len);
	}
	fz_always(ctx)
		fz_drop_buffer(ctx, buf);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return copied;
}

void
pdf_signature_set_reason(pdf_signature_record *rec, seal_reason why)
{
	rec->reason_code = why;
	/* The text is cut to fit the record's fixed-size field. */
	fz_strlcpy(rec->unverified_reason, seal_reason_text(why), sizeof rec->unverified_reason);
}

void
pdf_signature_set_unverified(pdf_signature_record *rec, seal_reason why)
{
	/* A change already found stays: a later failure cannot hide it. */
	if (rec->status == PDF_SIG_CHANGED)
		return;
	rec->status = PDF_SIG_UNKNOWN;
	/* Only the first reason is kept: later failures reset the status but leave the earlier text. */
	if (rec->reason_code == SEAL_REASON_NONE)
		pdf_signature_set_reason(rec, why);
}

pdf_signature_record *
pdf_create_signature_record(void)
{
	pdf_signature_record *rec = calloc(1, sizeof *rec);
	if (!rec)
		return NULL;
	/* calloc zeroes every other field, so only these start at non-zero values, with the page at -1
	   rather than 0. */
	rec->status = PDF_SIG_UNKNOWN;
	rec->signer_chain_result = PDF_CHAIN_NOT_CHECKED;
	rec->tsa_chain_result = PDF_CHAIN_NOT_CHECKED;
	rec->gm_signer_chain_result = PDF_CHAIN_NOT_CHECKED;
	rec->gm_maker_chain_result = PDF_CHAIN_NOT_CHECKED;
	rec->page = -1;
	return rec;
}

pdf_signature_record *
pdf_new_signature_record(fz_context *ctx)
{
	pdf_signature_record *rec = pdf_create_signature_record();
	if (!rec)
		fz_throw(ctx, FZ_ERROR_MEMORY, "calloc of signature record failed");
	return rec;
}

static void
drop_changes(fz_context *ctx, pdf_signature_change *change)
{
	while (change)
	{
		pdf_signature_change *next = change->next;
		fz_free(ctx, change);
		change = next;
	}
}

void
pdf_drop_signature_record(fz_context *ctx, pdf_signature_record *rec)
{
	if (!rec)
		return;
	/* Buffers go to free and the change list to fz_free, so each must come from the matching
	   allocator. */
	free(rec->contents);
	PKCS7_free(rec->p7);
	free(rec->signer_chain_pem);
	free(rec->tsa_chain_pem);
	free(rec->ts_token);
	free(rec->vri_ts);
	free(rec->gm_maker_chain_pem);
	free(rec->gm_signer_chain_pem);
	free(rec->seal_name);
	free(rec->seal_picture);
	drop_changes(ctx, rec->changes);
	/* The nested record is released recursively, but its own next chain is not followed. */
	pdf_drop_signature_record(ctx, rec->nested);
	free(rec);
}

void
pdf_drop_signature_records(fz_context *ctx, pdf_signature_record *head)
{
	while (head)
	{
		/* The next record is read before the current one is freed. */
		pdf_signature_record *next = head->next;
		pdf_drop_signature_record(ctx, head);
		head = next;
	}
}
