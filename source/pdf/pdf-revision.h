#ifndef NIMBRA_PDF_REVISION_H
#define NIMBRA_PDF_REVISION_H

/* One revision of a document, the cross-reference sections from a base
 * section on, and objects compared by value across revisions. Section 0 is
 * the newest; base n sees the document as written up to section n. */

#include <mupdf/pdf.h>

/* Nesting limit of the value comparison and of the walks over documents. */
#define PDF_REV_MAX_DEPTH 32

/* Object numbers of one revision that the judgement needs. */
typedef struct
{
	int root;
	int acroform;
	int fields;
	int extensions; /* the catalog's /Extensions */
	int metadata; /* the catalog's /Metadata */
	int dr; /* the form's /DR */
	int dr_font; /* the /Font of the form's /DR */
	int incomplete; /* a value nests too deep: references were not all counted */
	int *refs; /* references held by objects in use and by the trailers */
	int *trailer_refs; /* of them, references held by the trailers */
	int *ap_refs; /* of them, references from an annotation's appearance */
	int *dss_refs; /* references held by the /DSS structure: /DSS, its lists, /VRI and its entries */
	unsigned char *dss; /* validation data: objects that only that structure refers to */
	unsigned char *page; /* page objects */
	unsigned char *annots; /* /Annots arrays of pages */
	unsigned char *annot; /* objects listed in a page's /Annots */
	int *ap_owner; /* an annotation whose appearance the object is; 0 none */
	int *field_of; /* top field of a widget or field (0 none) */
} pdf_revision_map;

/* The entry of object num in section i, or NULL. */
pdf_xref_entry *pdf_rev_section_entry(pdf_document *doc, int i, int num);
/* The newest set entry of object num in section from or older. */
pdf_xref_entry *pdf_rev_find_entry(pdf_document *doc, int from, int num);
int pdf_rev_entry_in_use(const pdf_xref_entry *e);
/* Where the signed revision is not a section of the file's history. */
enum
{
	PDF_REV_NOT_IN_HISTORY = -1, /* no section of the chain, or one written after end */
	PDF_REV_HIDDEN = -2, /* a newer section lies inside the signed bytes */
	PDF_REV_UNCOVERED = -3 /* the signed bytes hold no startxref */
};

/* The section that the last startxref in the first end bytes of the file
 * names; it and the older sections are the signed revision. A PDF_REV_*
 * value when that section is not in the file's chain, when a newer section
 * (or the cross-reference stream it adds) begins before end, when the signed
 * revision holds a section written at or after end, or when there is no
 * startxref. */
int pdf_rev_signed_section(fz_context *ctx, pdf_document *doc, int64_t end);
/* Throws when the engine repaired the file since repaired was read from
 * doc->repair_attempted: the sections being walked were replaced. */
void pdf_rev_check_not_repaired(fz_context *ctx, pdf_document *doc, int repaired);
/* Object num at base; NULL when it was not in use there. */
pdf_obj *pdf_rev_load(fz_context *ctx, pdf_document *doc, int base, int num);

/* Direct values compared by content, references by object number. */
int pdf_rev_values_equal(fz_context *ctx, pdf_obj *a, pdf_obj *b, int depth);
/* 1 when stream num has the same raw bytes at base and now (or is no
 * stream in either). */
int pdf_rev_streams_equal(fz_context *ctx, pdf_document *doc, int base, int num);
/* 1 when every key whose value differs between a and b is one of keys
 * (a NULL-terminated list of names). */
int pdf_rev_differs_only_in(fz_context *ctx, pdf_obj *a, pdf_obj *b, const char *const *keys);

/* The object number of a reference below len; 0 otherwise. */
int pdf_rev_num_in(fz_context *ctx, pdf_obj *ref, int len);
/* Fills the map of the revision ending with section base, for object
 * numbers below len. */
void pdf_rev_map(fz_context *ctx, pdf_document *doc, int base, int len, pdf_revision_map *m);
void pdf_rev_drop_map(fz_context *ctx, pdf_revision_map *m);

/* 1 when an object or trailer of the revision refers to num, whether num is
 * in use there, free or missing. */
int pdf_rev_referred(const pdf_revision_map *m, int num);
/* 1 when exactly one reference of the revision reaches num. */
int pdf_rev_sole_reference(const pdf_revision_map *m, int num);
/* 1 when a reference other than an annotation's appearance reaches num. */
int pdf_rev_other_role(const pdf_revision_map *m, int num);
/* 1 when only trailers refer to num (the document information does). */
int pdf_rev_trailers_alone(const pdf_revision_map *m, int num);
/* 1 when the appearance of annotation owner, as the revision ending with
 * section base saw it, holds object num. */
int pdf_rev_appearance_holds(fz_context *ctx, pdf_document *doc, int base, const pdf_revision_map *m, int owner, int num);

#endif
