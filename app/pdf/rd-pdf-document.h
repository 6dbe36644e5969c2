#ifndef RD_PDF_DOCUMENT_H
#define RD_PDF_DOCUMENT_H

#include "pdf-pubsec.h"
#include "pdf-verify.h"

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine calls of a PDF tab. Each catches the engine's errors itself and
 * returns 0 on success or -1 with the engine's message copied into err, so
 * C++ callers never see a longjmp. */

/* A new context with the document handlers registered, locking callbacks
 * (so it can be cloned for other threads) and a bounded resource store;
 * NULL when it cannot be made. */
fz_context *rd_pdf_new_context(char *err, size_t errlen);

/* A context for another thread sharing the store of ctx; NULL on failure. */
fz_context *rd_pdf_clone_context(fz_context *ctx);

/* Results of rd_pdf_open_document. */
typedef enum
{
	RD_PDF_OPENED = 0,
	RD_PDF_OPEN_FAILED = -1,
	RD_PDF_NO_RECIPIENT_KEY = -2, /* encrypted for certificates whose key the user lacks */
	RD_PDF_RECIPIENT_REVOKED = -3, /* the recipient certificate is revoked */
	RD_PDF_NEEDS_PASSWORD = -4, /* the empty user password does not open it */
	RD_PDF_ENCRYPTION_FAILED = -5 /* its encryption cannot be read or is not supported */
} rd_pdf_open_result;

/* Opens path (UTF-8) into *doc; a certificate-encrypted file with the key
 * the program registered (pdf-pubsec.h). A document that needs a password
 * is not handed out. */
rd_pdf_open_result rd_pdf_open_document(fz_context *ctx, const char *path, fz_document **doc, char *err, size_t errlen);

/* The recipients named by a certificate-encrypted file; see
 * pdf_pubsec_load_recipient_ids. 0 also when the file cannot be read. */
int rd_pdf_load_recipient_ids(fz_context *ctx, const char *path, pdf_pubsec_recipient_id **ids);

/* 1 when the document was opened for a recipient certificate. */
int rd_pdf_is_cert_encrypted(fz_context *ctx, fz_document *doc);

/* The number of pages a walk of the page tree finds, whatever the tree's
 * /Count claims; the walk visits at most as many nodes as the xref has
 * objects, a cycle ends it, and it stops after max_pages + 1 pages. */
int rd_pdf_count_pages(fz_context *ctx, fz_document *doc, int max_pages, int *count, char *err, size_t errlen);

/* The bounds of a page in points. */
int rd_pdf_bound_page(fz_context *ctx, fz_document *doc, int number, fz_rect *bounds, char *err, size_t errlen);

/* The bounds of pages 0 to count - 1, in the order of the page tree walk of
 * rd_pdf_count_pages; a page that cannot be loaded gets an empty rectangle. Returns the number of such pages, err holding the first
 * message. */
int rd_pdf_bound_pages(fz_context *ctx, fz_document *doc, fz_rect *bounds, int count, char *err, size_t errlen);

/* Memory for a page image of width x height pixels, 4 bytes each, rows
 * without padding; NULL when it cannot be had. */
typedef unsigned char *(rd_pdf_image_alloc)(void *opaque, int width, int height);

/* Renders a page at the scale (1 = one pixel per point) straight into the
 * memory alloc provides, on opaque white: bytes B G R A when bgr is set,
 * R G B A otherwise. clip, when not NULL, limits the rendering to that part
 * of the page (pixels from the page's top-left corner) and receives the part
 * rendered. A render stopped through cookie->abort (set atomically, from any
 * thread) returns 1, a failure -1. */
int rd_pdf_render_page(fz_context *ctx, fz_document *doc, int number, float scale, int bgr,
	fz_irect *clip, fz_cookie *cookie, rd_pdf_image_alloc *alloc, void *opaque, char *err, size_t errlen);

/* pdf_verify_file with the engine's error caught; info is cleared first. */
int rd_pdf_verify(fz_context *ctx, const char *path, pdf_info *info, char *err, size_t errlen);

/* Drops the records of info and clears it. */
void rd_pdf_clear_info(fz_context *ctx, pdf_info *info);

/* Drops the document, then the context; either may be NULL. */
void rd_pdf_close(fz_context *ctx, fz_document *doc);

#ifdef __cplusplus
}
#endif

#endif
