/* Changes after signing: incremental updates written after the signed
 * range, judged against the signature's permissions (certification with
 * DocMDP P, or a field /Lock). */

#include "pdf-changes.h"

/* End of the signed data: offset + length of the last /ByteRange pair; 0
 * when there is no usable pair. */
static int64_t
signed_end(fz_context *ctx, pdf_obj *field)
{
	pdf_obj *br = pdf_dict_getp(ctx, field, "V/ByteRange");
	int n = pdf_array_len(ctx, br);
	int64_t offset, length;

	if (n < 2)
		return 0;
	offset = pdf_to_int64(ctx, pdf_array_get(ctx, br, (n & ~1) - 2));
	length = pdf_to_int64(ctx, pdf_array_get(ctx, br, (n & ~1) - 1));
	if (offset < 0 || length < 0 || offset > INT64_MAX - length)
		return 0;
	return offset + length;
}

/* 1 when anything was written after the signed end: an update in the file,
 * or one made in memory. */
static int
pdf_signature_changed_since_signing(pdf_document *doc, int64_t end)
{
	return doc->file_size > end || doc->num_incremental_sections > 0;
}

/* The entry of object num in section i, or NULL. */
static pdf_xref_entry *
section_entry(pdf_document *doc, int i, int num)
{
	pdf_xref_subsec *sub;
	for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
		if (num >= sub->start && num < sub->start + sub->len)
			return &sub->table[num - sub->start];
	return NULL;
}

/* The newest set entry of object num in section from or older. */
static pdf_xref_entry *
find_entry(pdf_document *doc, int from, int num)
{
	int i;
	for (i = from; i < doc->num_xref_sections; i++)
	{
		pdf_xref_entry *e = section_entry(doc, i, num);
		if (e && e->type)
			return e;
	}
	return NULL;
}

/* Where the entry's object lies in the file: its own offset, or that of its
 * object stream; -1 for entries without a place (free, unset, broken). */
static int64_t
entry_position(pdf_document *doc, int section, const pdf_xref_entry *e)
{
	const pdf_xref_entry *stm;

	if (e->type == 'n')
		return e->ofs;
	if (e->type != 'o' || e->ofs <= 0 || e->ofs > INT32_MAX)
		return -1;
	stm = find_entry(doc, section, (int)e->ofs);
	return stm && stm->type == 'n' ? stm->ofs : -1;
}

/* File offset of section i: the newest lies at startxref, each older one at
 * its newer neighbour's /Prev. */
static int64_t
section_position(fz_context *ctx, pdf_document *doc, int i)
{
	if (i == 0)
		return doc->startxref;
	return pdf_to_int64(ctx, pdf_dict_get(ctx, doc->xref_sections[i - 1].trailer, PDF_NAME(Prev)));
}

/* The newest section written before end; it and the older ones are the
 * signed revisions. num_xref_sections when there is none. */
static int
first_signed_section(fz_context *ctx, pdf_document *doc, int64_t end)
{
	int i;
	for (i = 0; i < doc->num_xref_sections; i++)
		if (section_position(ctx, doc, i) < end)
			return i;
	return doc->num_xref_sections;
}

/* 1 when the signature covers the object of entry e (number num, in section
 * i, at pos): it lies in the signed data, and when a later section lists it,
 * the signed revisions hold the same entry. */
static int
entry_signed(pdf_document *doc, int i, int num, const pdf_xref_entry *e, int64_t pos, int64_t end, int signed_from)
{
	const pdf_xref_entry *old;

	if (pos >= end)
		return 0;
	if (i >= signed_from)
		return 1;
	old = find_entry(doc, signed_from, num);
	return old && old->type == e->type && old->ofs == e->ofs && old->gen == e->gen;
}

static void
copy_name(fz_context *ctx, char dst[16], pdf_obj *name)
{
	fz_strlcpy(dst, pdf_to_name(ctx, name), 16);
}

/* 1 when a page's /Annots names object num. */
static int
on_a_page(fz_context *ctx, pdf_document *doc, int num)
{
	int i, k, n = pdf_count_pages(ctx, doc);
	for (i = 0; i < n; i++)
	{
		pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
		for (k = 0; k < pdf_array_len(ctx, annots); k++)
			if (pdf_to_num(ctx, pdf_array_get(ctx, annots, k)) == num)
				return 1;
	}
	return 0;
}

/* An annotation: /Type /Annot, or (the type being optional) no /Type, a
 * /Subtype and a place in a page's /Annots. */
static int
is_annotation(fz_context *ctx, pdf_document *doc, pdf_obj *obj, int num)
{
	pdf_obj *type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
	if (type)
		return pdf_name_eq(ctx, type, PDF_NAME(Annot));
	return pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) && on_a_page(ctx, doc, num);
}

/* Allow-list: objects that are listed as changes. */
static int
filter_listed_annotation(fz_context *ctx, pdf_document *doc, pdf_obj *obj, int num)
{
	if (!is_annotation(ctx, doc, obj, num))
		return 0;
	if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Popup)))
		return 0;
	return !pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(FT)), PDF_NAME(Sig));
}

/* Allow-list: a widget may change when it existed in the signed revisions. */
static int
filter_widget_change(const pdf_xref_entry *old)
{
	return old && (old->type == 'n' || old->type == 'o');
}

/* Allow-list: other annotations may change under DocMDP P 3, and on an
 * approval signature of an unlocked field. */
static int
filter_annotation_change(const pdf_signature_record *rec)
{
	if (rec->certified)
		return rec->docmdp_p == 3;
	return !rec->locked;
}

/* Allow-list: an update after a locked field's signature is accepted when
 * the document carries validation data (DSS/VRI); certification with P 1
 * allows none. */
static int
filter_strict_update(fz_context *ctx, pdf_document *doc, const pdf_signature_record *rec)
{
	if (rec->certified)
		return 0;
	return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/DSS/VRI") != NULL;
}

static int
page_of_annotation(fz_context *ctx, pdf_document *doc, pdf_obj *annot)
{
	pdf_obj *p = pdf_dict_get(ctx, annot, PDF_NAME(P));
	int page;

	if (!pdf_is_indirect(ctx, p) || !pdf_name_eq(ctx, pdf_dict_get(ctx, p, PDF_NAME(Type)), PDF_NAME(Page)))
		return 0;
	page = pdf_lookup_page_number(ctx, doc, p);
	return page < 0 ? 0 : page;
}

static pdf_signature_change *
append_change(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec, pdf_obj *annot)
{
	pdf_signature_change *change = fz_malloc_struct(ctx, pdf_signature_change);
	pdf_signature_change **tail = &rec->changes;
	fz_rect r = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));

	while (*tail)
		tail = &(*tail)->next;
	*tail = change;
	copy_name(ctx, change->type, pdf_dict_get(ctx, annot, PDF_NAME(Type)));
	copy_name(ctx, change->subtype, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
	copy_name(ctx, change->ft, pdf_dict_get_inheritable(ctx, annot, PDF_NAME(FT)));
	change->rect[0] = r.x0;
	change->rect[1] = r.y0;
	change->rect[2] = r.x1;
	change->rect[3] = r.y1;
	change->page = page_of_annotation(ctx, doc, annot);
	return change;
}

/* Lists the annotation of an entry (type, cached object) written after
 * signing and judges it. old_from: the newest section that may hold its
 * signed version. */
static void
examine_entry(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec,
	int num, char type, pdf_obj *cached, int old_from)
{
	pdf_obj *obj = NULL;
	pdf_signature_change *change;
	const pdf_xref_entry *old;
	int allowed;

	fz_var(obj);
	fz_try(ctx)
	{
		obj = cached ? pdf_keep_obj(ctx, cached) : pdf_load_object(ctx, doc, num);
		if (pdf_is_dict(ctx, obj) && filter_listed_annotation(ctx, doc, obj, num))
		{
			change = append_change(ctx, doc, rec, obj);
			old = find_entry(doc, old_from, num);
			if (type == 'n')
				change->change_kind = filter_widget_change(old) ? 2 : 1;
			if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Widget)))
				allowed = filter_widget_change(old);
			else
				allowed = filter_annotation_change(rec);
			if (!allowed)
			{
				change->violation = 1;
				rec->status = PDF_SIG_CHANGED;
			}
		}
	}
	fz_always(ctx)
		pdf_drop_obj(ctx, obj);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* Loading a broken object makes the engine repair the file, which replaces
 * the cross-reference sections being walked. */
static void
check_not_repaired(fz_context *ctx, pdf_document *doc, int repaired)
{
	if (doc->repair_attempted != repaired)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cross-reference repaired while examining changes");
}

static void
pdf_signature_list_changes(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec, int64_t end)
{
	int repaired = doc->repair_attempted;
	int signed_from = first_signed_section(ctx, doc, end);
	int i, k;

	for (i = doc->num_xref_sections - 1; i >= 0; i--)
	{
		pdf_xref_subsec *sub;
		for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
		{
			for (k = 0; k < sub->len; k++)
			{
				const pdf_xref_entry *e = &sub->table[k];
				int num = sub->start + k;
				int64_t pos = entry_position(doc, i, e);
				if (num == 0 || pos < 0 || entry_signed(doc, i, num, e, pos, end, signed_from))
					continue;
				examine_entry(ctx, doc, rec, num, e->type, e->obj, fz_maxi(signed_from, i + 1));
				check_not_repaired(ctx, doc, repaired);
			}
		}
	}
}

static int
page_count_of(fz_context *ctx, pdf_obj *trailer)
{
	return pdf_to_int(ctx, pdf_dict_getp(ctx, trailer, "Root/Pages/Count"));
}

/* Page count of the document as it was signed: the objects are read as the
 * newest signed section saw them. */
static int
signed_page_count(fz_context *ctx, pdf_document *doc, int section)
{
	int repaired = doc->repair_attempted;
	int base = doc->xref_base;
	int count = 0;

	fz_var(count);
	fz_try(ctx)
	{
		doc->xref_base = section;
		count = page_count_of(ctx, doc->xref_sections[section].trailer);
	}
	fz_always(ctx)
		doc->xref_base = base;
	fz_catch(ctx)
		fz_rethrow(ctx);
	check_not_repaired(ctx, doc, repaired);
	return count;
}

static void
pdf_signature_check_page_changes(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec, int64_t end)
{
	int section = first_signed_section(ctx, doc, end);
	if (section == 0 || section == doc->num_xref_sections)
		return;
	if (signed_page_count(ctx, doc, section) != page_count_of(ctx, pdf_trailer(ctx, doc)))
		rec->status = PDF_SIG_CHANGED;
}

void
pdf_signature_check_modifications(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec)
{
	int strict = rec->certified ? rec->docmdp_p == 1 : rec->locked;
	int64_t end = signed_end(ctx, field);

	if (end == 0)
		return;
	pdf_signature_list_changes(ctx, doc, rec, end);
	pdf_signature_check_page_changes(ctx, doc, rec, end);
	if (strict && pdf_signature_changed_since_signing(doc, end) && !filter_strict_update(ctx, doc, rec))
		rec->status = PDF_SIG_CHANGED;
}
