/* The C side of the recipient tests: MuPDF errors are caught here. */

#include "pubsec_call.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Fills out from an opened document step by step; a throw partway keeps the fields set before it,
   leaves the later ones zeroed, and puts the message in out->error without reaching the caller's
   guard. */
static void
read_opened(fz_context *ctx, pdf_document *doc, pubsec_opened *out)
{
	fz_buffer *text = NULL;
	unsigned char *der = NULL;

	/* fz_var keeps text's value reliable after a jump into fz_always, so a buffer made before a
	   throw is still dropped. */
	fz_var(text);
	fz_try(ctx)
	{
		out->cert_encrypted = pdf_is_cert_encrypted(ctx, doc);
		out->needs_password = pdf_pubsec_needs_password(ctx, doc);
		/* Only the length is kept; the DER bytes written to der are released in fz_always. */
		out->recipient_len = pdf_pubsec_copy_recipient(ctx, doc, &der);
		/* Without a crypt object, method, key_length and permissions keep their zeroed values. */
		if (doc->crypt)
		{
			fz_strlcpy(out->method, pdf_crypt_method(ctx, doc->crypt), sizeof out->method);
			out->key_length = pdf_crypt_length(ctx, doc->crypt);
			out->permissions = pdf_crypt_permissions(ctx, doc->crypt);
		}
		fz_strlcpy(out->producer, pdf_dict_get_text_string(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info)), PDF_NAME(Producer)), sizeof out->producer);
		text = fz_new_buffer_from_page_number(ctx, &doc->super, 0, NULL);
		/* fz_strlcpy truncates to 255 characters plus the terminator, so long page text is cut
		   rather than overflowing. */
		fz_strlcpy(out->text, fz_string_from_buffer(ctx, text), sizeof out->text);
	}
	fz_always(ctx)
	{
		fz_drop_buffer(ctx, text);
		fz_free(ctx, der);
	}
	fz_catch(ctx)
		snprintf(out->error, sizeof out->error, "%s", fz_caught_message(ctx));
}

void
pubsec_open_call(fz_context *ctx, const char *path, pubsec_opened *out)
{
	pdf_document *doc = NULL;

	/* Zeroing first gives every field a defined value when opening or reading stops early. */
	memset(out, 0, sizeof *out);
	fz_var(doc);
	fz_try(ctx)
	{
		doc = pdf_open_recipient_document(ctx, path, &out->refusal);
		/* Set only after the open call returns without throwing, so opened 0 with a message means
		   the open itself failed. */
		out->opened = 1;
		/* read_opened catches its own errors, so a failure there leaves opened at 1 with error
		   filled. */
		read_opened(ctx, doc, out);
	}
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		snprintf(out->error, sizeof out->error, "%s", fz_caught_message(ctx));
}

/* One page of 200 x 100 points with the contents (may be NULL), saved with
 * the options. 0, or -1. */
static int
write_one_page_pdf(fz_context *ctx, const char *path, const pdf_write_options *opts, fz_buffer *contents)
{
	pdf_document *doc = NULL;
	pdf_obj *page = NULL;
	int result = 0;

	fz_var(doc);
	fz_var(page);
	fz_try(ctx)
	{
		doc = pdf_create_document(ctx);
		/* A 200 x 100 point mediabox, rotation 0, no resources; the page object returned is
		   dropped in fz_always after being inserted at the end (-1). */
		page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 200, 100), 0, NULL, contents);
		pdf_insert_page(ctx, doc, -1, page);
		pdf_save_document(ctx, doc, path, opts);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, page);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		result = -1;
	return result;
}

int
write_password_pdf(fz_context *ctx, const char *path, const char *user_password)
{
	pdf_write_options opts = pdf_default_write_options;

	opts.do_encrypt = PDF_ENCRYPT_AES_128;
	fz_strlcpy(opts.opwd_utf8, "owner", sizeof opts.opwd_utf8);
	fz_strlcpy(opts.upwd_utf8, user_password, sizeof opts.upwd_utf8);
	return write_one_page_pdf(ctx, path, &opts, NULL);
}

int
write_padded_pdf(fz_context *ctx, const char *path, size_t padding)
{
	fz_buffer *contents = NULL;
	int result = -1;

	fz_var(contents);
	fz_var(result);
	fz_try(ctx)
	{
		/* Appends spaces until the length reaches padding, e.g. padding 3 gives "   "; padding 0
		   skips the loop and leaves the contents empty. */
		contents = fz_new_buffer(ctx, padding);
		while (fz_buffer_storage(ctx, contents, NULL) < padding)
			fz_append_byte(ctx, contents, ' ');
		/* write_one_page_pdf catches its own errors, so the catch below only sees buffer failures. */
		result = write_one_page_pdf(ctx, path, &pdf_default_write_options, contents);
	}
	fz_always(ctx)
		fz_drop_buffer(ctx, contents);
	fz_catch(ctx)
		result = -1;
	return result;
}

/* These allocators record the largest single size requested in the size_t at user; freeing is not
   counted. */
static void *
counting_malloc(void *user, size_t size)
{
	size_t *largest = user;
	if (size > *largest)
		*largest = size;
	return malloc(size);
}

static void *
counting_realloc(void *user, void *old, size_t size)
{
	size_t *largest = user;
	if (size > *largest)
		*largest = size;
	return realloc(old, size);
}

static void
counting_free(void *user, void *ptr)
{
	(void)user;
	free(ptr);
}

size_t
largest_allocation_opening(const char *path, int *recipients)
{
	size_t largest = 0;
	fz_alloc_context alloc = { &largest, counting_malloc, counting_realloc, counting_free };
	fz_context *ctx = fz_new_context(&alloc, NULL, FZ_STORE_UNLIMITED);
	pdf_pubsec_recipient_id *ids = NULL;
	pdf_document *doc = NULL;

	*recipients = -1;
	/* Without a context nothing is measured: 0, with *recipients -1. */
	if (!ctx)
		return 0;
	/* Reset after context creation so only allocations made by the two calls below count. */
	largest = 0;
	fz_var(doc);
	fz_try(ctx)
	{
		*recipients = pdf_pubsec_load_recipient_ids(ctx, path, &ids);
		doc = pdf_open_recipient_document(ctx, path, NULL);
	}
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		*recipients = -1;
	/* The count is clamped to 0 when negative, as it is after any failure. */
	pdf_pubsec_drop_recipient_ids(ids, *recipients > 0 ? *recipients : 0);
	fz_drop_context(ctx);
	return largest;
}
