/* PDF signing on MuPDF with a signer of ours behind pdf_pkcs7_signer. */

#include "pdf-signer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <stdio.h>
#include <time.h>

/* Resolution assumed for a picture that names none. */
#define DOCUVANE_PICTURE_DPI 96

typedef struct
{
	pdf_pkcs7_signer base;
	int refs;
	const docuvane_pdf_signing *signing;
} docuvane_signer;

/* The signer lives within one call on one context: no lock guards its count. */
static pdf_pkcs7_signer *
keep_signer(fz_context *ctx FZ_UNUSED, pdf_pkcs7_signer *signer)
{
	((docuvane_signer *)signer)->refs++;
	return signer;
}

static void
drop_signer(fz_context *ctx, pdf_pkcs7_signer *signer)
{
	if (--((docuvane_signer *)signer)->refs == 0)
		fz_free(ctx, signer);
}

static pdf_pkcs7_distinguished_name *
signing_name(fz_context *ctx, pdf_pkcs7_signer *signer)
{
	const docuvane_signer *s = (const docuvane_signer *)signer;
	pdf_pkcs7_distinguished_name *dn = fz_malloc_struct(ctx, pdf_pkcs7_distinguished_name);
	fz_try(ctx)
	{
		dn->cn = fz_strdup(ctx, s->signing->signer_name);
		dn->o = fz_strdup(ctx, "");
		dn->ou = fz_strdup(ctx, "");
		dn->email = fz_strdup(ctx, "");
		dn->c = fz_strdup(ctx, "");
	}
	fz_catch(ctx)
	{
		pdf_signature_drop_distinguished_name(ctx, dn);
		fz_rethrow(ctx);
	}
	return dn;
}

static size_t
max_digest_size(fz_context *ctx FZ_UNUSED, pdf_pkcs7_signer *signer)
{
	return ((const docuvane_signer *)signer)->signing->max_size;
}

/* The signed byte ranges are read here, inside the engine's guard; the
 * callback sees plain bytes only. */
static int
create_digest(fz_context *ctx, pdf_pkcs7_signer *signer, fz_stream *in, unsigned char *digest, size_t digest_len)
{
	const docuvane_pdf_signing *signing = ((const docuvane_signer *)signer)->signing;
	fz_buffer *bytes = fz_read_all(ctx, in, 0);
	unsigned char *data;
	size_t len = fz_buffer_storage(ctx, bytes, &data);
	size_t made = signing->sign(signing->opaque, data, len, digest, digest_len);
	fz_drop_buffer(ctx, bytes);
	if (made == 0 || made > digest_len)
		fz_throw(ctx, FZ_ERROR_GENERIC, "the signature could not be made");
	return (int)made;
}

static pdf_pkcs7_signer *
new_signer(fz_context *ctx, const docuvane_pdf_signing *signing)
{
	docuvane_signer *s = fz_malloc_struct(ctx, docuvane_signer);
	s->refs = 1;
	s->signing = signing;
	s->base.keep = keep_signer;
	s->base.drop = drop_signer;
	s->base.get_signing_name = signing_name;
	s->base.max_digest_size = max_digest_size;
	s->base.create_digest = create_digest;
	return &s->base;
}

/* The picture's rectangle centred on (x, y): w by h points when both are
 * given, else the size its resolution gives it. */
static fz_rect
picture_rect(fz_image *image, float x, float y, float w, float h)
{
	int xres, yres;
	if (w <= 0 || h <= 0)
	{
		fz_image_resolution(image, &xres, &yres);
		if (xres <= 0 || yres <= 0)
			xres = yres = DOCUVANE_PICTURE_DPI;
		w = image->w * 72.0f / xres;
		h = image->h * 72.0f / yres;
	}
	return fz_make_rect(x - w / 2, y - h / 2, x + w / 2, y + h / 2);
}

/* The page's /Rotate: 0, 90, 180 or 270. */
static int
page_rotation(fz_context *ctx, pdf_page *page)
{
	int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate))) % 360;
	if (rotate < 0)
		rotate += 360;
	return rotate / 90 * 90;
}

/* The appearance turns with the page: the picture is drawn turned back by
 * the page's rotation, in bounds of its turned size, so that it stands
 * upright, filling rect, as the page is shown. */
static fz_display_list *
new_picture_list(fz_context *ctx, fz_image *image, fz_rect rect, int rotate)
{
	fz_matrix ctm = fz_scale(rect.x1 - rect.x0, rect.y1 - rect.y0);
	fz_display_list *list;
	fz_device *dev = NULL;
	ctm = fz_concat(ctm, fz_translate(-(rect.x1 - rect.x0) / 2, -(rect.y1 - rect.y0) / 2));
	ctm = fz_concat(ctm, fz_rotate(-rotate));
	ctm = fz_concat(ctm, fz_translate((rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2));
	list = fz_new_display_list(ctx, fz_transform_rect(fz_unit_rect, ctm));
	fz_var(dev);
	fz_try(ctx)
	{
		dev = fz_new_list_device(ctx, list);
		fz_fill_image(ctx, dev, image, ctm, 1, fz_default_color_params);
		fz_close_device(ctx, dev);
	}
	fz_always(ctx)
		fz_drop_device(ctx, dev);
	fz_catch(ctx)
	{
		fz_drop_display_list(ctx, list);
		fz_rethrow(ctx);
	}
	return list;
}

/* The engine gives a new signature field a /Lock of all fields; a seal is
 * an approval signature and leaves room for the next seal. */
static void
unlock_fields(fz_context *ctx, pdf_annot *widget)
{
	pdf_dict_del(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(Lock));
}

/* The engine writes a PKCS#7's /Filter and /SubFilter; another filter takes
 * the place of /Filter, where the engine looks for the end of /Contents when
 * it fills the signature in. A change after signing would open a new
 * incremental section; the signature dictionary is changed in the section
 * that holds the signature. */
static void
set_filter(fz_context *ctx, pdf_document *doc, pdf_annot *widget, const char *filter)
{
	pdf_obj *v = pdf_dict_get(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(V));
	int disallow = doc->disallow_new_increments;
	if (!filter)
		return;
	doc->disallow_new_increments = 1;
	fz_try(ctx)
	{
		pdf_dict_put_name(ctx, v, PDF_NAME(Filter), filter);
		pdf_dict_del(ctx, v, PDF_NAME(SubFilter));
	}
	fz_always(ctx)
		doc->disallow_new_increments = disallow;
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* "Signature1", "Signature2", ...: the first name no field of the form has. */
static void
unused_field_name(fz_context *ctx, pdf_document *doc, char *name, size_t size)
{
	pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
	int n = pdf_count_signatures(ctx, doc);
	do
		fz_snprintf(name, size, "Signature%d", ++n);
	while (fields && pdf_lookup_field(ctx, fields, name));
}

static void
sign_page(fz_context *ctx, pdf_document *doc, pdf_page *page, float x, float y,
	const docuvane_pdf_picture *picture, pdf_pkcs7_signer *signer, const char *filter)
{
	fz_image *image = NULL;
	fz_display_list *list = NULL;
	pdf_annot *widget = NULL;
	char name[32];
	fz_var(image);
	fz_var(list);
	fz_var(widget);
	fz_try(ctx)
	{
		fz_rect rect;
		image = fz_new_image_from_file(ctx, picture->path);
		rect = picture_rect(image, x, y, picture->width, picture->height);
		list = new_picture_list(ctx, image, rect, page_rotation(ctx, page));
		unused_field_name(ctx, doc, name, sizeof name);
		widget = pdf_create_signature_widget(ctx, page, name);
		unlock_fields(ctx, widget);
		pdf_set_annot_rect(ctx, widget, rect);
		pdf_sign_signature_with_appearance(ctx, widget, signer, (int64_t)time(NULL), list);
		set_filter(ctx, doc, widget, filter);
	}
	fz_always(ctx)
	{
		pdf_drop_annot(ctx, widget);
		fz_drop_display_list(ctx, list);
		fz_drop_image(ctx, image);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static void
sign_document(fz_context *ctx, const char *path, int page_number, float x, float y,
	const docuvane_pdf_picture *picture, const docuvane_pdf_signing *signing)
{
	pdf_document *doc = NULL;
	pdf_page *page = NULL;
	pdf_pkcs7_signer *signer = NULL;
	fz_var(doc);
	fz_var(page);
	fz_var(signer);
	fz_try(ctx)
	{
		pdf_write_options opts = pdf_default_write_options;
		int count;
		doc = pdf_open_document(ctx, path);
		if (pdf_needs_password(ctx, doc))
			fz_throw(ctx, FZ_ERROR_GENERIC, "the document is protected by a password");
		count = pdf_count_pages(ctx, doc);
		if (page_number < 0 || page_number >= count)
			fz_throw(ctx, FZ_ERROR_GENERIC, "page %d is out of range: the document has %d pages",
				page_number + 1, count);
		if (!pdf_can_be_saved_incrementally(ctx, doc))
			fz_throw(ctx, FZ_ERROR_GENERIC, "the document cannot take an incremental update");
		page = pdf_load_page(ctx, doc, page_number);
		signer = new_signer(ctx, signing);
		sign_page(ctx, doc, page, x, y, picture, signer, signing->filter);
		/* Streams the update adds without a filter of their own, the
		 * picture's pixels above all, are written with Flate; a JPEG keeps
		 * its DCT data. */
		opts.do_incremental = 1;
		opts.do_compress = 1;
		opts.do_compress_images = 1;
		pdf_save_document(ctx, doc, path, &opts);
	}
	fz_always(ctx)
	{
		if (signer)
			pdf_drop_signer(ctx, signer);
		fz_drop_page(ctx, (fz_page *)page);
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

int
docuvane_pdf_sign(const char *path, int page, float x, float y, const docuvane_pdf_picture *picture,
	const docuvane_pdf_signing *signing, char *error, size_t error_size)
{
	int result = 0;
	fz_context *ctx;
	if (!path || !picture || !picture->path || !signing || !signing->sign || !signing->signer_name)
	{
		snprintf(error, error_size, "pdf sign, param invalid");
		return -1;
	}
	ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
	if (!ctx)
	{
		snprintf(error, error_size, "cannot create the PDF engine");
		return -1;
	}
	error[0] = 0;
	fz_var(result);
	fz_try(ctx)
		sign_document(ctx, path, page, x, y, picture, signing);
	fz_catch(ctx)
	{
		snprintf(error, error_size, "%s", fz_caught_message(ctx));
		result = -1;
	}
	fz_drop_context(ctx);
	return result;
}
