/* Changes after signing that concern the interactive form: filling fields,
 * signing and adding signature fields, and the form's defaults (/DA, /Q,
 * /DR, /NeedAppearances). A default may change only where no widget draws
 * with it, since it then decides how a signed value is shown. */

#include "pdf-changes-imp.h"

#include <string.h>

/* ---- locks and permissions ---- */

/* 1 when the field's full name is among the names of a /Lock's /Fields. */
static int
lock_names(fz_context *ctx, pdf_obj *lock, const char *name)
{
	pdf_obj *fields = pdf_dict_get(ctx, lock, PDF_NAME(Fields));
	int i;
	for (i = 0; i < pdf_array_len(ctx, fields); i++)
		if (!strcmp(pdf_to_text_string(ctx, pdf_array_get(ctx, fields, i)), name))
			return 1;
	return 0;
}

/* 1 when the signature's /Lock locks the field (given by any of its nodes). */
int
pdf_diff_field_locked(fz_context *ctx, diff_state *st, pdf_obj *field)
{
	pdf_obj *action = pdf_dict_get(ctx, st->lock, PDF_NAME(Action));
	char *name;
	int named = 0;

	if (!st->lock)
		return 0;
	if (pdf_name_eq(ctx, action, PDF_NAME(All)) || !action)
		return 1;
	name = pdf_field_name(ctx, field);
	fz_var(named);
	fz_try(ctx)
		named = lock_names(ctx, st->lock, name);
	fz_always(ctx)
		fz_free(ctx, name);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return pdf_name_eq(ctx, action, PDF_NAME(Include)) ? named : !named;
}

/* Levels that allow filling in forms: no certification, P 2, P 3. */
int
pdf_diff_form_filling_allowed(const pdf_signature_record *rec)
{
	return !rec->certified || rec->docmdp_p >= 2;
}

/* A field of signatures that was signed when the signature was made. */
int
pdf_diff_is_signed_signature_field(fz_context *ctx, pdf_obj *old)
{
	return pdf_diff_is_signature_field(ctx, old) && pdf_dict_get_inheritable(ctx, old, PDF_NAME(V));
}

/* ---- what a widget draws with ---- */

static int
is_text_or_choice(fz_context *ctx, pdf_obj *ft)
{
	return pdf_name_eq(ctx, ft, PDF_NAME(Tx)) || pdf_name_eq(ctx, ft, PDF_NAME(Ch));
}

/* 1 when the widget's normal appearance is a stream, or a state dictionary
 * whose entry for the widget's /AS is one. Only an object of the file can
 * be a stream. */
static int
has_appearance(fz_context *ctx, pdf_obj *widget)
{
	pdf_obj *n = pdf_dict_getp(ctx, widget, "AP/N");

	if (pdf_is_dict(ctx, n) && !pdf_is_stream(ctx, n))
		n = pdf_dict_get(ctx, n, pdf_dict_get(ctx, widget, PDF_NAME(AS)));
	return pdf_is_indirect(ctx, n) && pdf_is_stream(ctx, n);
}

/* 1 when readers draw the widget from the form's defaults: it belongs to a
 * field that is no signature field, and it has no appearance, or it is a
 * text or choice field while /NeedAppearances asks for new ones. */
static int
draws_from_defaults(fz_context *ctx, pdf_obj *widget, int need_appearances)
{
	pdf_obj *ft = pdf_dict_get_inheritable(ctx, widget, PDF_NAME(FT));

	if (!pdf_diff_is_widget(ctx, widget) || !ft || pdf_name_eq(ctx, ft, PDF_NAME(Sig)))
		return 0;
	return (need_appearances && is_text_or_choice(ctx, ft)) || !has_appearance(ctx, widget);
}

/* The form dictionary of the newest revision. */
static pdf_obj *
newest_form(fz_context *ctx, diff_state *st)
{
	return pdf_dict_getp(ctx, pdf_trailer(ctx, st->doc), "Root/AcroForm");
}

typedef int (widget_test)(fz_context *ctx, diff_state *st, pdf_obj *widget, const void *arg);

/* 1 when a widget of the newest revision passes test; with defaults_only,
 * only widgets that draw from the form's defaults count. */
static int
widget_passes(fz_context *ctx, diff_state *st, int defaults_only, widget_test *test, const void *arg)
{
	int need = pdf_to_bool(ctx, pdf_dict_gets(ctx, newest_form(ctx, st), "NeedAppearances"));
	pdf_obj *obj = NULL;
	int found = 0, num;

	fz_var(obj);
	fz_var(found);
	fz_var(num);
	fz_try(ctx)
		for (num = 1; num < st->len && !found; num++)
		{
			if (!st->new_rev.field_of[num])
				continue;
			obj = pdf_rev_load(ctx, st->doc, 0, num);
			found = pdf_diff_is_widget(ctx, obj) && (!defaults_only || draws_from_defaults(ctx, obj, need))
				&& test(ctx, st, obj, arg);
			pdf_drop_obj(ctx, obj);
			obj = NULL;
		}
	fz_always(ctx)
		pdf_drop_obj(ctx, obj);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return found;
}

/* 1 when the bytes of a /DA hold the name (escapes decoded). */
static int
da_holds_name(fz_context *ctx, pdf_obj *da, const char *name)
{
	fz_stream *stm = NULL;
	pdf_lexbuf lexbuf;
	pdf_token tok;
	int found = 0, budget;

	if (!pdf_is_string(ctx, da))
		return 0;
	pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
	fz_var(stm);
	fz_var(found);
	fz_try(ctx)
	{
		stm = fz_open_memory(ctx, (const unsigned char *)pdf_to_str_buf(ctx, da), pdf_to_str_len(ctx, da));
		/* Every token takes at least a byte. */
		for (budget = (int)pdf_to_str_len(ctx, da) + 1; !found && budget > 0; budget--)
		{
			tok = pdf_lex(ctx, stm, &lexbuf);
			if (tok == PDF_TOK_EOF)
				break;
			found = tok == PDF_TOK_NAME && !strcmp(lexbuf.scratch, name);
		}
	}
	fz_always(ctx)
	{
		fz_drop_stream(ctx, stm);
		pdf_lexbuf_fin(ctx, &lexbuf);
	}
	fz_catch(ctx)
		found = 1; /* what a reader makes of it is unknown */
	return found;
}

/* The widget's own or inherited /DA, or else the form's, names a resource. */
static int
da_names(fz_context *ctx, diff_state *st, pdf_obj *widget, const void *name)
{
	pdf_obj *da = pdf_dict_get_inheritable(ctx, widget, PDF_NAME(DA));
	return da_holds_name(ctx, da ? da : pdf_dict_get(ctx, newest_form(ctx, st), PDF_NAME(DA)), name);
}

/* The widget takes the changed /DA (or /Q) of the form: it has none of its own. */
static int
inherits_from_form(fz_context *ctx, diff_state *st, pdf_obj *widget, const void *key)
{
	(void)st;
	return !pdf_dict_get_inheritable(ctx, widget, (pdf_obj *)key);
}

/* A text or choice widget of a field the signature's /Lock locks. */
static int
locked_text_or_choice(fz_context *ctx, diff_state *st, pdf_obj *widget, const void *arg)
{
	(void)arg;
	return is_text_or_choice(ctx, pdf_dict_get_inheritable(ctx, widget, PDF_NAME(FT))) && pdf_diff_field_locked(ctx, st, widget);
}

/* A text or choice widget that takes the form's /DA. */
static int
text_or_choice_inherits_da(fz_context *ctx, diff_state *st, pdf_obj *widget, const void *arg)
{
	(void)st;
	(void)arg;
	return is_text_or_choice(ctx, pdf_dict_get_inheritable(ctx, widget, PDF_NAME(FT)))
		&& !pdf_dict_get_inheritable(ctx, widget, PDF_NAME(DA));
}

/* The size and colour a /DA shows text with (none, or no colour: black;
 * no /DA: size 0, which fits the text to the field). */
typedef struct
{
	float size;
	int n;
	float color[4];
} text_style;

static text_style
parse_text_style(fz_context *ctx, pdf_obj *da)
{
	text_style style = { 0, 1, { 0 } };
	const char *font;

	if (pdf_to_str_len(ctx, da) > 0)
		pdf_parse_default_appearance(ctx, pdf_to_str_buf(ctx, da), &font, &style.size, &style.n, style.color);
	if (style.n < 1 || style.n > 4)
	{
		style.n = 1;
		style.color[0] = 0;
	}
	return style;
}

/* 1 when two /DA show text in the same size and colour. Viewers that lay
 * form fields over the page (pdf.js) show a text or choice field's value
 * in these whatever its appearance. */
static int
same_text_style(fz_context *ctx, pdf_obj *a, pdf_obj *b)
{
	text_style x, y;
	int same = 0, i;

	fz_var(same);
	fz_try(ctx)
	{
		x = parse_text_style(ctx, a);
		y = parse_text_style(ctx, b);
		same = x.size == y.size && x.n == y.n;
		for (i = 0; i < x.n && same; i++)
			same = x.color[i] == y.color[i];
	}
	fz_catch(ctx)
		same = 0;
	return same;
}

/* ---- the form's defaults ---- */

/* 1 when font is exactly the non-embedded standard font that signers add
 * under name when the form lacks it: /Helv Helvetica (with no encoding or
 * WinAnsiEncoding), /ZaDb ZapfDingbats (with its own). */
static int
is_standard_form_font(fz_context *ctx, const char *name, pdf_obj *font)
{
	static const char *const keys[] = { "Type", "Subtype", "BaseFont", "Encoding", "Name", NULL };
	const char *base = !strcmp(name, "Helv") ? "Helvetica" : !strcmp(name, "ZaDb") ? "ZapfDingbats" : NULL;
	pdf_obj *type = pdf_dict_get(ctx, font, PDF_NAME(Type)), *encoding = pdf_dict_get(ctx, font, PDF_NAME(Encoding));
	int i, k;

	if (!base || !pdf_is_dict(ctx, font) || (type && !pdf_name_eq(ctx, type, PDF_NAME(Font))))
		return 0;
	if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type1))
		|| strcmp(pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont))), base))
		return 0;
	if (encoding && (base[0] == 'Z' || !pdf_name_eq(ctx, encoding, PDF_NAME(WinAnsiEncoding))))
		return 0;
	for (i = 0; i < pdf_dict_len(ctx, font); i++)
	{
		for (k = 0; keys[k] && strcmp(keys[k], pdf_to_name(ctx, pdf_dict_get_key(ctx, font, i))); k++)
			;
		if (!keys[k])
			return 0;
	}
	return 1;
}

/* One category of the default resources (/Font, /XObject, ...): a name
 * added, removed or naming another object changes what a widget drawing
 * from the defaults shows when its /DA names it; otherwise nothing uses it.
 * Standard fonts that signers add are harmless whatever widgets name. */
static int
filter_resource_category(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj, int fonts)
{
	int pass, i;

	for (pass = 0; pass < 2; pass++)
	{
		pdf_obj *x = pass ? obj : old, *y = pass ? old : obj;
		for (i = 0; i < pdf_dict_len(ctx, x); i++)
		{
			pdf_obj *key = pdf_dict_get_key(ctx, x, i);
			if (pdf_rev_values_equal(ctx, pdf_dict_get_val(ctx, x, i), pdf_dict_get(ctx, y, key), 0))
				continue;
			if (pass && pdf_dict_get(ctx, old, key))
				continue;
			if (pass && fonts && is_standard_form_font(ctx, pdf_to_name(ctx, key), pdf_dict_get_val(ctx, x, i)))
				continue;
			if (widget_passes(ctx, st, 1, da_names, pdf_to_name(ctx, key)))
				return VERDICT_FORBIDDEN;
		}
	}
	return VERDICT_HARMLESS;
}

int
pdf_diff_filter_font_names(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	return filter_resource_category(ctx, st, old, obj, 1);
}

static int
filter_resource_names(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	return filter_resource_category(ctx, st, old, obj, 0);
}

/* The form's default resources: every category present when signed or now
 * is judged by its names. */
int
pdf_diff_filter_default_resources(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	int verdict = VERDICT_HARMLESS, pass, i;

	for (pass = 0; pass < 2 && verdict != VERDICT_FORBIDDEN; pass++)
	{
		pdf_obj *x = pass ? obj : old;
		for (i = 0; i < pdf_dict_len(ctx, x) && verdict != VERDICT_FORBIDDEN; i++)
		{
			pdf_obj *key = pdf_dict_get_key(ctx, x, i);
			if (pass && pdf_dict_get(ctx, old, key))
				continue;
			verdict = pdf_diff_worse(verdict, pdf_diff_filter_member(ctx, st, old, obj, key,
				pdf_name_eq(ctx, key, PDF_NAME(Font)) ? pdf_diff_filter_font_names : filter_resource_names));
		}
	}
	return verdict;
}

/* The form's /DA or /Q changed: where forms may be filled, when no widget
 * draws its value with them, and when the /DA shows the text and choice
 * fields that take it in the same size and colour. */
static int
filter_form_default(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	pdf_obj *old_da = pdf_dict_get(ctx, old, PDF_NAME(DA)), *da = pdf_dict_get(ctx, obj, PDF_NAME(DA));
	int da_changed = !pdf_rev_values_equal(ctx, old_da, da, 0), q_changed = pdf_diff_key_changed(ctx, old, obj, PDF_NAME(Q));

	if (!da_changed && !q_changed)
		return VERDICT_HARMLESS;
	if (!pdf_diff_form_filling_allowed(st->rec))
		return VERDICT_FORBIDDEN;
	if (da_changed && widget_passes(ctx, st, 1, inherits_from_form, PDF_NAME(DA)))
		return VERDICT_FORBIDDEN;
	if (q_changed && widget_passes(ctx, st, 1, inherits_from_form, PDF_NAME(Q)))
		return VERDICT_FORBIDDEN;
	if (da_changed && !same_text_style(ctx, old_da, da) && widget_passes(ctx, st, 0, text_or_choice_inherits_da, NULL))
		return VERDICT_FORBIDDEN;
	return VERDICT_FORM;
}

/* /NeedAppearances switched: readers draw every text and choice field anew
 * from its value, or go back to its appearance, as filling it would; not
 * where a locked field would be. */
static int
filter_need_appearances(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	if (pdf_to_bool(ctx, pdf_dict_gets(ctx, old, "NeedAppearances")) == pdf_to_bool(ctx, pdf_dict_gets(ctx, obj, "NeedAppearances")))
		return VERDICT_HARMLESS;
	if (!pdf_diff_form_filling_allowed(st->rec) || widget_passes(ctx, st, 0, locked_text_or_choice, NULL))
		return VERDICT_FORBIDDEN;
	return VERDICT_FORM;
}

/* The interactive form: /Fields may gain signature fields; /SigFlags is
 * harmless; /DR, /DA, /Q and /NeedAppearances as the filters above say. */
int
pdf_diff_filter_acroform(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	static const char *const keys[] = { "Fields", "SigFlags", "NeedAppearances", "DR", "DA", "Q", NULL };
	int verdict;

	if (!pdf_rev_differs_only_in(ctx, old, obj, keys))
		return VERDICT_FORBIDDEN;
	verdict = pdf_diff_filter_member(ctx, st, old, obj, PDF_NAME(Fields), pdf_diff_filter_fields_array);
	verdict = pdf_diff_worse(verdict, pdf_diff_filter_member(ctx, st, old, obj, PDF_NAME(DR), pdf_diff_filter_default_resources));
	verdict = pdf_diff_worse(verdict, filter_form_default(ctx, st, old, obj));
	verdict = pdf_diff_worse(verdict, filter_need_appearances(ctx, st, old, obj));
	return verdict;
}

/* ---- filling and signing ---- */

/* 1 when integer flags key only gained bits of allowed. */
static int
flags_only_set(fz_context *ctx, pdf_obj *old, pdf_obj *obj, pdf_obj *key, int allowed)
{
	pdf_obj *a = pdf_dict_get(ctx, old, key), *b = pdf_dict_get(ctx, obj, key);
	int was = pdf_to_int(ctx, a), now = pdf_to_int(ctx, b);

	if (pdf_rev_values_equal(ctx, a, b, 0))
		return 1;
	if ((a && !pdf_is_int(ctx, a)) || !pdf_is_int(ctx, b))
		return 0;
	return (now & was) == was && ((now ^ was) & ~allowed) == 0;
}

/* 1 when the widget's /AP, as signed, was an indirect dictionary that
 * something else (an object or a trailer) refers to as well. */
static int
shared_appearance(fz_context *ctx, diff_state *st, pdf_obj *old)
{
	int num = pdf_rev_num_in(ctx, pdf_dict_get(ctx, old, PDF_NAME(AP)), st->len);
	return num && !pdf_rev_sole_reference(&st->old_rev, num);
}

/* A field or widget whose value (and its appearance) changed: form filling
 * (a choice field's selected indices /I with it), or signing an empty
 * signature field, which may also set the widget's Print, ReadOnly and
 * Locked flags and the field's ReadOnly flag. An appearance dictionary
 * shared with anything else is never replaced. A field signed when the
 * signature was made is frozen: only its ReadOnly and Locked flags may be
 * set. */
int
pdf_diff_filter_form_fill(fz_context *ctx, diff_state *st, pdf_obj *old, pdf_obj *obj)
{
	static const char *const fill_keys[] = { "V", "AS", "AP", "DA", "Q", "F", "Ff", "I", NULL };
	static const char *const lock_keys[] = { "F", "Ff", NULL };
	int frozen = pdf_diff_is_signed_signature_field(ctx, old);

	if (!pdf_rev_differs_only_in(ctx, old, obj, frozen ? lock_keys : fill_keys))
		return VERDICT_FORBIDDEN;
	if (!flags_only_set(ctx, old, obj, PDF_NAME(F), frozen ? PDF_ANNOT_IS_READ_ONLY | PDF_ANNOT_IS_LOCKED
			: PDF_ANNOT_IS_PRINT | PDF_ANNOT_IS_READ_ONLY | PDF_ANNOT_IS_LOCKED)
		|| !flags_only_set(ctx, old, obj, PDF_NAME(Ff), PDF_FIELD_IS_READ_ONLY))
		return VERDICT_FORBIDDEN;
	if (pdf_diff_key_changed(ctx, old, obj, PDF_NAME(AP)) && shared_appearance(ctx, st, old))
		return VERDICT_FORBIDDEN;
	if (!pdf_diff_form_filling_allowed(st->rec) || pdf_diff_field_locked(ctx, st, obj))
		return VERDICT_FORBIDDEN;
	return VERDICT_FORM;
}

/* 1 when a widget shows nothing: no /Rect or one of zero area, or the
 * Hidden or NoView flag. */
static int
is_invisible_widget(fz_context *ctx, pdf_obj *widget)
{
	fz_rect r = pdf_dict_get_rect(ctx, widget, PDF_NAME(Rect));
	int flags = pdf_dict_get_int(ctx, widget, PDF_NAME(F));

	if (!pdf_is_array(ctx, pdf_dict_get(ctx, widget, PDF_NAME(Rect))) || r.x0 == r.x1 || r.y0 == r.y1)
		return 1;
	return (flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) != 0;
}

/* 1 when every widget of a field (the field itself, or those below its
 * /Kids) shows nothing. */
static int
field_is_invisible(fz_context *ctx, pdf_obj *field, int depth)
{
	pdf_obj *kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
	int i;

	if (depth > PDF_REV_MAX_DEPTH)
		return 0;
	if (!kids)
		return is_invisible_widget(ctx, field);
	for (i = 0; i < pdf_array_len(ctx, kids); i++)
		if (!field_is_invisible(ctx, pdf_array_get(ctx, kids, i), depth + 1))
			return 0;
	return 1;
}

/* A new signature field or its widget (with or without /Parent): a
 * document time stamp whose widgets show nothing is validation data at
 * every level; any other is form filling. */
int
pdf_diff_filter_new_signature_field(fz_context *ctx, diff_state *st, pdf_obj *obj)
{
	pdf_obj *v = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(V));
	if (!strcmp(pdf_to_name(ctx, pdf_dict_get(ctx, v, PDF_NAME(Type))), "DocTimeStamp") && field_is_invisible(ctx, obj, 0))
		return VERDICT_LTV;
	return pdf_diff_form_filling_allowed(st->rec) ? VERDICT_FORM : VERDICT_FORBIDDEN;
}

int
pdf_diff_new_signature_parent(fz_context *ctx, diff_state *st, int num, pdf_obj *obj)
{
	int top = st->new_rev.field_of[num];
	pdf_obj *field;
	int found = 0;

	if (!top || top == num || !pdf_diff_is_widget(ctx, obj) || pdf_dict_get(ctx, obj, PDF_NAME(Parent)) || pdf_dict_get(ctx, obj, PDF_NAME(FT)))
		return 0;
	if (pdf_rev_entry_in_use(pdf_rev_find_entry(st->doc, st->signed_from, top))
		|| pdf_rev_entry_in_use(pdf_rev_find_entry(st->doc, st->signed_from, num)))
		return 0;
	field = pdf_rev_load(ctx, st->doc, 0, top);
	fz_var(top);
	fz_var(found);
	fz_try(ctx)
		found = pdf_diff_is_signature_field(ctx, field);
	fz_always(ctx)
		pdf_drop_obj(ctx, field);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return found ? top : 0;
}

/* A new signature field given by its number. */
int
pdf_diff_filter_new_signature_num(fz_context *ctx, diff_state *st, int num)
{
	pdf_obj *field = pdf_rev_load(ctx, st->doc, 0, num);
	int verdict = VERDICT_FORBIDDEN;

	fz_try(ctx)
		verdict = pdf_diff_filter_new_signature_field(ctx, st, field);
	fz_always(ctx)
		pdf_drop_obj(ctx, field);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return verdict;
}
