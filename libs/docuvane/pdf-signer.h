#ifndef DOCUVANE_PDF_SIGNER_H
#define DOCUVANE_PDF_SIGNER_H

/*
 * PDF signing on MuPDF: a new signature field on a page, its appearance the
 * seal picture, and the signature (a PKCS#7, or a seal signature) made by
 * the caller's signing callback while the document is saved as an
 * incremental update.
 */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct
{
	void *opaque;
	const char *signer_name; /* UTF-8 common name, recorded as /Name */
	size_t max_size; /* the largest DER signature sign can return */
	/* NULL: a PKCS#7 (/Filter /Adobe.PPKLite, /SubFilter /adbe.pkcs7.detached).
	 * Else the signature's /Filter, with no /SubFilter. */
	const char *filter;
	/* The DER signature over data written to out; its length, or 0 on failure. */
	size_t (*sign)(void *opaque, const unsigned char *data, size_t len, unsigned char *out, size_t out_size);
} docuvane_pdf_signing;

/* The picture a signature shows: a JPEG goes into the PDF as it stands,
 * other pictures Flate-compressed. */
typedef struct
{
	const char *path;
	/* Its size on the page in points; when either is 0, the size its
	 * resolution gives it. */
	float width;
	float height;
} docuvane_pdf_picture;

/* Signs the PDF at path in place, appending an incremental update. page is
 * zero-based; (x, y) is the centre of the picture in page coordinates at
 * scale 1 (points, y downwards). Returns 0, or -1 with a message in error;
 * a failure leaves path as it was or partly appended. */
int docuvane_pdf_sign(const char *path, int page, float x, float y, const docuvane_pdf_picture *picture,
	const docuvane_pdf_signing *signing, char *error, size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
