/* The revisions of a document: objects as a base section saw them, value
 * comparison across revisions and the maps the change judgement needs. */

#include "pdf-revision.h"

#include <stdlib.h>
#include <string.h>

/* The entry of object num in section i, or NULL. */
pdf_xref_entry *
pdf_rev_section_entry(pdf_document *doc, int i, int num)
{
	pdf_xref_subsec *sub;
	for (sub = doc->xref_sections[i].subsec; sub; sub = sub->next)
		if (num >= sub->start && num < sub->start + sub->len)
			return &sub->table[num - sub->start];
	return NULL;
}

/* The newest set entry of object num in section from or older. */
pdf_xref_entry *
pdf_rev_find_entry(pdf_document *doc, int from, int num)
{
	int i;
	for (i = from; i < doc->num_xref_sections; i++)
	{
		pdf_xref_entry *e = pdf_rev_section_entry(doc, i, num);
		if (e && e->type)
			return e;
	}
	return NULL;
}

int
pdf_rev_entry_in_use(const pdf_xref_entry *e)
{
	return e && (e->type == 'n' || e->type == 'o');
}

/* File offset of section i: the newest read from the file lies at
 * startxref, each older one at its newer neighbour's /Prev. Sections the
 * engine made in memory lie after every byte of the file. */
static int64_t
section_position(fz_context *ctx, pdf_document *doc, int i)
{
	if (i < doc->num_incremental_sections)
		return INT64_MAX;
	if (i == doc->num_incremental_sections)
		return doc->startxref;
	return pdf_to_int64(ctx, pdf_dict_get(ctx, doc->xref_sections[i - 1].trailer, PDF_NAME(Prev)));
}

/* The offset of the cross-reference stream that section i's trailer adds
 * (/XRefStm), or -1. */
static int64_t
section_stream_position(fz_context *ctx, pdf_document *doc, int i)
{
	pdf_obj *stm = pdf_dict_get(ctx, doc->xref_sections[i].trailer, PDF_NAME(XRefStm));
	return i >= doc->num_incremental_sections && pdf_is_int(ctx, stm) ? pdf_to_int64(ctx, stm) : -1;
}

/* 1 when section i and its cross-reference stream were written before end;
 * -1 when both were written at or after it; 0 when they straddle it. */
static int
section_side(fz_context *ctx, pdf_document *doc, int i, int64_t end)
{
	int64_t at = section_position(ctx, doc, i), stm = section_stream_position(ctx, doc, i);

	if (at < end && stm < end)
		return 1;
	if (at >= end && (stm < 0 || stm >= end))
		return -1;
	return 0;
}

static int
is_pdf_space(int c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

/* The offset after "startxref" at buf[at], or -1 when no number follows. */
static int64_t
parse_startxref(const unsigned char *buf, size_t at, size_t len)
{
	int64_t value = -1;
	int digits = 0;

	for (at += 9; at < len && is_pdf_space(buf[at]); at++)
		;
	for (; at < len && buf[at] >= '0' && buf[at] <= '9' && digits < 18; at++, digits++)
		value = (value < 0 ? 0 : value * 10) + (buf[at] - '0');
	return value;
}

/* The offset named by the last startxref in the first end bytes of the
 * file: PDF_REV_UNCOVERED when there is none, -1 when no number follows.
 * Read backwards in chunks; a chunk also holds the bytes after it that a
 * keyword starting in it needs. */
static int64_t
signed_startxref(fz_context *ctx, pdf_document *doc, int64_t end)
{
	enum { CHUNK = 4096, SLACK = 64 };
	unsigned char buf[CHUNK + SLACK];
	int64_t hi = end, lo;
	size_t len, i;

	while (hi > 0)
	{
		lo = hi > CHUNK ? hi - CHUNK : 0;
		len = (size_t)(end - lo < (int64_t)sizeof buf ? end - lo : (int64_t)sizeof buf);
		fz_seek(ctx, doc->file, lo, SEEK_SET);
		len = fz_read(ctx, doc->file, buf, len);
		for (i = (size_t)(hi - lo); i-- > 0; )
			if (i + 9 <= len && !memcmp(buf + i, "startxref", 9))
				return parse_startxref(buf, i, len);
		hi = lo;
	}
	return PDF_REV_UNCOVERED;
}

/* The section that the last startxref of the signed bytes names (by its
 * position or its /XRefStm): it and the older ones are the signed revision. It must be in the file's chain; every
 * newer section and its cross-reference stream begin at or after end, the
 * signed and older ones before it. */
int
pdf_rev_signed_section(fz_context *ctx, pdf_document *doc, int64_t end)
{
	int64_t at = signed_startxref(ctx, doc, end);
	int i, found = -1;

	if (at == PDF_REV_UNCOVERED)
		return PDF_REV_UNCOVERED;
	if (at < 0)
		return PDF_REV_NOT_IN_HISTORY;
	for (i = 0; i < doc->num_xref_sections && found < 0; i++)
		if (section_position(ctx, doc, i) == at || section_stream_position(ctx, doc, i) == at)
			found = i;
	if (found < 0)
		return PDF_REV_NOT_IN_HISTORY;
	for (i = 0; i < found; i++)
		if (section_side(ctx, doc, i, end) != -1)
			return PDF_REV_HIDDEN;
	for (i = found; i < doc->num_xref_sections; i++)
		if (section_side(ctx, doc, i, end) != 1)
			return PDF_REV_NOT_IN_HISTORY;
	return found;
}

/* Loading a broken object makes the engine repair the file, which replaces
 * the cross-reference sections being walked. */
void
pdf_rev_check_not_repaired(fz_context *ctx, pdf_document *doc, int repaired)
{
	if (doc->repair_attempted != repaired)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cross-reference repaired while examining changes");
}

/* Runs load on object num as the revision ending with section base saw it. */
static void *
at_base(fz_context *ctx, pdf_document *doc, int base, int num, void *(*load)(fz_context *, pdf_document *, int))
{
	int saved = doc->xref_base;
	void *result = NULL;

	fz_var(result);
	fz_try(ctx)
	{
		doc->xref_base = base;
		result = load(ctx, doc, num);
	}
	fz_always(ctx)
		doc->xref_base = saved;
	fz_catch(ctx)
		fz_rethrow(ctx);
	return result;
}

static void *
load_object(fz_context *ctx, pdf_document *doc, int num)
{
	return pdf_load_object(ctx, doc, num);
}

static void *
load_raw_stream(fz_context *ctx, pdf_document *doc, int num)
{
	return pdf_obj_num_is_stream(ctx, doc, num) ? pdf_load_raw_stream_number(ctx, doc, num) : NULL;
}

/* Object num at base; NULL when it was not in use there. */
pdf_obj *
pdf_rev_load(fz_context *ctx, pdf_document *doc, int base, int num)
{
	if (!pdf_rev_entry_in_use(pdf_rev_find_entry(doc, base, num)))
		return NULL;
	return at_base(ctx, doc, base, num, load_object);
}

/* The raw bytes of stream num at base, or NULL when it is no stream there. */
static fz_buffer *
stream_at(fz_context *ctx, pdf_document *doc, int base, int num)
{
	return at_base(ctx, doc, base, num, load_raw_stream);
}

/* ---- comparison by value ---- */

static int
dicts_equal(fz_context *ctx, pdf_obj *a, pdf_obj *b, int depth)
{
	int i, n = pdf_dict_len(ctx, a);
	if (n != pdf_dict_len(ctx, b))
		return 0;
	for (i = 0; i < n; i++)
		if (!pdf_rev_values_equal(ctx, pdf_dict_get_val(ctx, a, i), pdf_dict_get(ctx, b, pdf_dict_get_key(ctx, a, i)), depth + 1))
			return 0;
	return 1;
}

static int
arrays_equal(fz_context *ctx, pdf_obj *a, pdf_obj *b, int depth)
{
	int i, n = pdf_array_len(ctx, a);
	if (n != pdf_array_len(ctx, b))
		return 0;
	for (i = 0; i < n; i++)
		if (!pdf_rev_values_equal(ctx, pdf_array_get(ctx, a, i), pdf_array_get(ctx, b, i), depth + 1))
			return 0;
	return 1;
}

/* Direct values compared by content, references by object number: a
 * referenced object that changed is judged on its own. Dictionary keys in
 * any order; integers and reals by value. */
int
pdf_rev_values_equal(fz_context *ctx, pdf_obj *a, pdf_obj *b, int depth)
{
	if (depth > PDF_REV_MAX_DEPTH)
		return 0;
	if (pdf_is_indirect(ctx, a) || pdf_is_indirect(ctx, b))
		return pdf_is_indirect(ctx, a) && pdf_is_indirect(ctx, b) && pdf_to_num(ctx, a) == pdf_to_num(ctx, b);
	if (!a || !b)
		return !a && !b;
	if (pdf_is_dict(ctx, a))
		return pdf_is_dict(ctx, b) && dicts_equal(ctx, a, b, depth);
	if (pdf_is_array(ctx, a))
		return pdf_is_array(ctx, b) && arrays_equal(ctx, a, b, depth);
	if (pdf_is_number(ctx, a))
		return pdf_is_number(ctx, b) && pdf_to_real(ctx, a) == pdf_to_real(ctx, b)
			&& pdf_is_int(ctx, a) == pdf_is_int(ctx, b);
	return pdf_objcmp(ctx, a, b) == 0;
}

int
pdf_rev_streams_equal(fz_context *ctx, pdf_document *doc, int base, int num)
{
	fz_buffer *a = NULL, *b = NULL;
	int equal = 0;

	fz_var(a);
	fz_var(b);
	fz_var(equal);
	fz_try(ctx)
	{
		a = stream_at(ctx, doc, base, num);
		b = stream_at(ctx, doc, 0, num);
		equal = (!a && !b) || (a && b && fz_buffer_storage(ctx, a, NULL) == fz_buffer_storage(ctx, b, NULL)
			&& memcmp(a->data, b->data, a->len) == 0);
	}
	fz_always(ctx)
	{
		fz_drop_buffer(ctx, a);
		fz_drop_buffer(ctx, b);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return equal;
}

/* 1 when every key whose value differs between a and b is one of keys
 * (a NULL-terminated list of names). */
int
pdf_rev_differs_only_in(fz_context *ctx, pdf_obj *a, pdf_obj *b, const char *const *keys)
{
	int pass, i, k;
	for (pass = 0; pass < 2; pass++)
	{
		pdf_obj *x = pass ? b : a, *y = pass ? a : b;
		for (i = 0; i < pdf_dict_len(ctx, x); i++)
		{
			pdf_obj *key = pdf_dict_get_key(ctx, x, i);
			if (pdf_rev_values_equal(ctx, pdf_dict_get_val(ctx, x, i), pdf_dict_get(ctx, y, key), 0))
				continue;
			for (k = 0; keys[k] && strcmp(keys[k], pdf_to_name(ctx, key)); k++)
				;
			if (!keys[k])
				return 0;
		}
	}
	return 1;
}

/* ---- the maps of one revision ---- */

int
pdf_rev_num_in(fz_context *ctx, pdf_obj *ref, int len)
{
	int num = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : 0;
	return num > 0 && num < len ? num : 0;
}

/* Counts a reference that the validation data's structure holds; 1 when the
 * value is to be entered (a direct value, or an object met the first time). */
static int
count_dss_reference(fz_context *ctx, pdf_obj *ref, pdf_revision_map *m, int len)
{
	int num = pdf_rev_num_in(ctx, ref, len);

	if (!num)
		return !pdf_is_indirect(ctx, ref);
	return ++m->dss_refs[num] == 1;
}

/* An array of certificates, responses or revocation lists, and its streams. */
static void
map_dss_list(fz_context *ctx, pdf_obj *list, pdf_revision_map *m, int len)
{
	int i;

	if (!count_dss_reference(ctx, list, m, len))
		return;
	for (i = 0; i < pdf_array_len(ctx, list); i++)
		count_dss_reference(ctx, pdf_array_get(ctx, list, i), m, len);
}

/* The validation data's structure: the /DSS dictionary, its /Certs, /OCSPs
 * and /CRLs, its /VRI and each entry's /Cert, /OCSP, /CRL and /TS. Other
 * keys are not followed: what they name keeps its own role. */
static void
map_dss(fz_context *ctx, pdf_obj *dss, pdf_revision_map *m, int len)
{
	static const char *const lists[] = { "Certs", "OCSPs", "CRLs" };
	static const char *const entry_lists[] = { "Cert", "OCSP", "CRL" };
	pdf_obj *vri;
	size_t k;
	int i;

	if (!dss || !count_dss_reference(ctx, dss, m, len))
		return;
	for (k = 0; k < nelem(lists); k++)
		map_dss_list(ctx, pdf_dict_gets(ctx, dss, lists[k]), m, len);
	vri = pdf_dict_gets(ctx, dss, "VRI");
	if (!vri || !count_dss_reference(ctx, vri, m, len))
		return;
	for (i = 0; i < pdf_dict_len(ctx, vri); i++)
	{
		pdf_obj *entry = pdf_dict_get_val(ctx, vri, i);
		if (!count_dss_reference(ctx, entry, m, len))
			continue;
		for (k = 0; k < nelem(entry_lists); k++)
			map_dss_list(ctx, pdf_dict_gets(ctx, entry, entry_lists[k]), m, len);
		count_dss_reference(ctx, pdf_dict_gets(ctx, entry, "TS"), m, len);
	}
}

/* Validation data: objects of that structure which nothing else refers to
 * (the catalog's /DSS entry being part of it). */
static void
mark_dss(pdf_revision_map *m, int len)
{
	int num;

	for (num = 1; num < len; num++)
		m->dss[num] = !m->incomplete && m->dss_refs[num] > 0 && m->dss_refs[num] == m->refs[num];
}

/* Calls visit with each object number of an annotation's appearance: its
 * /AP, the N, R and D entries and their states. An indirect dictionary on
 * the way that anything else refers to is not entered: what it holds has
 * another role as well. */
static void
visit_appearance(fz_context *ctx, pdf_obj *annot, const pdf_revision_map *m, int len,
	void (*visit)(int num, void *arg), void *arg)
{
	static pdf_obj *const kinds[] = { PDF_NAME(N), PDF_NAME(R), PDF_NAME(D) };
	pdf_obj *ap = pdf_dict_get(ctx, annot, PDF_NAME(AP));
	size_t k;
	int i, num;

	if ((num = pdf_rev_num_in(ctx, ap, len)) != 0)
	{
		visit(num, arg);
		if (!pdf_rev_sole_reference(m, num))
			return;
	}
	for (k = 0; k < nelem(kinds); k++)
	{
		pdf_obj *v = pdf_dict_get(ctx, ap, kinds[k]);
		if ((num = pdf_rev_num_in(ctx, v, len)) != 0)
			visit(num, arg);
		if (!pdf_is_dict(ctx, v) || pdf_is_stream(ctx, v) || (num && !pdf_rev_sole_reference(m, num)))
			continue;
		for (i = 0; i < pdf_dict_len(ctx, v); i++)
			if ((num = pdf_rev_num_in(ctx, pdf_dict_get_val(ctx, v, i), len)) != 0)
				visit(num, arg);
	}
}

typedef struct
{
	pdf_revision_map *m;
	int owner;
} appearance_count;

static void
count_appearance(int num, void *arg)
{
	appearance_count *c = arg;
	c->m->ap_owner[num] = c->owner;
	c->m->ap_refs[num]++;
}

/* The streams of an annotation's appearance, owned by the annotation. */
static void
map_appearances(fz_context *ctx, pdf_obj *annot, int owner, pdf_revision_map *m, int len)
{
	appearance_count c = { m, owner };
	visit_appearance(ctx, annot, m, len, count_appearance, &c);
}

typedef struct
{
	int num;
	int found;
} appearance_search;

static void
find_appearance(int num, void *arg)
{
	appearance_search *s = arg;
	if (num == s->num)
		s->found = 1;
}

int
pdf_rev_appearance_holds(fz_context *ctx, pdf_document *doc, int base, const pdf_revision_map *m, int owner, int num)
{
	int saved = doc->xref_base;
	appearance_search s = { num, 0 };
	pdf_obj *annot = NULL;

	fz_var(annot);
	fz_try(ctx)
	{
		doc->xref_base = base;
		annot = pdf_load_object(ctx, doc, owner);
		visit_appearance(ctx, annot, m, pdf_xref_len(ctx, doc), find_appearance, &s);
	}
	fz_always(ctx)
	{
		doc->xref_base = saved;
		pdf_drop_obj(ctx, annot);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return s.found;
}

/* The top field of a widget or field: the last ancestor through /Parent. */
static int
top_field(fz_context *ctx, pdf_obj *obj, int num, int len)
{
	int depth;
	for (depth = 0; depth < PDF_REV_MAX_DEPTH; depth++)
	{
		pdf_obj *parent = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
		if (!pdf_rev_num_in(ctx, parent, len))
			break;
		num = pdf_to_num(ctx, parent);
		obj = parent;
	}
	return num;
}

static void
map_annotations(fz_context *ctx, pdf_obj *page, pdf_revision_map *m, int len)
{
	pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
	int i, num;

	if ((num = pdf_rev_num_in(ctx, annots, len)) != 0)
		m->annots[num] = 1;
	for (i = 0; i < pdf_array_len(ctx, annots); i++)
	{
		pdf_obj *annot = pdf_array_get(ctx, annots, i);
		if ((num = pdf_rev_num_in(ctx, annot, len)) == 0 || m->annot[num])
			continue;
		m->annot[num] = 1;
		map_appearances(ctx, annot, num, m, len);
		if (pdf_dict_get(ctx, annot, PDF_NAME(Parent)) || pdf_dict_get(ctx, annot, PDF_NAME(FT)))
			m->field_of[num] = top_field(ctx, annot, num, len);
	}
}

static void
map_page_tree(fz_context *ctx, pdf_obj *node, pdf_revision_map *m, int len, int depth)
{
	pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
	int i, num = pdf_rev_num_in(ctx, node, len);

	if (depth > PDF_REV_MAX_DEPTH || (num && (m->page[num] & 2)))
		return;
	if (num)
		m->page[num] = 2;
	if (!kids)
	{
		if (num)
			m->page[num] = 3;
		map_annotations(ctx, node, m, len);
		return;
	}
	for (i = 0; i < pdf_array_len(ctx, kids); i++)
		map_page_tree(ctx, pdf_array_get(ctx, kids, i), m, len, depth + 1);
}

static void
map_fields(fz_context *ctx, pdf_obj *node, int top, pdf_revision_map *m, int len, int depth)
{
	pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
	int i, num = pdf_rev_num_in(ctx, node, len);

	if (depth > PDF_REV_MAX_DEPTH || !num || m->field_of[num] == top)
		return;
	m->field_of[num] = top;
	for (i = 0; i < pdf_array_len(ctx, kids); i++)
		map_fields(ctx, pdf_array_get(ctx, kids, i), top, m, len, depth + 1);
}

/* Adds the references a value holds to refs; 0 when it nests deeper than
 * the walks go. */
static int
count_references(fz_context *ctx, pdf_obj *obj, int *refs, int len, int depth)
{
	int i, n, num;

	if (depth > PDF_REV_MAX_DEPTH)
		return 0;
	if (pdf_is_indirect(ctx, obj))
	{
		if ((num = pdf_rev_num_in(ctx, obj, len)) != 0)
			refs[num]++;
		return 1;
	}
	if (pdf_is_dict(ctx, obj))
	{
		n = pdf_dict_len(ctx, obj);
		for (i = 0; i < n; i++)
			if (!count_references(ctx, pdf_dict_get_val(ctx, obj, i), refs, len, depth + 1))
				return 0;
	}
	else if (pdf_is_array(ctx, obj))
	{
		n = pdf_array_len(ctx, obj);
		for (i = 0; i < n; i++)
			if (!count_references(ctx, pdf_array_get(ctx, obj, i), refs, len, depth + 1))
				return 0;
	}
	return 1;
}

static int
count_object_references(fz_context *ctx, pdf_document *doc, int num, int *refs, int len)
{
	pdf_obj *obj = NULL;
	int complete = 0;

	fz_var(obj);
	fz_var(complete);
	fz_try(ctx)
	{
		obj = pdf_load_object(ctx, doc, num);
		complete = count_references(ctx, obj, refs, len, 0);
	}
	fz_always(ctx)
		pdf_drop_obj(ctx, obj);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return complete;
}

static int
compare_offsets(const void *a, const void *b)
{
	int64_t x = *(const int64_t *)a, y = *(const int64_t *)b;
	return (x > y) - (x < y);
}

/* The file offsets of section base and the older ones, sorted; the caller
 * frees them. */
static int64_t *
section_positions(fz_context *ctx, pdf_document *doc, int base, int *count)
{
	int64_t *positions;
	int i;

	*count = doc->num_xref_sections - base;
	positions = fz_malloc_array(ctx, *count > 0 ? *count : 1, int64_t);
	for (i = base; i < doc->num_xref_sections; i++)
		positions[i - base] = section_position(ctx, doc, i);
	qsort(positions, (size_t)*count, sizeof *positions, compare_offsets);
	return positions;
}

/* 1 when the entry is the cross-reference stream of a section: its
 * dictionary is that section's trailer, counted as such. */
static int
is_section_stream(const pdf_xref_entry *e, const int64_t *positions, int count)
{
	return e->type == 'n' && bsearch(&e->ofs, positions, (size_t)count, sizeof *positions, compare_offsets);
}

/* The references held by every object in use in the revision ending with
 * section base (the document being seen at that base) and by its trailers. */
static void
map_references(fz_context *ctx, pdf_document *doc, int base, int len, pdf_revision_map *m)
{
	int64_t *positions = NULL;
	int num, i, count, complete = 1;

	fz_var(positions);
	fz_var(complete);
	fz_try(ctx)
	{
		positions = section_positions(ctx, doc, base, &count);
		for (num = 1; num < len && complete; num++)
		{
			pdf_xref_entry *e = pdf_rev_find_entry(doc, base, num);
			if (pdf_rev_entry_in_use(e) && !is_section_stream(e, positions, count))
				complete = count_object_references(ctx, doc, num, m->refs, len);
		}
		for (i = base; i < doc->num_xref_sections && complete; i++)
			complete = count_references(ctx, doc->xref_sections[i].trailer, m->refs, len, 0)
				&& count_references(ctx, doc->xref_sections[i].trailer, m->trailer_refs, len, 0);
	}
	fz_always(ctx)
		fz_free(ctx, positions);
	fz_catch(ctx)
		fz_rethrow(ctx);
	m->incomplete = !complete;
}

int
pdf_rev_referred(const pdf_revision_map *m, int num)
{
	return m->incomplete || m->refs[num] > 0;
}

int
pdf_rev_sole_reference(const pdf_revision_map *m, int num)
{
	return !m->incomplete && m->refs[num] == 1;
}

int
pdf_rev_other_role(const pdf_revision_map *m, int num)
{
	return m->incomplete || m->refs[num] > m->ap_refs[num];
}

int
pdf_rev_trailers_alone(const pdf_revision_map *m, int num)
{
	return !m->incomplete && m->refs[num] == m->trailer_refs[num];
}

void
pdf_rev_drop_map(fz_context *ctx, pdf_revision_map *m)
{
	fz_free(ctx, m->dss);
	fz_free(ctx, m->dss_refs);
	fz_free(ctx, m->page);
	fz_free(ctx, m->annots);
	fz_free(ctx, m->annot);
	fz_free(ctx, m->ap_owner);
	fz_free(ctx, m->field_of);
	fz_free(ctx, m->refs);
	fz_free(ctx, m->ap_refs);
	fz_free(ctx, m->trailer_refs);
	memset(m, 0, sizeof *m);
}

/* Fills the map of the revision ending with section base. Loading an object
 * may make the engine repair the file, which replaces its sections: then the
 * map is not finished, and the catalog and fields it reads are kept so they
 * outlive such a repair. */
void
pdf_rev_map(fz_context *ctx, pdf_document *doc, int base, int len, pdf_revision_map *m)
{
	int saved = doc->xref_base;
	int repaired = doc->repair_attempted;
	pdf_obj *root = NULL, *fields = NULL;
	int i;

	fz_var(root);
	fz_var(fields);
	fz_try(ctx)
	{
		doc->xref_base = base;
		m->dss = fz_calloc(ctx, (size_t)len, 1);
		m->dss_refs = fz_calloc(ctx, (size_t)len, sizeof(int));
		m->page = fz_calloc(ctx, (size_t)len, 1);
		m->annots = fz_calloc(ctx, (size_t)len, 1);
		m->annot = fz_calloc(ctx, (size_t)len, 1);
		m->ap_owner = fz_calloc(ctx, (size_t)len, sizeof(int));
		m->field_of = fz_calloc(ctx, (size_t)len, sizeof(int));
		m->refs = fz_calloc(ctx, (size_t)len, sizeof(int));
		m->ap_refs = fz_calloc(ctx, (size_t)len, sizeof(int));
		m->trailer_refs = fz_calloc(ctx, (size_t)len, sizeof(int));
		map_references(ctx, doc, base, len, m);
		pdf_rev_check_not_repaired(ctx, doc, repaired);
		root = pdf_keep_obj(ctx, pdf_dict_get(ctx, doc->xref_sections[base].trailer, PDF_NAME(Root)));
		m->root = pdf_rev_num_in(ctx, root, len);
		m->acroform = pdf_rev_num_in(ctx, pdf_dict_get(ctx, root, PDF_NAME(AcroForm)), len);
		fields = pdf_keep_obj(ctx, pdf_dict_getp(ctx, root, "AcroForm/Fields"));
		m->fields = pdf_rev_num_in(ctx, fields, len);
		m->extensions = pdf_rev_num_in(ctx, pdf_dict_gets(ctx, root, "Extensions"), len);
		m->metadata = pdf_rev_num_in(ctx, pdf_dict_get(ctx, root, PDF_NAME(Metadata)), len);
		m->dr = pdf_rev_num_in(ctx, pdf_dict_getp(ctx, root, "AcroForm/DR"), len);
		m->dr_font = pdf_rev_num_in(ctx, pdf_dict_getp(ctx, root, "AcroForm/DR/Font"), len);
		map_dss(ctx, pdf_dict_gets(ctx, root, "DSS"), m, len);
		mark_dss(m, len);
		map_page_tree(ctx, pdf_dict_get(ctx, root, PDF_NAME(Pages)), m, len, 0);
		for (i = 0; i < pdf_array_len(ctx, fields); i++)
		{
			pdf_obj *f = pdf_array_get(ctx, fields, i);
			map_fields(ctx, f, pdf_rev_num_in(ctx, f, len), m, len, 0);
		}
	}
	fz_always(ctx)
	{
		doc->xref_base = saved;
		pdf_drop_obj(ctx, fields);
		pdf_drop_obj(ctx, root);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}
