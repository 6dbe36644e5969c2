/* The pass over one signature field. */

#include "pdf-verify-imp.h"
#include "pdf-changes.h"

#include "util-ossl.h"

#include <openssl/evp.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

/* Copies UTF-8 text into a buffer of size bytes, cut at a character boundary. */
static void
copy_utf8(char *dst, size_t size, const char *src)
{
	/* size must be at least 1. When src does not fit, the cut starts at size - 1 and steps back
	   over UTF-8 continuation bytes (10xxxxxx). For example, with size 4 and "aé€" (1 + 2 + 3
	   bytes), src[3] is the lead byte of €, so only "aé" is kept. */
	size_t len = strlen(src);
	if (len >= size)
	{
		len = size - 1;
		while (len > 0 && ((unsigned char)src[len] & 0xC0) == 0x80)
			len--;
	}
	memcpy(dst, src, len);
	dst[len] = 0;
}

/* A PDF text string of /V (UTF-16BE or PDFDocEncoding) as UTF-8. */
static void
copy_signature_text(fz_context *ctx, pdf_obj *v, const char *key, char *dst, size_t size)
{
	pdf_obj *s = pdf_dict_gets(ctx, v, key);
	char *utf8;
	/* A missing or non-string key returns early and leaves dst as it was. The converted string is
	   freed right after it is copied. */
	if (!pdf_is_string(ctx, s))
		return;
	utf8 = pdf_new_utf8_from_pdf_string(ctx, pdf_to_str_buf(ctx, s), pdf_to_str_len(ctx, s));
	copy_utf8(dst, size, utf8);
	fz_free(ctx, utf8);
}

/* 1 when the annotation is the widget: references by their object number,
 * without loading the annotation. */
static int
same_annotation(fz_context *ctx, pdf_obj *annot, pdf_obj *widget)
{
	/* Two indirect references are compared by object number alone, so nothing is loaded. Otherwise
	   both sides are resolved and compared as objects, which matches a widget dictionary stored
	   directly in /Annots. */
	if (pdf_is_indirect(ctx, annot) && pdf_is_indirect(ctx, widget))
		return pdf_to_num(ctx, annot) == pdf_to_num(ctx, widget);
	return pdf_resolve_indirect(ctx, annot) == pdf_resolve_indirect(ctx, widget);
}

/* Walks every page's /Annots in page order and returns the first page that holds the widget. The
   cost grows with pages times annotations, so this only runs when /P does not settle the page. */
static int
page_by_annots(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
	int i, k, n = pdf_count_pages(ctx, doc);
	for (i = 0; i < n; i++)
	{
		pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
		for (k = 0; k < pdf_array_len(ctx, annots); k++)
			if (same_annotation(ctx, pdf_array_get(ctx, annots, k), widget))
				return i;
	}
	return -1;
}

/* The widget's page by /P, else by the pages' /Annots; -1 when none. */
static int
find_page(fz_context *ctx, pdf_document *doc, pdf_obj *widget)
{
	pdf_obj *p = pdf_dict_get(ctx, widget, PDF_NAME(P));
	int page = -1;
	/* A broken page tree or a /P that is not a page only logs a warning and gives -1, so a bad
	   page reference never fails the whole field. */
	fz_try(ctx)
	{
		if (p)
			page = pdf_lookup_page_number(ctx, doc, p);
		/* pdf_lookup_page_number gives a negative number when /P is absent or not found in the
		   page tree; that case falls back to the scan. */
		if (page < 0)
			page = page_by_annots(ctx, doc, widget);
	}
	fz_catch(ctx)
	{
		fz_warn(ctx, "find_page: %s", fz_caught_message(ctx));
		page = -1;
	}
	return page;
}

static void
fill_field_facts(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w, pdf_signature_record *rec)
{
	fz_rect r = pdf_dict_get_rect(ctx, w->widget, PDF_NAME(Rect));
	const char *name = pdf_dict_get_text_string(ctx, w->field, PDF_NAME(T));

	rec->rect[0] = r.x0;
	rec->rect[1] = r.y0;
	rec->rect[2] = r.x1;
	rec->rect[3] = r.y1;
	/* A zero-size rectangle (x0 == x1 and y0 == y1) gets page -1 with no search at all. */
	rec->page = (r.x0 == r.x1 && r.y0 == r.y1) ? -1 : find_page(ctx, doc, w->widget);
	/* locked is 1 whenever /Lock is present, whatever it holds. */
	rec->locked = pdf_dict_get(ctx, w->field, PDF_NAME(Lock)) != NULL;
	copy_utf8(rec->field_name, sizeof rec->field_name, name);
}

/* The /Contents bytes of an indirect /V, read without decryption; 0 when none. */
static size_t
pdf_signature_widget_contents(fz_context *ctx, pdf_document *doc, pdf_obj *field, char **buf)
{
	/* A direct /V counts as no signature. Returning 0 here makes verify_contents mark the record
	   PDF_SIG_NOT_SIGNED. */
	if (!pdf_is_indirect(ctx, pdf_dict_get(ctx, field, PDF_NAME(V))))
		return 0;
	return pdf_signature_contents(ctx, doc, field, buf);
}

static void
copy_contents(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_signature_record *rec)
{
	char *buf = NULL;
	size_t len;

	/* fz_var keeps buf readable in fz_always after a throw. The temporary buffer is freed on both
	   paths, and the record keeps only its own copy. */
	fz_var(buf);
	fz_try(ctx)
	{
		len = pdf_signature_widget_contents(ctx, doc, field, &buf);
		/* Empty contents leave rec->contents NULL and contents_len 0, which verify_contents reads
		   as an unsigned field. */
		if (len > 0 && !pdf_copy_bytes(buf, len, &rec->contents, &rec->contents_len))
			fz_throw(ctx, FZ_ERROR_MEMORY, "copy of %zu bytes of /Contents failed", len);
	}
	fz_always(ctx)
		fz_free(ctx, buf);
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static void
vri_key(const unsigned char *data, size_t len, char key[41])
{
	/* The key is the SHA-1 of the bytes written as 40 uppercase hex digits plus a NUL. If the
	   digest fails, the key is left empty. */
	static const char hex[] = "0123456789ABCDEF";
	unsigned char sha1[20];
	int i;
	key[0] = 0;
	if (!ossl_digest_buffer(data, len, EVP_sha1(), sha1))
		return;
	for (i = 0; i < 20; i++)
	{
		key[2 * i] = hex[sha1[i] >> 4];
		key[2 * i + 1] = hex[sha1[i] & 15];
	}
	key[40] = 0;
}

pdf_obj *
lookup_vri_entry(fz_context *ctx, pdf_document *doc, const pdf_signature_record *rec)
{
	/* The whole /Contents, padding included, is hashed first. If that key is absent, only the DER
	   element at the start is hashed, because trailing padding changes the hash. For example, a
	   3000-byte element in an 8192-byte /Contents is looked up by the hash of those 3000 bytes. A
	   der_len of 0 skips the second try, and a missing /DSS/VRI returns NULL. */
	pdf_obj *vri = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/DSS/VRI");
	size_t der_len;
	pdf_obj *entry;
	char key[41];

	if (!vri)
		return NULL;
	vri_key(rec->contents, (size_t)rec->contents_len, key);
	entry = pdf_dict_gets(ctx, vri, key);
	der_len = der_element_length(rec->contents, (size_t)rec->contents_len);
	if (entry || der_len == 0)
		return entry;
	vri_key(rec->contents, der_len, key);
	return pdf_dict_gets(ctx, vri, key);
}

static void
copy_vri_timestamp(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec)
{
	/* When there is no VRI entry or no /TS stream, vri_ts stays NULL. */
	pdf_obj *ts = pdf_dict_gets(ctx, lookup_vri_entry(ctx, doc, rec), "TS");

	if (pdf_is_stream(ctx, ts))
		pdf_load_stream_bytes(ctx, ts, &rec->vri_ts, &rec->vri_ts_len);
}

static void
parse_contents(fz_context *ctx, pdf_obj *v, pdf_signature_record *rec)
{
	const char *filter = pdf_to_name(ctx, pdf_dict_get(ctx, v, PDF_NAME(Filter)));
	const char *sub_filter = pdf_to_name(ctx, pdf_dict_get(ctx, v, PDF_NAME(SubFilter)));

	/* /Filter GM.PKILite is matched case-insensitively. /SubFilter GM.0031 selects kind 7, and any
	   other subfilter selects kind 4. Every other filter, unknown ones included, goes to the
	   PKCS#7 parse. */
	if (fz_strcasecmp(filter, "GM.PKILite") == 0)
	{
		rec->kind = fz_strcasecmp(sub_filter, "GM.0031") == 0 ? PDF_SIG_KIND_GM_0031 : PDF_SIG_KIND_GM_SEAL;
		pdf_signature_fill_gm_seal(rec);
		return;
	}
	rec->kind = PDF_SIG_KIND_PKCS7;
	pdf_signature_parse_pkcs7(rec);
}

static void
copy_claims(fz_context *ctx, pdf_obj *v, pdf_signature_record *rec)
{
	pdf_obj *m = pdf_dict_get(ctx, v, PDF_NAME(M));
	if (pdf_is_string(ctx, m))
		rec->sign_time = pdf_date_to_time64(pdf_to_text_string(ctx, m), "%04d%02d%02d%02d%02d%02d");
	copy_signature_text(ctx, v, "Reason", rec->reason, sizeof rec->reason);
	copy_signature_text(ctx, v, "Location", rec->location, sizeof rec->location);
	copy_signature_text(ctx, v, "ContactInfo", rec->contact_info, sizeof rec->contact_info);
}

static void
copy_into_nested(const pdf_signature_record *rec, pdf_signature_record *nested)
{
	/* The nested record sits in the same field, so it takes the outer record's claims, position,
	   certification and coverage; its own contents, kind and check results are untouched. */
	nested->sign_time = rec->sign_time;
	memcpy(nested->reason, rec->reason, sizeof rec->reason);
	memcpy(nested->location, rec->location, sizeof rec->location);
	memcpy(nested->contact_info, rec->contact_info, sizeof rec->contact_info);
	nested->locked = rec->locked;
	nested->certified = rec->certified;
	nested->docmdp_p = rec->docmdp_p;
	memcpy(nested->rect, rec->rect, sizeof rec->rect);
	nested->page = rec->page;
	memcpy(nested->field_name, rec->field_name, sizeof rec->field_name);
	nested->coverage_ok = rec->coverage_ok;
}

/* Longest /ByteRange gap taken for a /Contents string. */
#define MAX_CONTENTS_GAP ((int64_t)64 << 20)

static size_t
read_file_bytes(fz_context *ctx, pdf_document *doc, int64_t offset, unsigned char *buf, size_t len)
{
	/* This moves the document's shared file position. fz_read may return fewer than len bytes near
	   the end of the file. */
	fz_seek(ctx, doc->file, offset, SEEK_SET);
	return fz_read(ctx, doc->file, buf, len);
}

/* 1 when the bytes just before end close a revision ("%%EOF" and line ends). */
static int
ends_revision(fz_context *ctx, pdf_document *doc, int64_t end)
{
	unsigned char tail[32];
	/* Reads up to 32 bytes ending at end and strips trailing spaces, tabs and line ends. The
	   tail[n - 1] test is needed because strchr would otherwise match a NUL as the string's
	   terminator. For example, "%%EOF\r\n" strips to "%%EOF" and passes. */
	size_t n = end < (int64_t)sizeof tail ? (size_t)end : sizeof tail;
	n = read_file_bytes(ctx, doc, end - (int64_t)n, tail, n);
	while (n > 0 && tail[n - 1] && strchr(" \t\r\n", tail[n - 1]))
		n--;
	return n >= 5 && memcmp(tail + n - 5, "%%EOF", 5) == 0;
}

/* 1 when the bytes from..to are the hex string of the /Contents: '<', its
 * 2 * len digits, '>', with white space allowed between the digits. */
static int
gap_is_contents(fz_context *ctx, pdf_document *doc, int64_t from, int64_t to, int len)
{
	unsigned char buf[4096];
	int64_t at, digits = 0;
	size_t i, n;

	/* The gap must hold at least the two brackets plus 2 * len digits; with len 8192 that means at
	   least 16386 bytes. Larger gaps are allowed only up to MAX_CONTENTS_GAP. The inside is read
	   in 4096-byte blocks, and any byte that is neither a hex digit nor white space rejects the
	   gap. The digit count must equal exactly 2 * len. */
	if (to - from < 2 * (int64_t)len + 2 || to - from > MAX_CONTENTS_GAP)
		return 0;
	if (read_file_bytes(ctx, doc, from, buf, 1) != 1 || buf[0] != '<'
		|| read_file_bytes(ctx, doc, to - 1, buf, 1) != 1 || buf[0] != '>')
		return 0;
	for (at = from + 1; at < to - 1; at += (int64_t)n)
	{
		n = read_file_bytes(ctx, doc, at, buf, (size_t)(to - 1 - at) < sizeof buf ? (size_t)(to - 1 - at) : sizeof buf);
		if (n == 0)
			return 0;
		for (i = 0; i < n; i++)
		{
			if (isxdigit(buf[i]))
				digits++;
			else if (!buf[i] || !strchr(" \t\r\n\f", buf[i]))
				return 0;
		}
	}
	return digits == 2 * (int64_t)len;
}

/* 1 when /ByteRange is [0 a b c] with the gap a..b exactly the /Contents
 * string and b + c the end of a revision of the file. */
static int
coverage_sound(fz_context *ctx, pdf_document *doc, pdf_obj *v, const pdf_signature_record *rec)
{
	pdf_obj *br = pdf_dict_get(ctx, v, PDF_NAME(ByteRange));
	int64_t r[4], end;
	int i;

	/* Each of the four entries must be a non-negative integer. Then the first range must start at
	   0, both ranges must be non-empty, the gap must lie strictly between them, and the end must
	   fit in the file. For example, [0 1000 17386 500] with len 8192 gives a 16386-byte gap and an
	   end at byte 17886, which must be preceded by "%%EOF". */
	if (pdf_array_len(ctx, br) != 4)
		return 0;
	for (i = 0; i < 4; i++)
	{
		pdf_obj *n = pdf_array_get(ctx, br, i);
		if (!pdf_is_int(ctx, n) || (r[i] = pdf_to_int64(ctx, n)) < 0)
			return 0;
	}
	end = r[2] + r[3];
	if (r[0] != 0 || r[1] <= 0 || r[2] <= r[1] || r[3] <= 0 || end > doc->file_size)
		return 0;
	return gap_is_contents(ctx, doc, r[1], r[2], rec->contents_len) && ends_revision(ctx, doc, end);
}

static void
check_certification(fz_context *ctx, pdf_document *doc, pdf_obj *v, pdf_signature_record *rec)
{
	pdf_obj *docmdp = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Perms/DocMDP");
	pdf_obj *refs = pdf_dict_get(ctx, v, PDF_NAME(Reference));
	pdf_obj *params;

	/* The record counts as certifying only when /Perms/DocMDP resolves to this very /V object. */
	if (!docmdp || pdf_resolve_indirect(ctx, docmdp) != pdf_resolve_indirect(ctx, v))
		return;
	rec->certified = 1;
	params = pdf_dict_get(ctx, pdf_array_get(ctx, refs, 0), PDF_NAME(TransformParams));
	/* P comes from the first /Reference entry's /TransformParams. When P is absent it falls back
	   to 2, the PDF default. */
	rec->docmdp_p = pdf_dict_get(ctx, params, PDF_NAME(P)) ? pdf_dict_get_int(ctx, params, PDF_NAME(P)) : 2;
}

static int
check_signature(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec)
{
	/* A PKCS#7 over a SHA-1 digest that it carries itself is not taken. */
	if (!strcmp(pdf_to_name(ctx, pdf_dict_getp(ctx, field, "V/SubFilter")), "adbe.pkcs7.sha1"))
	{
		pdf_signature_set_unverified(rec, SEAL_REASON_SHA1_SUBFILTER);
		return PDF_SIG_UNKNOWN;
	}
	if (rec->kind == PDF_SIG_KIND_GM_SEAL || rec->kind == PDF_SIG_KIND_GM_0031)
		return gm_seal_check_signature(ctx, doc, field, digests, rec);
	return pkcs7_verify_detached(ctx, doc, field, digests, rec);
}

/* The check's verdict, unless the seal items already failed and the check passed. */
static int
check_record(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec)
{
	int status = check_signature(ctx, doc, field, digests, rec);
	/* A passing check does not clear a PDF_SIG_SEAL_CHECK_FAILED already set on the record. Any
	   failing verdict replaces it. */
	if (status == PDF_SIG_OK && rec->status == PDF_SIG_SEAL_CHECK_FAILED)
		return PDF_SIG_SEAL_CHECK_FAILED;
	return status;
}

static void
check_signatures(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec)
{
	int status = check_record(ctx, doc, field, digests, rec);
	pdf_signature_record *nested = rec->nested;
	/* The nested record is checked only when the outer one passes, and its verdict then becomes
	   the outer status. On PDF_SIG_SEAL_CHECK_FAILED the nested reason is copied up so the outer
	   record carries it. When the outer check fails, the nested status stays as it was. */
	if (status == PDF_SIG_OK && nested)
	{
		nested->status = check_record(ctx, doc, field, digests, nested);
		status = nested->status;
		if (status == PDF_SIG_SEAL_CHECK_FAILED)
			pdf_signature_set_reason(rec, (seal_reason)nested->reason_code);
	}
	rec->status = status;
}

static void
verify_contents(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w, const pdf_verify_run *run,
	pdf_signature_record *rec)
{
	pdf_obj *v = pdf_dict_get(ctx, w->field, PDF_NAME(V));

	/* Empty contents stop here, before any parse. The VRI lookup needs the copied contents.
	   Claims, certification and coverage must come before copy_into_nested, because it copies
	   their results. */
	copy_contents(ctx, doc, w->field, rec);
	if (rec->contents_len == 0)
	{
		rec->status = PDF_SIG_NOT_SIGNED;
		return;
	}
	copy_vri_timestamp(ctx, doc, rec);
	parse_contents(ctx, v, rec);
	copy_claims(ctx, v, rec);
	check_certification(ctx, doc, v, rec);
	rec->coverage_ok = coverage_sound(ctx, doc, v, rec);
	if (rec->nested)
		copy_into_nested(rec, rec->nested);
	check_signatures(ctx, doc, w->field, run->digests, rec);
	pdf_signature_check_certs(rec, run->chains);
	pdf_signature_check_modifications(ctx, doc, run->revisions, w->field, rec);
}

void
verifypdf_widget(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w, const pdf_verify_run *run,
	pdf_signature_record *rec)
{
	/* Starting at PDF_SIG_UNKNOWN means a throw at any step keeps that status. The warning names
	   the field, which is still empty if reading /T itself failed. A record still unknown
	   afterwards gets pdf_signature_set_unverified again, with the nested record's reason when it
	   has one, otherwise SEAL_REASON_NOT_CHECKED. */
	rec->kind = PDF_SIG_KIND_NONE;
	rec->status = PDF_SIG_UNKNOWN;
	fz_try(ctx)
	{
		fill_field_facts(ctx, doc, w, rec);
		verify_contents(ctx, doc, w, run, rec);
	}
	fz_catch(ctx)
	{
		pdf_signature_set_unverified(rec, SEAL_REASON_UNREADABLE);
		fz_warn(ctx, "verifypdf_widget: %s: %s", rec->field_name, fz_caught_message(ctx));
	}
	if (rec->status == PDF_SIG_UNKNOWN)
		pdf_signature_set_unverified(rec, rec->nested && rec->nested->reason_code != SEAL_REASON_NONE
			? (seal_reason)rec->nested->reason_code : SEAL_REASON_NOT_CHECKED);
}
