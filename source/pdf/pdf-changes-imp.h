#ifndef NIMBRA_PDF_CHANGES_IMP_H
#define NIMBRA_PDF_CHANGES_IMP_H

/* What the judgement of changes after signing shares between its files:
 * the verdicts, the state of one judgement and the allow-list filters that
 * one file defines and another asks. */

#include "pdf-revision.h"
#include "pdf-verify.h"

#include <mupdf/pdf.h>

/* What a filter says of one changed object. */
enum
{
	VERDICT_FORBIDDEN = -1,
	VERDICT_HARMLESS = PDF_LATER_NONE,
	VERDICT_LTV = PDF_LATER_LTV,
	VERDICT_FORM = PDF_LATER_FORM,
	VERDICT_ANNOTS = PDF_LATER_ANNOTS
};

typedef struct
{
	pdf_document *doc;
	pdf_signature_record *rec;
	pdf_obj *lock; /* the signature field's /Lock */
	int signed_from; /* newest section of the signed revision */
	int len; /* object numbers below len */
	pdf_revision_map old_rev;
	pdf_revision_map new_rev;
} diff_state;

typedef int (pdf_diff_filter)(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj);

/* pdf-changes.c: the shape of objects and the containers of the document. */
int pdf_diff_worse(int a, int b);
int pdf_diff_is_widget(fz_context *ctx, pdf_obj *obj);
int pdf_diff_is_signature_field(fz_context *ctx, pdf_obj *obj);
int pdf_diff_key_changed(fz_context *ctx, pdf_obj *old, pdf_obj *obj, pdf_obj *key);
/* The value of key in old (as signed) and in obj (now), loaded where it is
 * a reference, given to filter; harmless when the values are equal. */
int pdf_diff_filter_member(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj, pdf_obj *key, pdf_diff_filter *filter);
pdf_diff_filter pdf_diff_filter_fields_array;

/* pdf-form-changes.c: filling and signing the form, and its defaults. */
int pdf_diff_form_filling_allowed(const pdf_signature_record *rec);
int pdf_diff_field_locked(fz_context *ctx, diff_state *st, pdf_obj *field);
int pdf_diff_is_signed_signature_field(fz_context *ctx, pdf_obj *old);
/* A field or widget that existed when signed, filled or signed since. */
pdf_diff_filter pdf_diff_filter_form_fill;
/* A new signature field or a widget of one. */
int pdf_diff_filter_new_signature_field(fz_context *ctx, diff_state *st, pdf_obj *obj);
int pdf_diff_filter_new_signature_num(fz_context *ctx, diff_state *st, int num);
/* The new signature field that a widget added after signing joins through
 * the field's /Kids alone; 0 for none. */
int pdf_diff_new_signature_parent(fz_context *ctx, diff_state *st, int num, pdf_obj *obj);
/* The interactive form dictionary, its default resources and their fonts. */
pdf_diff_filter pdf_diff_filter_acroform;
pdf_diff_filter pdf_diff_filter_default_resources;
pdf_diff_filter pdf_diff_filter_font_names;

#endif
