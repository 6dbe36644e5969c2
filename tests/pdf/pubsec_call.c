/* The C side of the recipient tests: MuPDF errors are caught here. */

#include "pubsec_call.h"

#include <stdio.h>
#include <string.h>

static void
read_opened(fz_context *ctx, pdf_document *doc, pubsec_opened *out)
{
	fz_buffer *text = NULL;
	unsigned char *der = NULL;

	fz_var(text);
	fz_try(ctx)
	{
		out->cert_encrypted = pdf_is_cert_encrypted(ctx, doc);
		out->needs_password = pdf_pubsec_needs_password(ctx, doc);
		out->recipient_len = pdf_pubsec_copy_recipient(ctx, doc, &der);
		if (doc->crypt)
		{
			fz_strlcpy(out->method, pdf_crypt_method(ctx, doc->crypt), sizeof out->method);
			out->key_length = pdf_crypt_length(ctx, doc->crypt);
			out->permissions = pdf_crypt_permissions(ctx, doc->crypt);
		}
		fz_strlcpy(out->producer, pdf_dict_get_text_string(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info)), PDF_NAME(Producer)), sizeof out->producer);
		text = fz_new_buffer_from_page_number(ctx, &doc->super, 0, NULL);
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

	memset(out, 0, sizeof *out);
	fz_var(doc);
	fz_try(ctx)
	{
		doc = pdf_open_recipient_document(ctx, path, &out->refusal);
		out->opened = 1;
		read_opened(ctx, doc, out);
	}
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		snprintf(out->error, sizeof out->error, "%s", fz_caught_message(ctx));
}

int
write_password_pdf(fz_context *ctx, const char *path, const char *user_password)
{
	pdf_document *doc = NULL;
	pdf_obj *page = NULL;
	int result = 0;
	pdf_write_options opts = pdf_default_write_options;

	opts.do_encrypt = PDF_ENCRYPT_AES_128;
	fz_strlcpy(opts.opwd_utf8, "owner", sizeof opts.opwd_utf8);
	fz_strlcpy(opts.upwd_utf8, user_password, sizeof opts.upwd_utf8);
	fz_var(doc);
	fz_var(page);
	fz_try(ctx)
	{
		doc = pdf_create_document(ctx);
		page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 200, 100), 0, NULL, NULL);
		pdf_insert_page(ctx, doc, -1, page);
		pdf_save_document(ctx, doc, path, &opts);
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
