#include "rd-pdf-document.h"

#include <mupdf/pdf.h>

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* A larger page image is refused rather than allocated. */
#define RD_PDF_MAX_PIXELS (64.0 * 1024 * 1024)

/* Decoded images, fonts and the like kept between renders. */
#define RD_PDF_STORE_SIZE ((size_t)64 << 20)

/* One set of engine locks serves every context: the engine takes them in a
 * fixed order, so contexts sharing them cannot deadlock. */
static pthread_mutex_t rd_pdf_mutexes[FZ_LOCK_MAX];
static pthread_once_t rd_pdf_mutexes_once = PTHREAD_ONCE_INIT;

static void
rd_pdf_init_mutexes(void)
{
	int i;
	for (i = 0; i < FZ_LOCK_MAX; i++)
		pthread_mutex_init(&rd_pdf_mutexes[i], NULL);
}

static void
rd_pdf_lock(void *user, int lock)
{
	pthread_mutex_t *mutexes = user;
	pthread_mutex_lock(&mutexes[lock]);
}

static void
rd_pdf_unlock(void *user, int lock)
{
	pthread_mutex_t *mutexes = user;
	pthread_mutex_unlock(&mutexes[lock]);
}

static void
rd_copy_message(fz_context *ctx, char *err, size_t errlen)
{
	if (err && errlen > 0)
		fz_strlcpy(err, fz_caught_message(ctx), errlen);
}

fz_context *
rd_pdf_new_context(char *err, size_t errlen)
{
	fz_locks_context locks = { rd_pdf_mutexes, rd_pdf_lock, rd_pdf_unlock };
	fz_context *ctx;

	pthread_once(&rd_pdf_mutexes_once, rd_pdf_init_mutexes);
	ctx = fz_new_context(NULL, &locks, RD_PDF_STORE_SIZE);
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
		fz_drop_context(ctx);
		return NULL;
	}
	return ctx;
}

fz_context *
rd_pdf_clone_context(fz_context *ctx)
{
	return ctx ? fz_clone_context(ctx) : NULL;
}

static rd_pdf_open_result
open_result_of(pdf_open_refusal refusal)
{
	switch (refusal)
	{
	case PDF_OPEN_REFUSED_NO_KEY: return RD_PDF_NO_RECIPIENT_KEY;
	case PDF_OPEN_REFUSED_REVOKED: return RD_PDF_RECIPIENT_REVOKED;
	case PDF_OPEN_REFUSED_ENCRYPTION: return RD_PDF_ENCRYPTION_FAILED;
	case PDF_OPEN_REFUSED_NOT: break;
	}
	return RD_PDF_OPEN_FAILED;
}

rd_pdf_open_result
rd_pdf_open_document(fz_context *ctx, const char *path, fz_document **doc, char *err, size_t errlen)
{
	pdf_open_refusal refusal = PDF_OPEN_REFUSED_NOT;
	pdf_document *pdf = NULL;
	int needs_password = 0;

	*doc = NULL;
	fz_var(pdf);
	fz_var(needs_password);
	fz_try(ctx)
	{
		pdf = pdf_open_recipient_document(ctx, path, &refusal);
		needs_password = pdf_pubsec_needs_password(ctx, pdf);
	}
	fz_catch(ctx)
	{
		pdf_drop_document(ctx, pdf);
		rd_copy_message(ctx, err, errlen);
		return open_result_of(refusal);
	}
	if (needs_password)
	{
		pdf_drop_document(ctx, pdf);
		if (err && errlen > 0)
			fz_strlcpy(err, "the document is protected by a password", errlen);
		return RD_PDF_NEEDS_PASSWORD;
	}
	*doc = &pdf->super;
	return RD_PDF_OPENED;
}

int
rd_pdf_load_recipient_ids(fz_context *ctx, const char *path, pdf_pubsec_recipient_id **ids)
{
	int count = 0;
	*ids = NULL;
	fz_var(count);
	fz_try(ctx)
		count = pdf_pubsec_load_recipient_ids(ctx, path, ids);
	fz_catch(ctx)
		count = 0;
	return count;
}

int
rd_pdf_is_cert_encrypted(fz_context *ctx, fz_document *doc)
{
	int encrypted = 0;
	fz_var(encrypted);
	fz_try(ctx)
		encrypted = pdf_is_cert_encrypted(ctx, pdf_document_from_fz_document(ctx, doc));
	fz_catch(ctx)
		encrypted = 0;
	return encrypted;
}

/* A node of the page tree being walked and the next of its kids to visit. */
typedef struct
{
	pdf_obj *node;
	int next;
} rd_pdf_walk_frame;

/* A kid that holds further kids rather than being a page, as the engine
 * tells them apart when it looks a page up by number. */
static int
rd_pdf_is_tree_node(fz_context *ctx, pdf_obj *kid)
{
	pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
	if (type)
		return pdf_name_eq(ctx, type, PDF_NAME(Pages));
	return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

/* Moves to the next kid of the innermost node that has one left, leaving
 * (and unmarking) the nodes done with; 0 when the walk is over. */
static int
rd_pdf_next_kid(fz_context *ctx, rd_pdf_walk_frame *stack, int *depth, pdf_obj **kid)
{
	while (*depth > 0)
	{
		rd_pdf_walk_frame *top = &stack[*depth - 1];
		pdf_obj *kids = pdf_dict_get(ctx, top->node, PDF_NAME(Kids));
		if (top->next < pdf_array_len(ctx, kids))
		{
			*kid = pdf_array_get(ctx, kids, top->next++);
			return 1;
		}
		pdf_unmark_obj(ctx, top->node);
		(*depth)--;
	}
	return 0;
}

/* Walks the page tree in page order, whatever its /Count entries claim. The
 * walk visits at most as many nodes as the xref has objects and ends at a
 * node it is already inside (a cycle). Stores the first max pages in pages
 * when that is not NULL; returns the number of pages found, at most max + 1. */
static int
rd_pdf_walk_pages(fz_context *ctx, pdf_document *pdf, int max, pdf_obj **pages)
{
	rd_pdf_walk_frame *stack = NULL;
	int depth = 0, cap = 0, found = 0;

	fz_var(stack);
	fz_var(depth);
	fz_var(cap);
	fz_var(found);
	fz_try(ctx)
	{
		pdf_obj *node = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
		int budget = pdf_xref_len(ctx, pdf);
		int more = node != NULL;
		while (more && found <= max && budget-- > 0)
		{
			if (depth > 0 && !rd_pdf_is_tree_node(ctx, node))
			{
				if (pages && found < max)
					pages[found] = node;
				found++;
			}
			else
			{
				if (depth == cap)
				{
					cap = cap ? cap * 2 : 16;
					stack = fz_realloc_array(ctx, stack, cap, rd_pdf_walk_frame);
				}
				if (pdf_mark_obj(ctx, node))
					break;
				stack[depth].node = node;
				stack[depth++].next = 0;
			}
			more = rd_pdf_next_kid(ctx, stack, &depth, &node);
		}
	}
	fz_always(ctx)
	{
		while (depth > 0)
			pdf_unmark_obj(ctx, stack[--depth].node);
		fz_free(ctx, stack);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return found;
}

int
rd_pdf_count_pages(fz_context *ctx, fz_document *doc, int max_pages, int *count, char *err, size_t errlen)
{
	pdf_document *pdf = pdf_specifics(ctx, doc);
	*count = 0;
	fz_try(ctx)
		*count = pdf ? rd_pdf_walk_pages(ctx, pdf, max_pages, NULL) : fz_count_pages(ctx, doc);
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

/* The page objects a walk of the page tree finds; those it does not find
 * stay NULL and are looked up by number. */
static void
rd_pdf_page_objects(fz_context *ctx, pdf_document *pdf, pdf_obj **pages, int count)
{
	fz_try(ctx)
		rd_pdf_walk_pages(ctx, pdf, count, pages);
	fz_catch(ctx)
		fz_warn(ctx, "rd_pdf_page_objects: %s", fz_caught_message(ctx));
}

/* The bounds of a page from its page object, without loading the page. */
static int
rd_pdf_bound_page_obj(fz_context *ctx, pdf_document *pdf, int number, pdf_obj *obj, fz_rect *bounds,
	char *err, size_t errlen)
{
	fz_try(ctx)
	{
		fz_rect box;
		fz_matrix ctm;
		pdf_page_obj_transform(ctx, obj ? obj : pdf_lookup_page_obj(ctx, pdf, number), &box, &ctm);
		*bounds = fz_transform_rect(box, ctm);
	}
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		return -1;
	}
	return 0;
}

int
rd_pdf_bound_pages(fz_context *ctx, fz_document *doc, fz_rect *bounds, int count, char *err, size_t errlen)
{
	pdf_document *pdf = pdf_specifics(ctx, doc);
	pdf_obj **pages = NULL;
	int i, code, failed = 0;

	if (pdf && count > 0)
	{
		pages = calloc((size_t)count, sizeof *pages);
		if (pages)
			rd_pdf_page_objects(ctx, pdf, pages, count);
	}
	for (i = 0; i < count; i++)
	{
		char *first = failed ? NULL : err;
		if (pdf)
			code = rd_pdf_bound_page_obj(ctx, pdf, i, pages ? pages[i] : NULL, &bounds[i], first, errlen);
		else
			code = rd_pdf_bound_page(ctx, doc, i, &bounds[i], first, errlen);
		if (code == 0)
			continue;
		bounds[i] = fz_empty_rect;
		failed++;
	}
	free(pages);
	return failed;
}

int
rd_pdf_render_page(fz_context *ctx, fz_document *doc, int number, float scale, int bgr,
	fz_irect *clip, fz_cookie *cookie, rd_pdf_image_alloc *alloc, void *opaque, char *err, size_t errlen)
{
	fz_page *page = NULL;
	fz_pixmap *pix = NULL;
	fz_device *dev = NULL;
	int code = 0;
	fz_var(page);
	fz_var(pix);
	fz_var(dev);
	fz_try(ctx)
	{
		fz_matrix ctm = fz_scale(scale, scale);
		fz_irect full, area;
		unsigned char *samples;
		int w, h;
		page = fz_load_page(ctx, doc, number);
		full = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
		area = clip ? fz_intersect_irect(fz_translate_irect(*clip, full.x0, full.y0), full) : full;
		if (fz_is_empty_irect(area))
			fz_throw(ctx, FZ_ERROR_GENERIC, "nothing of page %d to render", number + 1);
		w = area.x1 - area.x0;
		h = area.y1 - area.y0;
		if ((double)w * h > RD_PDF_MAX_PIXELS)
			fz_throw(ctx, FZ_ERROR_GENERIC, "page %d is too large to render", number + 1);
		samples = alloc(opaque, w, h);
		if (!samples)
			fz_throw(ctx, FZ_ERROR_GENERIC, "cannot allocate the page image");
		pix = fz_new_pixmap_with_bbox_and_data(ctx, bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx), area, NULL, 1, samples);
		fz_clear_pixmap_with_value(ctx, pix, 0xff);
		dev = fz_new_draw_device(ctx, fz_identity, pix);
		fz_run_page(ctx, page, dev, ctm, cookie);
		fz_close_device(ctx, dev);
		if (clip)
			*clip = fz_translate_irect(area, -full.x0, -full.y0);
	}
	fz_always(ctx)
	{
		fz_drop_device(ctx, dev);
		fz_drop_pixmap(ctx, pix);
		fz_drop_page(ctx, page);
	}
	fz_catch(ctx)
	{
		rd_copy_message(ctx, err, errlen);
		code = -1;
	}
	/* Another thread sets abort while the page runs. */
	if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED))
		return 1;
	return code;
}

int
rd_pdf_verify(fz_context *ctx, const char *path, pdf_info *info, char *err, size_t errlen)
{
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
	memset(info, 0, sizeof(*info));
}

void
rd_pdf_close(fz_context *ctx, fz_document *doc)
{
	if (!ctx)
		return;
	fz_drop_document(ctx, doc);
	fz_drop_context(ctx);
}
