#ifndef NIMBRA_PDF_CHANGES_H
#define NIMBRA_PDF_CHANGES_H

/* Changes after signing, judged against a signature's permissions. */

#include "pdf-verify.h"

#include <mupdf/pdf.h>

/* Lists the annotations changed after the field's signed range into
 * rec->changes and sets PDF_SIG_CHANGED when the record's permissions
 * (certified with docmdp_p, locked) forbid a change. Raises engine errors. */
void pdf_signature_check_modifications(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec);

#endif
