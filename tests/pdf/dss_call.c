/* Long-term validation data added to a signed PDF with the engine's own
 * incremental save, as signing tools add it after signing. */

#include "dss_call.h"

#include <mupdf/pdf.h>

#include <stdio.h>

/* Builds Root /DSS /VRI /key /CRL as an array holding one new stream object made from the buffer. */
static void
add_vri_crl(fz_context *ctx, pdf_document *doc, const char *key, fz_buffer *crl)
{
	pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
	pdf_obj *dss = pdf_dict_puts_dict(ctx, root, "DSS", 1);
	pdf_obj *vri = pdf_dict_puts_dict(ctx, dss, "VRI", 1);
	pdf_obj *entry = pdf_dict_puts_dict(ctx, vri, key, 1);
	pdf_obj *crls = pdf_new_array(ctx, doc, 1);

	pdf_dict_puts_drop(ctx, entry, "CRL", crls);
	/* crls is still usable after the put_drop because entry now holds a reference to it. */
	pdf_array_push_drop(ctx, crls, pdf_add_stream(ctx, doc, crl, NULL, 0));
}

int
dss_add_vri_crl(fz_context *ctx, const char *in, const char *out, const char *key,
	const unsigned char *crl, size_t len, char *error, size_t size)
{
	pdf_document *doc = NULL;
	fz_buffer *buf = NULL;
	int result = 0;

	/* An empty message means success. */
	error[0] = 0;
	/* Both are changed inside fz_try, so they must keep their values when an error jumps to
	   fz_always and fz_catch. */
	fz_var(doc);
	fz_var(buf);
	fz_try(ctx)
	{
		pdf_write_options opts = pdf_default_write_options;
		doc = pdf_open_document(ctx, in);
		buf = fz_new_buffer_from_copied_data(ctx, crl, len);
		add_vri_crl(ctx, doc, key, buf);
		/* An incremental save appends the update and keeps the original bytes, so existing
		   signature byte ranges still cover unchanged data. */
		opts.do_incremental = 1;
		pdf_save_document(ctx, doc, out, &opts);
	}
	fz_always(ctx)
	{
		fz_drop_buffer(ctx, buf);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
	{
		snprintf(error, size, "%s", fz_caught_message(ctx));
		result = -1;
	}
	return result;
}
