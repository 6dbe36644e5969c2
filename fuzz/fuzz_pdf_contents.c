/* The /Contents of a PDF signature from outside, read as the verifier reads
 * it: as PKCS#7 (with embedded seals and trailing PKCS#7) and as the two
 * GM seal forms. */
#include "pdf-verify-imp.h"

#include <stdint.h>

static void
parse_as(const uint8_t *data, size_t size, int kind)
{
	pdf_signature_record *rec = pdf_create_signature_record();

	if (!rec)
		return;
	if (pdf_copy_bytes(data, size, &rec->contents, &rec->contents_len))
	{
		rec->kind = kind;
		if (kind == PDF_SIG_KIND_PKCS7)
			pdf_signature_parse_pkcs7(rec);
		else
			pdf_signature_fill_gm_seal(rec);
	}
	pdf_drop_signature_record(NULL, rec);
}

int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	parse_as(data, size, PDF_SIG_KIND_PKCS7);
	parse_as(data, size, PDF_SIG_KIND_GM_SEAL);
	parse_as(data, size, PDF_SIG_KIND_GM_0031);
	return 0;
}
