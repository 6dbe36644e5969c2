#ifndef RD_PDF_DOCUMENT_H
#define RD_PDF_DOCUMENT_H

#include "pdf-verify.h"

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The engine calls of a PDF tab. Each catches the engine's errors itself and
 * returns 0 on success or -1 with the engine's message copied into err, so
 * C++ callers never see a longjmp. */

/* A new context with the document handlers registered; NULL when it cannot be made. */
fz_context *rd_pdf_new_context(char *err, size_t errlen);

/* Opens path (UTF-8) into *doc. */
int rd_pdf_open_document(fz_context *ctx, const char *path, fz_document **doc, char *err, size_t errlen);

int rd_pdf_count_pages(fz_context *ctx, fz_document *doc, int *count, char *err, size_t errlen);

/* The bounds of a page in points. */
int rd_pdf_bound_page(fz_context *ctx, fz_document *doc, int number, fz_rect *bounds, char *err, size_t errlen);

/* Renders a page as RGB without alpha at the scale (1 = one pixel per point)
 * into a malloc'd buffer the caller frees with free(). */
int rd_pdf_render_page(fz_context *ctx, fz_document *doc, int number, float scale,
	unsigned char **samples, int *width, int *height, int *stride, char *err, size_t errlen);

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
