#ifndef NIMBRA_PDF_CHANGES_H
#define NIMBRA_PDF_CHANGES_H

/* Changes after signing, judged against a signature's permissions. */

#include "pdf-verify.h"

#include <mupdf/pdf.h>

/* Compares every object that a revision after the field's signed range
 * added, redefined or freed with the signed revision; sets PDF_SIG_CHANGED
 * for a change the record's permissions (certification with docmdp_p, the
 * field's /Lock) do not allow, lists annotations and forbidden changes in
 * rec->changes and the widest kind of change in rec->later_change. The
 * signed revision is the section that the last startxref of the signed
 * bytes names; a file whose history lacks it, or hides a newer section
 * inside the signed bytes, is changed. A file the engine repaired gives
 * PDF_SIG_UNKNOWN. Raises engine errors. */
void pdf_signature_check_modifications(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec);

#endif
