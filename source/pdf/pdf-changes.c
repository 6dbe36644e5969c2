/* Changes after signing: every object that a revision written after the
 * signed range adds, redefines or frees is compared with the revision the
 * signature covers, by value, and judged reject-by-default. Only the kinds
 * of change that the filter_* functions allow pass; anything else makes the
 * signature changed. An object is judged by every role it has in either
 * revision (what refers to it), and a new object under a number the signed
 * revision already referred to changes what was signed. The signed revision
 * is the section the signed bytes' last startxref names; a history in which
 * a newer section hides inside the signed bytes, or which lacks that
 * section, is a change. A file the engine had to repair cannot be judged.
 * The form's allowances are in pdf-form-changes.c. */

#include "pdf-changes.h"
#include "pdf-changes-imp.h"
#include "pdf-verify-imp.h"

#include <string.h>

/* Longest /Annots or /Fields array whose elements are matched one by one;
 * a longer one that changed is not judged element by element. */
#define MAX_MATCHED_ELEMENTS 4096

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

/* ---- change entries ---- */

static void
copy_name(fz_context *ctx, char dst[16], pdf_obj *name)
{
	fz_strlcpy(dst, pdf_to_name(ctx, name), 16);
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
append_change(fz_context *ctx, pdf_signature_record *rec, int num, pdf_obj *obj, const char *what)
{
	pdf_signature_change *change = fz_malloc_struct(ctx, pdf_signature_change);
	pdf_signature_change **tail = &rec->changes;
	fz_rect r = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));

	while (*tail)
		tail = &(*tail)->next;
	*tail = change;
	change->num = num;
	fz_strlcpy(change->what, what, sizeof change->what);
	copy_name(ctx, change->type, pdf_dict_get(ctx, obj, PDF_NAME(Type)));
	copy_name(ctx, change->subtype, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)));
	copy_name(ctx, change->ft, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(FT)));
	change->rect[0] = r.x0;
	change->rect[1] = r.y0;
	change->rect[2] = r.x1;
	change->rect[3] = r.y1;
	return change;
}

/* ---- what an object is ---- */

int
pdf_diff_is_signature_field(fz_context *ctx, pdf_obj *obj)
{
	return pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(FT)), PDF_NAME(Sig));
}

int
pdf_diff_is_widget(fz_context *ctx, pdf_obj *obj)
{
	return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

/* A field of the form or a widget of one (a popup's /Parent is its markup
 * annotation, not a field). */
static int
is_field_node(fz_context *ctx, pdf_obj *obj)
{
	return pdf_dict_get(ctx, obj, PDF_NAME(FT)) || pdf_dict_get(ctx, obj, PDF_NAME(T))
		|| (pdf_diff_is_widget(ctx, obj) && pdf_dict_get(ctx, obj, PDF_NAME(Parent)));
}

/* An annotation: /Type /Annot, or (the type being optional) a /Subtype and
 * a place in a page's /Annots. */
static int
is_annotation(fz_context *ctx, const pdf_revision_map *m, pdf_obj *obj, int num)
{
	pdf_obj *type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
	if (type)
		return pdf_name_eq(ctx, type, PDF_NAME(Annot));
	return pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) && m->annot[num];
}

static int
is_metadata(fz_context *ctx, pdf_obj *obj)
{
	return pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Metadata));
}

/* 1 when the bytes parse as an XML document with a root element. */
static int
parses_as_xml(fz_context *ctx, fz_buffer *buf)
{
	fz_xml *xml = NULL;
	int ok = 0;

	fz_var(xml);
	fz_var(ok);
	fz_try(ctx)
	{
		xml = fz_parse_xml(ctx, buf, 0);
		ok = fz_xml_root(xml) && fz_xml_tag(fz_xml_root(xml));
	}
	fz_always(ctx)
		fz_drop_xml(ctx, xml);
	fz_catch(ctx)
		ok = 0;
	return ok;
}

/* The catalog's XMP metadata as it is now: a /Type /Metadata /Subtype /XML
 * stream whose content is XML, reached by the catalog's /Metadata alone and
 * reached by nothing else (or nothing) when signed. */
static int
is_catalog_xmp(fz_context *ctx, diff_state *st, int num)
{
	pdf_obj *obj = NULL;
	fz_buffer *buf = NULL;
	int ok = 0;

	if (!num || num != st->new_rev->metadata || !pdf_rev_sole_reference(st->new_rev, num))
		return 0;
	if (pdf_rev_referred(st->old_rev, num)
		&& (num != st->old_rev->metadata || !pdf_rev_sole_reference(st->old_rev, num)))
		return 0;
	fz_var(obj);
	fz_var(buf);
	fz_var(ok);
	fz_try(ctx)
	{
		obj = pdf_rev_load(ctx, st->doc, 0, num);
		if (is_metadata(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(XML))
			&& pdf_obj_num_is_stream(ctx, st->doc, num))
		{
			buf = pdf_load_stream_number(ctx, st->doc, num);
			ok = parses_as_xml(ctx, buf);
		}
	}
	fz_always(ctx)
	{
		fz_drop_buffer(ctx, buf);
		pdf_drop_obj(ctx, obj);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return ok;
}

/* Objects whose content never changes what a signature covers: the
 * document information (which nothing but trailers refers to, then and
 * now), the catalog's XMP metadata, and new containers of the
 * cross-reference (their objects are judged one by one). An object that
 * had another role when signed never becomes one of them, and a container
 * that existed is never rewritten: the signed objects stored in it would
 * change unseen. */
static int
filter_bookkeeping(fz_context *ctx, diff_state *st, int num, pdf_obj *old, pdf_obj *obj)
{
	pdf_obj *type;

	if (old && st->old_rev->info[num])
		return (!obj || !is_metadata(ctx, obj)) && pdf_rev_trailers_alone(st->old_rev, num)
			&& pdf_rev_trailers_alone(st->new_rev, num);
	if (old)
		return obj && is_catalog_xmp(ctx, st, num);
	if (st->new_rev->info[num])
		return pdf_rev_trailers_alone(st->new_rev, num);
	type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
	return pdf_name_eq(ctx, type, PDF_NAME(XRef)) || pdf_name_eq(ctx, type, PDF_NAME(ObjStm));
}

/* ---- the allow-list ---- */

/* Validation data: objects of the /DSS structure that nothing else refers
 * to, now and, for an object that existed, when signed. An object with
 * another role is judged by that role. */
static int
filter_dss(const diff_state *st, int num, int existed)
{
	return st->new_rev->dss[num] && (!existed || st->old_rev->dss[num]);
}

/* Adding, changing or deleting annotations: no certification on an
 * unlocked field, or P 3. */
static int
filter_annotation_change(const pdf_signature_record *rec)
{
	if (rec->certified)
		return rec->docmdp_p == 3;
	return !rec->locked;
}

/* An annotation added, changed or deleted. */
static int
filter_annotation(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	pdf_obj *any = obj ? obj : old;
	if (pdf_diff_is_widget(ctx, any))
	{
		if (pdf_diff_is_signature_field(ctx, any) && !old)
			return pdf_diff_filter_new_signature_field(ctx, st, any);
		if (old && obj)
			return pdf_diff_filter_form_fill(ctx, st, old, obj);
		return VERDICT_FORBIDDEN;
	}
	return filter_annotation_change(st->rec) ? VERDICT_ANNOTS : VERDICT_FORBIDDEN;
}

/* Verdict of an element that an array gained or lost: added elements must
 * be new signature fields or annotations; lost ones annotations. */
static int
judge_element(fz_context *ctx, diff_state *st, pdf_obj *ref, int added)
{
	int num = pdf_rev_num_in(ctx, ref, st->len);
	pdf_obj *obj = NULL;
	int verdict = VERDICT_FORBIDDEN, parent;

	if (!num)
		return VERDICT_FORBIDDEN;
	fz_var(obj);
	fz_var(verdict);
	fz_try(ctx)
	{
		obj = pdf_rev_load(ctx, st->doc, added ? 0 : st->signed_from, num);
		if (added && pdf_diff_is_signature_field(ctx, obj) && !pdf_rev_entry_in_use(pdf_rev_find_entry(st->doc, st->signed_from, num)))
			verdict = pdf_diff_filter_new_signature_field(ctx, st, obj);
		else if (added && (parent = pdf_diff_new_signature_parent(ctx, st, num, obj)) != 0)
			verdict = pdf_diff_filter_new_signature_num(ctx, st, parent);
		else if (pdf_is_dict(ctx, obj) && !pdf_diff_is_widget(ctx, obj) && pdf_dict_get(ctx, obj, PDF_NAME(Subtype)))
			verdict = filter_annotation_change(st->rec) ? VERDICT_ANNOTS : VERDICT_FORBIDDEN;
	}
	fz_always(ctx)
		pdf_drop_obj(ctx, obj);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return verdict;
}

/* An array's elements, its references sorted by number for looking up. */
typedef struct
{
	pdf_obj *array;
	int *refs;
	int ref_count;
} element_index;

static int
compare_nums(const void *a, const void *b)
{
	int x = *(const int *)a, y = *(const int *)b;
	return (x > y) - (x < y);
}

static void
index_elements(fz_context *ctx, pdf_obj *array, element_index *index)
{
	int i, n = pdf_array_len(ctx, array);

	index->array = array;
	index->refs = fz_malloc_array(ctx, n > 0 ? n : 1, int);
	index->ref_count = 0;
	for (i = 0; i < n; i++)
		if (pdf_is_indirect(ctx, pdf_array_get(ctx, array, i)))
			index->refs[index->ref_count++] = pdf_to_num(ctx, pdf_array_get(ctx, array, i));
	qsort(index->refs, (size_t)index->ref_count, sizeof *index->refs, compare_nums);
}

/* 1 when the array holds a value equal to item: a reference to the same
 * number, or an equal direct value. */
static int
array_holds(fz_context *ctx, const element_index *index, pdf_obj *item)
{
	int i, num;

	if (pdf_is_indirect(ctx, item))
	{
		num = pdf_to_num(ctx, item);
		return bsearch(&num, index->refs, (size_t)index->ref_count, sizeof num, compare_nums) != NULL;
	}
	for (i = 0; i < pdf_array_len(ctx, index->array); i++)
		if (!pdf_is_indirect(ctx, pdf_array_get(ctx, index->array, i))
			&& pdf_rev_values_equal(ctx, pdf_array_get(ctx, index->array, i), item, 0))
			return 1;
	return 0;
}

int
pdf_diff_worse(int a, int b)
{
	if (a == VERDICT_FORBIDDEN || b == VERDICT_FORBIDDEN)
		return VERDICT_FORBIDDEN;
	return a > b ? a : b;
}

/* A page's /Annots or the form's /Fields: every element gained or lost is
 * judged; for /Fields only new signature fields may come in. */
static int
filter_container_array(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj, int fields)
{
	element_index was = { 0 }, is = { 0 };
	int verdict = VERDICT_HARMLESS, i;

	if (!pdf_is_array(ctx, old) && !pdf_is_array(ctx, obj))
		return VERDICT_FORBIDDEN;
	if (pdf_array_len(ctx, old) > MAX_MATCHED_ELEMENTS || pdf_array_len(ctx, obj) > MAX_MATCHED_ELEMENTS)
		return VERDICT_FORBIDDEN;
	fz_var(verdict);
	fz_try(ctx)
	{
		index_elements(ctx, old, &was);
		index_elements(ctx, obj, &is);
		for (i = 0; i < pdf_array_len(ctx, obj) && verdict != VERDICT_FORBIDDEN; i++)
			if (!array_holds(ctx, &was, pdf_array_get(ctx, obj, i)))
				verdict = pdf_diff_worse(verdict, judge_element(ctx, st, pdf_array_get(ctx, obj, i), 1));
		for (i = 0; i < pdf_array_len(ctx, old) && verdict != VERDICT_FORBIDDEN; i++)
			if (!array_holds(ctx, &is, pdf_array_get(ctx, old, i)))
				verdict = fields ? VERDICT_FORBIDDEN
					: pdf_diff_worse(verdict, judge_element(ctx, st, pdf_array_get(ctx, old, i), 0));
	}
	fz_always(ctx)
	{
		fz_free(ctx, was.refs);
		fz_free(ctx, is.refs);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	if (fields && verdict == VERDICT_ANNOTS)
		return VERDICT_FORBIDDEN;
	return verdict;
}

/* A container inside a changed dictionary (direct, or a reference that now
 * names another object): its old and new content compared element by element.
 * The same indirect object on both sides is judged on its own. */
int
pdf_diff_filter_member(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj, pdf_obj *key,
	int (*filter)(fz_context *, diff_state *, pdf_obj *, pdf_obj *))
{
	pdf_obj *a = pdf_dict_get(ctx, old, key), *b = pdf_dict_get(ctx, obj, key);
	int verdict = VERDICT_FORBIDDEN;

	if (pdf_rev_values_equal(ctx, a, b, 0))
		return VERDICT_HARMLESS;
	a = pdf_is_indirect(ctx, a) ? pdf_rev_load(ctx, st->doc, st->signed_from, pdf_to_num(ctx, a)) : pdf_keep_obj(ctx, a);
	fz_try(ctx)
	{
		b = pdf_is_indirect(ctx, b) ? pdf_rev_load(ctx, st->doc, 0, pdf_to_num(ctx, b)) : pdf_keep_obj(ctx, b);
		fz_try(ctx)
			verdict = filter(ctx, st, a, b);
		fz_always(ctx)
			pdf_drop_obj(ctx, b);
		fz_catch(ctx)
			fz_rethrow(ctx);
	}
	fz_always(ctx)
		pdf_drop_obj(ctx, a);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return verdict;
}

int
pdf_diff_key_changed(fz_context *ctx, pdf_obj *old, pdf_obj *obj, pdf_obj *key)
{
	return !pdf_rev_values_equal(ctx, pdf_dict_get(ctx, old, key), pdf_dict_get(ctx, obj, key), 0);
}

int
pdf_diff_filter_fields_array(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	return filter_container_array(ctx, st, old, obj, 1);
}

static int
filter_annots_array(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	return filter_container_array(ctx, st, old, obj, 0);
}

/* The catalog: only its pointers to /DSS and /AcroForm, /Extensions,
 * /Version, /MarkInfo and the XMP /Metadata may change. */
static int
filter_catalog(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	static const char *const keys[] = { "DSS", "AcroForm", "Extensions", "Metadata", "Version", "MarkInfo", NULL };
	pdf_obj *metadata = pdf_dict_get(ctx, obj, PDF_NAME(Metadata));
	int verdict = VERDICT_HARMLESS;

	if (!pdf_rev_differs_only_in(ctx, old, obj, keys))
		return VERDICT_FORBIDDEN;
	if (metadata && pdf_diff_key_changed(ctx, old, obj, PDF_NAME(Metadata)) && !is_catalog_xmp(ctx, st, pdf_rev_num_in(ctx, metadata, st->len)))
		return VERDICT_FORBIDDEN;
	if (!pdf_rev_values_equal(ctx, pdf_dict_gets(ctx, old, "DSS"), pdf_dict_gets(ctx, obj, "DSS"), 0))
		verdict = VERDICT_LTV;
	return pdf_diff_worse(verdict, pdf_diff_filter_member(ctx, st, old, obj, PDF_NAME(AcroForm), pdf_diff_filter_acroform));
}

/* A page: only its /Annots may change. */
static int
filter_page(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	static const char *const keys[] = { "Annots", NULL };
	if (!pdf_rev_differs_only_in(ctx, old, obj, keys))
		return VERDICT_FORBIDDEN;
	return pdf_diff_filter_member(ctx, st, old, obj, PDF_NAME(Annots), filter_annots_array);
}

/* An owner of an appearance stream that changed in place: a widget whose
 * field was not signed when the signature was made may be filled, another
 * annotation may change as annotations may. */
static int
filter_appearance_owner(fz_context *ctx, diff_state *st, int owner)
{
	pdf_obj *old = NULL, *obj = NULL;
	int verdict = VERDICT_FORBIDDEN;

	fz_var(old);
	fz_var(obj);
	fz_var(verdict);
	fz_try(ctx)
	{
		old = pdf_rev_load(ctx, st->doc, st->signed_from, owner);
		obj = pdf_rev_load(ctx, st->doc, 0, owner);
		if (!old || !obj || pdf_diff_is_signed_signature_field(ctx, old))
			verdict = VERDICT_FORBIDDEN;
		else if (pdf_diff_is_widget(ctx, obj))
			verdict = pdf_diff_form_filling_allowed(st->rec) && !pdf_diff_field_locked(ctx, st, obj) ? VERDICT_FORM : VERDICT_FORBIDDEN;
		else
			verdict = filter_annotation_change(st->rec) ? VERDICT_ANNOTS : VERDICT_FORBIDDEN;
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, old);
		pdf_drop_obj(ctx, obj);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return verdict;
}

/* An appearance stream that changed in place and has no other role: every
 * annotation whose appearance it is, when signed or now, may change. */
static int
filter_appearance(fz_context *ctx, diff_state *st, int num)
{
	int verdict = VERDICT_HARMLESS, owner;

	for (owner = 1; owner < st->len && verdict != VERDICT_FORBIDDEN; owner++)
		if ((st->old_rev->annot[owner]
				&& pdf_rev_appearance_holds(ctx, st->doc, st->signed_from, st->old_rev, owner, num))
			|| (st->new_rev->annot[owner] && pdf_rev_appearance_holds(ctx, st->doc, 0, st->new_rev, owner, num)))
			verdict = pdf_diff_worse(verdict, filter_appearance_owner(ctx, st, owner));
	return verdict;
}

/* An indirect dictionary that only one entry of the form or catalog reaches,
 * when signed and now. */
static int
sole_entry(const diff_state *st, int num, int old_entry, int new_entry)
{
	return num == old_entry && num == new_entry && pdf_rev_sole_reference(st->old_rev, num)
		&& pdf_rev_sole_reference(st->new_rev, num);
}

/* Verdict of an object that exists now and existed when signed, with a
 * different value. */
static int
judge_changed(fz_context *ctx, diff_state *st, int num, pdf_obj *old, pdf_obj *obj)
{
	if (filter_dss(st, num, 1))
		return VERDICT_LTV;
	if (sole_entry(st, num, st->old_rev->extensions, st->new_rev->extensions))
		return VERDICT_HARMLESS;
	if (sole_entry(st, num, st->old_rev->dr, st->new_rev->dr))
		return pdf_diff_filter_default_resources(ctx, st, old, obj);
	if (sole_entry(st, num, st->old_rev->dr_font, st->new_rev->dr_font))
		return pdf_diff_filter_font_names(ctx, st, old, obj);
	if (num == st->new_rev->root && num == st->old_rev->root)
		return filter_catalog(ctx, st, old, obj);
	if (num == st->new_rev->acroform && num == st->old_rev->acroform)
		return pdf_diff_filter_acroform(ctx, st, old, obj);
	if (num == st->new_rev->fields && num == st->old_rev->fields)
		return pdf_diff_filter_fields_array(ctx, st, old, obj);
	if (st->new_rev->page[num] == 3 && st->old_rev->page[num] == 3)
		return filter_page(ctx, st, old, obj);
	if (st->new_rev->annots[num] && st->old_rev->annots[num])
		return filter_annots_array(ctx, st, old, obj);
	if (is_annotation(ctx, st->new_rev, obj, num) && is_annotation(ctx, st->old_rev, old, num))
		return filter_annotation(ctx, st, old, obj);
	if (st->new_rev->field_of[num] && st->new_rev->field_of[num] == st->old_rev->field_of[num])
		return pdf_diff_filter_form_fill(ctx, st, old, obj);
	if (st->new_rev->ap_owner[num] && st->old_rev->ap_owner[num] && !pdf_rev_other_role(st->old_rev, num)
		&& !pdf_rev_other_role(st->new_rev, num))
		return filter_appearance(ctx, st, num);
	return VERDICT_FORBIDDEN;
}

/* Verdict of an object added after signing: a new signature field, an
 * annotation, validation data; any other new object changes nothing until
 * an object that existed refers to it, and that one is judged. (A number
 * the signed revision referred to is judged before.) */
static int
judge_added(fz_context *ctx, diff_state *st, int num, pdf_obj *obj)
{
	int parent;

	if (filter_dss(st, num, 0))
		return VERDICT_LTV;
	if ((parent = pdf_diff_new_signature_parent(ctx, st, num, obj)) != 0)
		return pdf_diff_filter_new_signature_num(ctx, st, parent);
	if (is_field_node(ctx, obj))
	{
		if (pdf_diff_is_signature_field(ctx, obj))
			return pdf_diff_filter_new_signature_field(ctx, st, obj);
		return VERDICT_FORBIDDEN;
	}
	if (is_annotation(ctx, st->new_rev, obj, num))
		return filter_annotation(ctx, st, NULL, obj);
	return VERDICT_HARMLESS;
}

static const char *
what_changed(const diff_state *st, int num, pdf_obj *old, pdf_obj *obj)
{
	if (!obj)
		return "freed";
	if (!old)
		return pdf_rev_referred(st->old_rev, num) ? "defines an object the signed revision referred to" : "added";
	if (num == st->old_rev->root)
		return "catalog changed";
	if (st->old_rev->page[num] == 3)
		return "page changed";
	if (st->old_rev->page[num])
		return "page tree changed";
	return "changed";
}

/* 1 for an annotation entry in the change list, as the list always showed
 * them; other objects are listed only when their change is forbidden. */
static int
listed_annotation(fz_context *ctx, diff_state *st, int num, pdf_obj *obj)
{
	if (!pdf_is_dict(ctx, obj) || !is_annotation(ctx, st->new_rev, obj, num))
		return 0;
	if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Popup)))
		return 0;
	return !pdf_diff_is_signature_field(ctx, obj) && !pdf_diff_new_signature_parent(ctx, st, num, obj);
}

static void
record_verdict(fz_context *ctx, diff_state *st, int num, pdf_obj *old, pdf_obj *obj, int verdict)
{
	pdf_obj *shown = obj ? obj : old;
	const pdf_xref_entry *e = pdf_rev_find_entry(st->doc, 0, num);
	pdf_signature_change *change;

	if (verdict == VERDICT_FORBIDDEN)
	{
		st->rec->status = PDF_SIG_CHANGED;
		st->rec->later_change = PDF_LATER_OTHER;
	}
	else if (verdict > st->rec->later_change && st->rec->later_change != PDF_LATER_OTHER)
		st->rec->later_change = verdict;
	if (!listed_annotation(ctx, st, num, shown) && verdict != VERDICT_FORBIDDEN)
		return;
	change = append_change(ctx, st->rec, num, pdf_is_dict(ctx, shown) ? shown : NULL, what_changed(st, num, old, obj));
	change->violation = verdict == VERDICT_FORBIDDEN;
	if (e && e->type == 'n')
		change->change_kind = old ? 2 : 1;
	if (pdf_is_dict(ctx, shown))
		change->page = page_of_annotation(ctx, st->doc, shown);
}

static int
judge_object(fz_context *ctx, diff_state *st, int num, pdf_obj *old, pdf_obj *obj)
{
	if (!old && pdf_rev_referred(st->old_rev, num))
		return VERDICT_FORBIDDEN;
	if (filter_bookkeeping(ctx, st, num, old, obj))
		return VERDICT_HARMLESS;
	if (!old)
		return judge_added(ctx, st, num, obj);
	if (!obj)
		return is_annotation(ctx, st->old_rev, old, num) ? filter_annotation(ctx, st, old, NULL) : VERDICT_FORBIDDEN;
	return judge_changed(ctx, st, num, old, obj);
}

/* Compares object num of the signed revision with its current version. */
static void
examine_object(fz_context *ctx, diff_state *st, int num)
{
	pdf_obj *old = NULL, *obj = NULL;
	int same;

	fz_var(old);
	fz_var(obj);
	fz_try(ctx)
	{
		old = pdf_rev_load(ctx, st->doc, st->signed_from, num);
		obj = pdf_rev_load(ctx, st->doc, 0, num);
		same = old && obj && pdf_rev_values_equal(ctx, old, obj, 0) && pdf_rev_streams_equal(ctx, st->doc, st->signed_from, num);
		if (!same && (old || obj))
			record_verdict(ctx, st, num, old, obj, judge_object(ctx, st, num, old, obj));
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, old);
		pdf_drop_obj(ctx, obj);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* The object numbers that a section newer than the signed revision names:
 * each section's entry of a number is the one of its first subsection
 * that holds the number. The caller frees them. */
static unsigned char *
written_later(fz_context *ctx, pdf_document *doc, int signed_from, int len)
{
	unsigned char *marks = fz_calloc(ctx, (size_t)len, 1);
	pdf_xref_subsec *sub;
	int i, k, num;

	for (i = 0; i < signed_from; i++)
		for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
			for (k = 0; k < sub->len; k++)
			{
				num = sub->start + k;
				if (sub->table[k].type && num > 0 && num < len
					&& pdf_rev_section_entry(doc, i, num) == &sub->table[k])
					marks[num] = 1;
			}
	return marks;
}

/* A forbidden change that no object shows: the catalog or the history. */
static void
record_violation(fz_context *ctx, pdf_signature_record *rec, int num, const char *what)
{
	rec->status = PDF_SIG_CHANGED;
	rec->later_change = PDF_LATER_OTHER;
	append_change(ctx, rec, num, NULL, what)->violation = 1;
}

/* The trailer of a later revision may point to another catalog. */
static void
check_trailer(fz_context *ctx, diff_state *st)
{
	int root = pdf_rev_num_in(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, st->doc), PDF_NAME(Root)), st->len);

	if (root != st->old_rev->root)
		record_violation(ctx, st->rec, root, "catalog replaced");
}

/* The signed revision within the file's sections: its index, or -1 when
 * nothing is to be compared (no later section, or no startxref signed). A
 * history that hides the signed revision or a newer one is a violation. */
static int
find_signed_revision(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec, int64_t end)
{
	int from = pdf_rev_signed_section(ctx, doc, end);

	if (from == PDF_REV_HIDDEN)
		record_violation(ctx, rec, 0, "a revision hidden inside the signed bytes");
	else if (from == PDF_REV_NOT_IN_HISTORY)
		record_violation(ctx, rec, 0, "the signed revision is not in the file's history");
	return from > 0 ? from : -1;
}

static void
pdf_signature_list_changes(fz_context *ctx, pdf_document *doc, pdf_revision_cache *revisions,
	pdf_signature_record *rec, pdf_obj *field, int64_t end)
{
	int repaired = doc->repair_attempted;
	diff_state st = { 0 };
	unsigned char *later;
	int num;

	st.doc = doc;
	st.rec = rec;
	st.lock = pdf_dict_get(ctx, field, PDF_NAME(Lock));
	st.signed_from = find_signed_revision(ctx, doc, rec, end);
	st.len = pdf_xref_len(ctx, doc);
	if (st.signed_from < 0)
		return;
	/* The current revision first: every signature compares with it, so the
	 * references of the signed ones are counted from it, one section apart. */
	st.new_rev = pdf_rev_cached_map(ctx, revisions, 0);
	st.old_rev = pdf_rev_cached_map(ctx, revisions, st.signed_from);
	pdf_rev_check_not_repaired(ctx, doc, repaired);
	check_trailer(ctx, &st);
	later = written_later(ctx, doc, st.signed_from, st.len);
	fz_try(ctx)
		for (num = 1; num < st.len; num++)
		{
			if (!later[num])
				continue;
			examine_object(ctx, &st, num);
			pdf_rev_check_not_repaired(ctx, doc, repaired);
		}
	fz_always(ctx)
		fz_free(ctx, later);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void
pdf_signature_check_modifications(fz_context *ctx, pdf_document *doc, pdf_revision_cache *revisions, pdf_obj *field,
	pdf_signature_record *rec)
{
	int64_t end = signed_end(ctx, field);

	if (end == 0)
		return;
	if (doc->repair_attempted)
	{
		/* The revisions of a repaired file are gone: nothing can be judged. */
		if (rec->status != PDF_SIG_CHANGED)
			pdf_signature_set_unverified(rec, SEAL_REASON_FILE_DAMAGED);
		return;
	}
	pdf_signature_list_changes(ctx, doc, revisions, rec, field, end);
}
