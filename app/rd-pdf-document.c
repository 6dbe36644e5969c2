/*
 * Wraps MuPDF calls in fz_try/fz_catch so none of its errors escapes as a longjmp. A caller makes
 * a context, opens a document with it, queries and renders pages, then drops both with
 * rd_pdf_close. Every call must get the context the document was opened with. Page calls load the
 * page fresh and drop it before returning. Signature checks fill a pdf_info that rd_pdf_clear_info
 * later empties.
 */
#include "rd-pdf-document.h"

#include <stdlib.h>
#include <string.h>

/* A larger page image is refused rather than allocated. */
#define RD_PDF_MAX_PIXELS (64.0 * 1024 * 1024)

/* Only meaningful inside fz_catch, where fz_caught_message holds the error; fz_strlcpy truncates
   to errlen - 1 bytes plus the terminator. */
static void
rd_copy_message(fz_context *ctx, char *err, size_t errlen)
{
	if (err && errlen > 0)
		fz_strlcpy(err, fz_caught_message(ctx), errlen);
}

fz_context *
rd_pdf_new_context(char *err, size_t errlen)
{
	/* The context has no store limit. Failure here cannot use fz_caught_message, as there is no
	   context, so a fixed text is copied instead. */
	fz_context *ctx = fz_new_context(NULL, NULL, FZ_STORE_UNLIMITED);
	if (!ctx)
	{
		if (err && errlen > 0)
			fz_strlcpy(err, "cannot create mupdf context", errlen);
		return NULL;
	}
	fz_try(ctx)
		fz_register_document_handlers(ctx);
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		/* Without the handlers the context is of no use, so it is dropped rather than returned. */
		fz_drop_context(ctx);
		return NULL;
	}
	return ctx;
}

int
rd_pdf_open_document(fz_context *ctx, const char *path, fz_document **doc, char *err, size_t errlen)
{
	*doc = NULL;
	fz_try(ctx)
		*doc = fz_open_document(ctx, path);
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		return -1;
	}
	return 0;
}

int
rd_pdf_count_pages(fz_context *ctx, fz_document *doc, int *count, char *err, size_t errlen)
{
	*count = 0;
	fz_try(ctx)
		*count = fz_count_pages(ctx, doc);
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		return -1;
	}
	return 0;
}

int
rd_pdf_bound_page(fz_context *ctx, fz_document *doc, int number, fz_rect *bounds, char *err, size_t errlen)
{
	fz_page *page = NULL;
	int code = 0;
	/* fz_var keeps page valid after the longjmp into fz_always, so a page loaded before
	   fz_bound_page throws is still dropped. */
	fz_var(page);
	fz_try(ctx)
	{
		page = fz_load_page(ctx, doc, number);
		*bounds = fz_bound_page(ctx, page);
	}
	fz_always(ctx)
		fz_drop_page(ctx, page);
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		code = -1;
	}
	return code;
}

int
rd_pdf_render_page(fz_context *ctx, fz_document *doc, int number, float scale,
	unsigned char **samples, int *width, int *height, int *stride, char *err, size_t errlen)
{
	fz_page *page = NULL;
	fz_pixmap *pix = NULL;
	int code = 0;
	*samples = NULL;
	/* Both pointers start NULL and go through fz_var, so fz_always drops whatever was made before
	   a throw. */
	fz_var(page);
	fz_var(pix);
	fz_try(ctx)
	{
		fz_matrix ctm = fz_scale(scale, scale);
		fz_irect box;
		size_t size;
		page = fz_load_page(ctx, doc, number);
		/* The rounded, scaled bounds are checked before any pixels are made. A 612 x 792 page at
		   scale 10 gives 6120 x 7920 = 48,470,400 pixels and renders. At scale 12 it gives 7344 x
		   9504 = 69,797,376, above 67,108,864, and is refused. */
		box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
		if ((double)(box.x1 - box.x0) * (box.y1 - box.y0) > RD_PDF_MAX_PIXELS)
			fz_throw(ctx, FZ_ERROR_GENERIC, "page %d is too large to render", number + 1);
		/* RGB with alpha 0, so each pixel takes 3 bytes. The stride may add padding, which is
		   copied along with the rows. */
		pix = fz_new_pixmap_from_page(ctx, page, ctm, fz_device_rgb(ctx), 0);
		*width = fz_pixmap_width(ctx, pix);
		*height = fz_pixmap_height(ctx, pix);
		*stride = fz_pixmap_stride(ctx, pix);
		size = (size_t)*stride * (size_t)*height;
		*samples = malloc(size ? size : 1);
		if (!*samples)
			fz_throw(ctx, FZ_ERROR_GENERIC, "cannot allocate the page image");
		/* The copy outlives the pixmap, which fz_always drops; the caller owns *samples. */
		memcpy(*samples, fz_pixmap_samples(ctx, pix), size);
	}
	fz_always(ctx)
	{
		fz_drop_pixmap(ctx, pix);
		fz_drop_page(ctx, page);
	}
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		code = -1;
	}
	return code;
}

int
rd_pdf_verify(fz_context *ctx, const char *path, pdf_info *info, char *err, size_t errlen)
{
	/* Zeroed before the call, so a throw leaves no stale pointers from an earlier use of info. */
	memset(info, 0, sizeof(*info));
	fz_try(ctx)
		pdf_verify_file(ctx, path, info);
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		return -1;
	}
	return 0;
}

void
rd_pdf_clear_info(fz_context *ctx, pdf_info *info)
{
	pdf_drop_signature_records(ctx, info->head);
	free(info->recipient_cert);
	/* Zeroed after the drops, so info keeps no pointers to freed records. */
	memset(info, 0, sizeof(*info));
}

void
rd_pdf_close(fz_context *ctx, fz_document *doc)
{
	/* The document can only be dropped through its context, so with no context nothing is dropped. */
	if (!ctx)
		return;
	fz_drop_document(ctx, doc);
	fz_drop_context(ctx);
}
