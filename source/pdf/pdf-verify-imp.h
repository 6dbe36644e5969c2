#ifndef NIMBRA_PDF_VERIFY_IMP_H
#define NIMBRA_PDF_VERIFY_IMP_H

/* Internal routines of the PDF signature verifier. */

#include "pdf-verify.h"

#include <mupdf/pdf.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <stddef.h>

/* Size of the tail of /Contents searched for a second PKCS#7. */
#define PDF_TRAILING_PKCS7_SIZE 20480

/* A new cleared record: status PDF_SIG_UNKNOWN, page -1, chain results
 * PDF_CHAIN_NOT_CHECKED. create gives NULL on failure, new raises. */
pdf_signature_record *pdf_create_signature_record(void);
pdf_signature_record *pdf_new_signature_record(fz_context *ctx);

/* A malloc'd copy of len bytes (0 < len < 2^31) into *out and *out_len; 1 on success. */
int pdf_copy_bytes(const void *data, size_t len, unsigned char **out, int *out_len);

/* Length of the DER element at the start of data (tag, length and value);
 * 0 when no definite-length element fits in len bytes. */
size_t der_element_length(const unsigned char *data, size_t len);

/* One signature field: the dictionary holding /V and the widget showing it. */
typedef struct
{
	pdf_obj *field;
	pdf_obj *widget;
} pdf_signature_widget;

/* Verifies one field into the record; never raises. */
void verifypdf_widget(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w,
	pdf_signature_record *rec);

/* Descriptive members from the contents (no verdicts). */
void pdf_signature_parse_pkcs7(pdf_signature_record *rec);
void pdf_signature_fill_gm_seal(pdf_signature_record *rec);
void pdf_signature_parse_timestamp(pdf_signature_record *rec);

/* Digest of the field's signed byte ranges into out (EVP_MAX_MD_SIZE bytes);
 * the length, or 0 when the digest fails. Raises for unusable ranges. */
unsigned int pdf_signature_digest_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field,
	const EVP_MD *md, unsigned char *out);

/* Status of a PKCS#7 (kinds 1, 2, 3, 5, 6) over the signed ranges; on a
 * verified time-stamp token sets rec->ts_time. */
int pkcs7_verify_detached(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec);

/* Status of a GM seal signature (kinds 4, 7) over the signed ranges. */
int gm_seal_check_signature(fz_context *ctx, pdf_document *doc, pdf_obj *field, const pdf_signature_record *rec);

/* Status of VerifyGMSignature's result. */
int gm_seal_status(int result);

#endif
