/* Driver: opens the file, collects the signature fields, verifies each. */

#include "pdf-verify-imp.h"

#include "download-curl.h"
#include "gm_crypto.h"
#include "pdf-pubsec.h"

#include <pthread.h>
#include <stdatomic.h>
#include <string.h>
#include <unistd.h>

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

/* The fields of one verification, taken by the threads checking them: the
 * file's bytes (when the document was opened from them), the records by
 * field, and the next field to take. */
typedef struct
{
	fz_buffer *bytes;
	int count;
	atomic_int next;
	pdf_signature_record **recs;
	const pdf_range_digests *gaps; /* the caller's, whose gap starts the helpers take */
	download_budget_deadline deadline;
} field_share;

/* A field verified into a new record, its skipped downloads noted. Raises
 * when there is no memory for the record. */
static pdf_signature_record *
verify_field(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w, const pdf_verify_run *run)
{
	pdf_signature_record *rec = pdf_new_signature_record(ctx);
	int skipped_before = download_budget_skipped();

	verifypdf_widget(ctx, doc, w, run, rec);
	rec->online_skipped = download_budget_skipped() > skipped_before;
	return rec;
}

/* Verifies the fields the share still has, one at a time, through the
 * thread's own run; a field left without a record (no memory) is verified
 * again by the caller. The number of records made. The last field is taken
 * first: fields are mostly listed as they were signed, so each thread's
 * reference count, which starts at the current revision, moves to ever
 * older ones rather than to the oldest and back. */
static int
take_fields(fz_context *ctx, pdf_document *doc, const widget_list *list, const pdf_verify_run *run,
	field_share *share)
{
	int made = 0, taken, i;

	fz_var(made);
	fz_try(ctx)
		while ((taken = atomic_fetch_add(&share->next, 1)) < share->count)
		{
			i = share->count - 1 - taken;
			share->recs[i] = verify_field(ctx, doc, &list->items[i], run);
			made++;
		}
	fz_catch(ctx)
		fz_warn(ctx, "take_fields: %s", fz_caught_message(ctx));
	return made;
}

/* A document's shared state for its signatures' checks, the gap starts of
 * the running digests taken from gaps when given. */
static void
run_init(fz_context *ctx, pdf_document *doc, const widget_list *list, const pdf_range_digests *gaps,
	pdf_verify_run *run)
{
	run->digests = gaps ? pdf_new_range_digests_like(ctx, gaps) : pdf_new_range_digests(ctx, doc, list->items, list->len);
	run->revisions = pdf_rev_new_cache(ctx, doc);
	run->chains = cert_stack_cache_new();
}

static void
run_drop(fz_context *ctx, pdf_verify_run *run)
{
	pdf_drop_range_digests(ctx, run->digests);
	pdf_rev_drop_cache(ctx, run->revisions);
	cert_stack_cache_free(run->chains);
}

/* Threads besides the caller that check a document's signatures at once,
 * the fields each must have at least, and the engine store of each. */
#define VERIFY_HELPERS_MAX 3
#define FIELDS_PER_THREAD 8
#define VERIFY_HELPER_STORE ((size_t)16 << 20)

static atomic_int fields_helped;

int
pdf_verify_fields_helped(void)
{
	return atomic_load(&fields_helped);
}

typedef struct
{
	field_share *share;
	fz_context *ctx; /* of its own, sharing nothing with another's */
	pthread_t thread;
	int started;
} verify_helper;

/* A helper opens its own document over the shared bytes, finds the same
 * fields and takes them as the caller does, within the caller's online
 * budget. Its context is its own, without locks: it shares no engine
 * object with another thread (its buffer only reads the caller's bytes, which
 * outlive it), so the helpers never wait for each other or for the other
 * engine threads of the program. */
static void *
run_helper(void *arg)
{
	verify_helper *h = arg;
	fz_context *ctx = h->ctx;
	fz_buffer *bytes = NULL;
	fz_stream *stm = NULL;
	pdf_document *doc = NULL;
	widget_list list = { 0 };
	pdf_verify_run run = { 0 };
	unsigned char *data;
	size_t len;

	download_budget_join(h->share->deadline);
	fz_var(bytes);
	fz_var(stm);
	fz_var(doc);
	fz_var(run);
	fz_try(ctx)
	{
		len = fz_buffer_storage(ctx, h->share->bytes, &data);
		bytes = fz_new_buffer_from_shared_data(ctx, data, len);
		stm = fz_open_buffer(ctx, bytes);
		doc = pdf_open_document_with_stream(ctx, stm);
		pdf_collect_signature_widgets(ctx, doc, &list);
		if (list.len == h->share->count)
		{
			run_init(ctx, doc, &list, h->share->gaps, &run);
			atomic_fetch_add(&fields_helped, take_fields(ctx, doc, &list, &run, h->share));
		}
	}
	fz_always(ctx)
	{
		run_drop(ctx, &run);
		widget_list_drop(ctx, &list);
		pdf_drop_document(ctx, doc);
		fz_drop_stream(ctx, stm);
		fz_drop_buffer(ctx, bytes);
	}
	fz_catch(ctx)
		fz_warn(ctx, "run_helper: %s", fz_caught_message(ctx));
	download_budget_end();
	return NULL;
}

/* Helpers for the fields, as many as they are worth and the machine has
 * processors for; none for a context without locks, whose caller keeps
 * the engine on one thread. */
static int
helpers_wanted(fz_context *ctx, int fields)
{
	long cpus = sysconf(_SC_NPROCESSORS_ONLN);
	int n = fields / FIELDS_PER_THREAD - 1;
	fz_context *probe;

	if (cpus > 0 && n > cpus - 1)
		n = (int)cpus - 1;
	if (n <= 0)
		return 0;
	/* The engine clones only a context with locks. */
	probe = fz_clone_context(ctx);
	if (!probe)
		return 0;
	fz_drop_context(probe);
	return n > VERIFY_HELPERS_MAX ? VERIFY_HELPERS_MAX : n;
}

/* A context for a helper: the caller's allocator and messages, no locks. */
static fz_context *
new_helper_context(fz_context *ctx)
{
	fz_context *helper = fz_new_context(&ctx->alloc, NULL, VERIFY_HELPER_STORE);

	if (helper)
	{
		fz_set_warning_callback(helper, ctx->warn.print, ctx->warn.print_user);
		fz_set_error_callback(helper, ctx->error.print, ctx->error.print_user);
	}
	return helper;
}

/* Starts the helpers that the fields are worth, as far as contexts and
 * threads can be had; the number started. */
static int
start_helpers(fz_context *ctx, field_share *share, verify_helper *helpers)
{
	int n = share->bytes ? helpers_wanted(ctx, share->count) : 0, started = 0, i;

	for (i = 0; i < n; i++)
	{
		verify_helper *h = &helpers[started];
		h->share = share;
		h->ctx = new_helper_context(ctx);
		if (!h->ctx)
			break;
		if (pthread_create(&h->thread, NULL, run_helper, h) != 0)
		{
			fz_drop_context(h->ctx);
			h->ctx = NULL;
			break;
		}
		h->started = 1;
		started++;
	}
	return started;
}

static void
join_helpers(verify_helper *helpers, int n)
{
	int i;

	for (i = 0; i < n; i++)
		if (helpers[i].started)
		{
			pthread_join(helpers[i].thread, NULL);
			fz_drop_context(helpers[i].ctx);
			helpers[i].started = 0;
		}
}

/* Verifies every signature field, up to PDF_MAX_SIGNATURE_FIELDS, into
 * info->head, the number of the others into info->unchecked_fields; in find
 * mode (head set on entry) keeps only the record whose contents equal the
 * reference's. The revocation data the signatures share is decoded once,
 * each revision of the document is mapped once for all of them, and each
 * certificate chain is read once. With many fields and the document opened
 * from bytes, helper threads check fields at the same time, each with its
 * own context, document, running digests, maps and chains; the revocation
 * checks and the list follow in the fields' order on the calling thread. */
static void
pdf_verify_signatures(fz_context *ctx, pdf_document *doc, fz_buffer *bytes, pdf_info *info)
{
	const pdf_signature_record *ref = info->head;
	pdf_signature_record **tail = &info->head;
	widget_list list = { 0 };
	pdf_revocation_cache *cache = NULL;
	pdf_verify_run run = { 0 };
	field_share share = { 0 };
	verify_helper helpers[VERIFY_HELPERS_MAX] = { { 0 } };
	int helper_count = 0, i;

	info->head = NULL;
	share.bytes = bytes;
	share.deadline = download_budget_share();
	fz_var(tail);
	fz_var(cache);
	fz_var(run);
	fz_var(share);
	fz_var(helper_count);
	fz_var(i);
	fz_try(ctx)
	{
		cache = revocation_cache_new();
		pdf_collect_signature_widgets(ctx, doc, &list);
		share.count = list.len;
		share.recs = fz_calloc(ctx, list.len > 0 ? list.len : 1, sizeof *share.recs);
		run_init(ctx, doc, &list, NULL, &run);
		share.gaps = run.digests;
		if (!ref)
		{
			info->unchecked_fields = list.unchecked;
			helper_count = start_helpers(ctx, &share, helpers);
		}
		if (helper_count > 0)
			take_fields(ctx, doc, &list, &run, &share);
		join_helpers(helpers, helper_count);
		for (i = 0; i < list.len; i++)
		{
			pdf_signature_record *rec = share.recs[i];
			int skipped_before;
			share.recs[i] = NULL;
			if (!rec)
				rec = verify_field(ctx, doc, &list.items[i], &run);
			if (ref && !matches_reference(rec, ref))
			{
				pdf_drop_signature_record(ctx, rec);
				continue;
			}
			skipped_before = download_budget_skipped();
			pdf_signature_revocation_check(ctx, doc, rec, cache, run.chains);
			rec->online_skipped |= download_budget_skipped() > skipped_before;
			*tail = rec;
			tail = &rec->next;
			if (ref)
				break;
		}
	}
	fz_always(ctx)
	{
		join_helpers(helpers, helper_count);
		for (i = 0; i < share.count && share.recs; i++)
			pdf_drop_signature_record(ctx, share.recs[i]);
		fz_free(ctx, share.recs);
		widget_list_drop(ctx, &list);
		revocation_cache_free(cache);
		run_drop(ctx, &run);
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

/* Largest file read into memory for its signatures to be checked by several
 * threads; a larger one is read from the file by the calling thread alone. */
#define VERIFY_BYTES_MAX ((int64_t)64 << 20)

/* The file's bytes when it is no larger than VERIFY_BYTES_MAX; NULL when it
 * is larger or cannot be read (its opening then tells why). */
static fz_buffer *
read_small_file(fz_context *ctx, const char *path)
{
	fz_stream *stm = NULL;
	fz_buffer *bytes = NULL;
	int64_t size;

	fz_var(stm);
	fz_var(bytes);
	fz_try(ctx)
	{
		stm = fz_open_file(ctx, path);
		fz_seek(ctx, stm, 0, SEEK_END);
		size = fz_tell(ctx, stm);
		fz_seek(ctx, stm, 0, SEEK_SET);
		if (size > 0 && size <= VERIFY_BYTES_MAX)
			bytes = fz_read_all(ctx, stm, (size_t)size);
	}
	fz_always(ctx)
		fz_drop_stream(ctx, stm);
	fz_catch(ctx)
	{
		fz_drop_buffer(ctx, bytes);
		bytes = NULL;
	}
	return bytes;
}

/* The document opened from its bytes, as the engine opens a file; NULL when
 * it does not open so (a certificate-encrypted one does not). */
static pdf_document *
open_from_bytes(fz_context *ctx, fz_buffer *bytes)
{
	fz_stream *stm = NULL;
	pdf_document *doc = NULL;

	fz_var(stm);
	fz_var(doc);
	fz_try(ctx)
	{
		stm = fz_open_buffer(ctx, bytes);
		doc = pdf_open_document_with_stream(ctx, stm);
	}
	fz_always(ctx)
		fz_drop_stream(ctx, stm);
	fz_catch(ctx)
		doc = NULL;
	return doc;
}

void
pdf_verify_file(fz_context *ctx, const char *path, pdf_info *info)
{
	pdf_document *doc = NULL;
	fz_buffer *bytes = NULL;
	pdf_open_refusal refusal = PDF_OPEN_REFUSED_NOT;

	if (!ctx)
		return;
	if (!path || !info)
		fz_throw(ctx, FZ_ERROR_GENERIC, "verify pdf, param invalid");

	gm_crypto_init();
	download_budget_start(download_document_budget_ms());
	fz_var(doc);
	fz_var(bytes);
	fz_var(refusal);
	fz_try(ctx)
	{
		bytes = read_small_file(ctx, path);
		doc = bytes ? open_from_bytes(ctx, bytes) : NULL;
		if (!doc)
		{
			fz_drop_buffer(ctx, bytes);
			bytes = NULL;
			doc = pdf_open_recipient_document(ctx, path, &refusal);
		}
		pdf_fill_encryption(ctx, doc, info);
		pdf_verify_signatures(ctx, doc, bytes, info);
	}
	fz_always(ctx)
	{
		download_budget_end();
		pdf_drop_document(ctx, doc);
		fz_drop_buffer(ctx, bytes);
	}
	fz_catch(ctx)
	{
		if (refusal != PDF_OPEN_REFUSED_NOT)
			info->encrypt_kind = PDF_ENCRYPTED_CERTIFICATE;
		fz_rethrow(ctx);
	}
}
