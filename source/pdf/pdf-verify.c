/* Driver: opens the file, collects the signature fields, verifies each. */

#include "pdf-verify-imp.h"

#include "download-curl.h"
#include "gm_crypto.h"
#include "pdf-pubsec.h"

#include <string.h>

typedef struct
{
	pdf_signature_widget *items;
	int len;
	int cap;
	int unchecked; /* signature fields found beyond PDF_MAX_SIGNATURE_FIELDS */
	pdf_mark_bits *seen; /* fields by object number, each taken once */
} widget_list;

static void
widget_list_add(fz_context *ctx, widget_list *list, pdf_obj *field, pdf_obj *widget)
{
	if (list->len == PDF_MAX_SIGNATURE_FIELDS)
	{
		list->unchecked++;
		return;
	}
	if (list->len == list->cap)
	{
		int cap = list->cap ? list->cap * 2 : 8;
		list->items = fz_realloc_array(ctx, list->items, cap, pdf_signature_widget);
		list->cap = cap;
	}
	list->items[list->len].field = pdf_keep_obj(ctx, field);
	list->items[list->len].widget = pdf_keep_obj(ctx, widget);
	list->len++;
}

static void
widget_list_drop(fz_context *ctx, widget_list *list)
{
	int i;
	for (i = 0; i < list->len; i++)
	{
		pdf_drop_obj(ctx, list->items[i].field);
		pdf_drop_obj(ctx, list->items[i].widget);
	}
	fz_free(ctx, list->items);
	pdf_drop_mark_bits(ctx, list->seen);
}

static int
is_signature_field(fz_context *ctx, pdf_obj *node)
{
	return pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, node, PDF_NAME(FT)), PDF_NAME(Sig));
}

/* A node with /V is a signature field; its widget is itself or its first kid.
 * A node without /V descends into /Kids; a leaf without /V is an unsigned field.
 * A field named again (from /Fields or another /Kids) is not taken again,
 * which also ends cycles. Below PDF_MAX_FIELD_DEPTH levels the walk stops: a
 * signature field or a node with /Kids there counts as one field not checked. */
static void
collect_field(fz_context *ctx, pdf_obj *node, widget_list *list, int depth)
{
	pdf_obj *kids;
	int i, n;

	if (!pdf_is_dict(ctx, node) || pdf_mark_bits_set(ctx, list->seen, node))
		return;
	if (depth > PDF_MAX_FIELD_DEPTH)
	{
		if (is_signature_field(ctx, node) || pdf_dict_get(ctx, node, PDF_NAME(Kids)))
			list->unchecked++;
		return;
	}
	kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
	n = pdf_array_len(ctx, kids);
	if (pdf_dict_get(ctx, node, PDF_NAME(V)) || n == 0)
	{
		if (is_signature_field(ctx, node))
			widget_list_add(ctx, list, node, n > 0 ? pdf_array_get(ctx, kids, 0) : node);
		return;
	}
	for (i = 0; i < n; i++)
		collect_field(ctx, pdf_array_get(ctx, kids, i), list, depth + 1);
}

static void
pdf_collect_signature_widgets(fz_context *ctx, pdf_document *doc, widget_list *list)
{
	pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
	int i, n = pdf_array_len(ctx, fields);
	list->seen = pdf_new_mark_bits(ctx, doc);
	for (i = 0; i < n; i++)
		collect_field(ctx, pdf_array_get(ctx, fields, i), list, 0);
}

static int
same_contents(const pdf_signature_record *a, const pdf_signature_record *ref)
{
	return a && a->contents && a->contents_len == ref->contents_len
		&& memcmp(a->contents, ref->contents, (size_t)a->contents_len) == 0;
}

static int
matches_reference(const pdf_signature_record *rec, const pdf_signature_record *ref)
{
	return same_contents(rec, ref) || same_contents(rec->nested, ref);
}

/* Verifies every signature field, up to PDF_MAX_SIGNATURE_FIELDS, into
 * info->head, the number of the others into info->unchecked_fields; in find
 * mode (head set on entry) keeps only the record whose contents equal the
 * reference's. The revocation data the signatures share is decoded once,
 * each revision of the document is mapped once for all of them, and each
 * certificate chain is read once. */
static void
pdf_verify_signatures(fz_context *ctx, pdf_document *doc, pdf_info *info)
{
	const pdf_signature_record *ref = info->head;
	pdf_signature_record **tail = &info->head;
	widget_list list = { 0 };
	pdf_revocation_cache *cache = NULL;
	pdf_verify_run run = { 0 };
	int i;

	info->head = NULL;
	fz_var(tail);
	fz_var(cache);
	fz_var(run);
	fz_try(ctx)
	{
		cache = revocation_cache_new();
		pdf_collect_signature_widgets(ctx, doc, &list);
		run.digests = pdf_new_range_digests(ctx, doc, list.items, list.len);
		run.revisions = pdf_rev_new_cache(ctx, doc);
		run.chains = cert_stack_cache_new();
		if (!ref)
			info->unchecked_fields = list.unchecked;
		for (i = 0; i < list.len; i++)
		{
			pdf_signature_record *rec = pdf_new_signature_record(ctx);
			int skipped_before = download_budget_skipped();
			verifypdf_widget(ctx, doc, &list.items[i], &run, rec);
			if (ref && !matches_reference(rec, ref))
			{
				pdf_drop_signature_record(ctx, rec);
				continue;
			}
			pdf_signature_revocation_check(ctx, doc, rec, cache, run.chains);
			rec->online_skipped = download_budget_skipped() > skipped_before;
			*tail = rec;
			tail = &rec->next;
			if (ref)
				break;
		}
	}
	fz_always(ctx)
	{
		widget_list_drop(ctx, &list);
		revocation_cache_free(cache);
		pdf_drop_range_digests(ctx, run.digests);
		pdf_rev_drop_cache(ctx, run.revisions);
		cert_stack_cache_free(run.chains);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* The engine names the method "RC4", "AES" (AESV2 and AESV3 alike, told
 * apart by the key length) or "None". */
static int
crypt_method_code(const char *method)
{
	if (!strcmp(method, "RC4"))
		return 1;
	if (!strcmp(method, "AES"))
		return 2;
	return 0;
}

static void
copy_recipient_cert(fz_context *ctx, pdf_document *doc, pdf_info *info)
{
	unsigned char *der = NULL;
	int len = pdf_pubsec_copy_recipient(ctx, doc, &der);

	if (len > 0 && !pdf_copy_bytes(der, (size_t)len, &info->recipient_cert, &info->recipient_cert_len))
	{
		fz_free(ctx, der);
		fz_throw(ctx, FZ_ERROR_MEMORY, "cannot copy the recipient certificate");
	}
	fz_free(ctx, der);
}

/* A file that needs a user password is not verified: its strings would be
 * read undecrypted. */
static void
pdf_fill_encryption(fz_context *ctx, pdf_document *doc, pdf_info *info)
{
	pdf_crypt *crypt = doc->crypt;

	info->encrypt_kind = PDF_ENCRYPTED_NOT;
	if (!crypt)
		return;
	if (pdf_is_cert_encrypted(ctx, doc))
	{
		info->encrypt_kind = PDF_ENCRYPTED_CERTIFICATE;
		copy_recipient_cert(ctx, doc, info);
	}
	else if (pdf_pubsec_needs_password(ctx, doc))
		info->encrypt_kind = PDF_ENCRYPTED_PASSWORD;
	info->crypt_method = crypt_method_code(pdf_crypt_method(ctx, crypt));
	info->key_length = pdf_crypt_length(ctx, crypt);
	info->permissions = pdf_crypt_permissions(ctx, crypt);
	info->encrypt_metadata = pdf_crypt_encrypt_metadata(ctx, crypt);
	if (info->encrypt_kind == PDF_ENCRYPTED_PASSWORD)
		fz_throw(ctx, FZ_ERROR_GENERIC, "the document is protected by a password");
}

void
pdf_verify_file(fz_context *ctx, const char *path, pdf_info *info)
{
	pdf_document *doc = NULL;
	pdf_open_refusal refusal = PDF_OPEN_REFUSED_NOT;

	if (!ctx)
		return;
	if (!path || !info)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");

	gm_crypto_init();
	download_budget_start(download_document_budget_ms());
	fz_var(doc);
	fz_var(refusal);
	fz_try(ctx)
	{
		doc = pdf_open_recipient_document(ctx, path, &refusal);
		pdf_fill_encryption(ctx, doc, info);
		pdf_verify_signatures(ctx, doc, info);
	}
	fz_always(ctx)
	{
		download_budget_end();
		pdf_drop_document(ctx, doc);
	}
	fz_catch(ctx)
	{
		if (refusal != PDF_OPEN_REFUSED_NOT)
			info->encrypt_kind = PDF_ENCRYPTED_CERTIFICATE;
		fz_rethrow(ctx);
	}
}
