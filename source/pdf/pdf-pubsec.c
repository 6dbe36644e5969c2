/* Opening certificate-encrypted documents on the engine's public interface,
 * and the revocation check of their recipient certificate. */

#include "pdf-pubsec-imp.h"

#include "cert-revoke-check-ossl.h"
#include "download-curl.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>

#include <pthread.h>
#include <string.h>

/* The trailer key that stands for /Encrypt while the engine reads the copy
 * (same length, so no offset moves). The trailer is never changed after
 * that: a change would count as an unsaved revision of the document. */
#define HIDDEN_ENCRYPT "RdCrypt"

#define CRYPT_CERT_RING_SLOTS 10

static string_ring crypt_cert_revoked_ring = { { NULL }, CRYPT_CERT_RING_SLOTS, 0 };
static string_ring crypt_cert_good_ring = { { NULL }, CRYPT_CERT_RING_SLOTS, 0 };
/* The page renderer opens documents on its own thread. */
static pthread_mutex_t crypt_cert_rings_lock = PTHREAD_MUTEX_INITIALIZER;

/* The remembered verdict of a serial; -1 when it was not looked up yet. */
static int
ring_verdict(const char *serial)
{
	int verdict = -1;

	pthread_mutex_lock(&crypt_cert_rings_lock);
	if (string_ring_find(&crypt_cert_revoked_ring, serial))
		verdict = REVOCATION_REVOKED;
	else if (string_ring_find(&crypt_cert_good_ring, serial))
		verdict = REVOCATION_GOOD;
	pthread_mutex_unlock(&crypt_cert_rings_lock);
	return verdict;
}

static int
is_pdf_delimiter(unsigned char c)
{
	return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '
		|| c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']'
		|| c == '{' || c == '}' || c == '/' || c == '%';
}

/* A copy of the file in which every /Encrypt key reads /RdCrypt. */
typedef struct
{
	fz_buffer *buf;
	size_t *offsets;
	int count;
} hidden_copy;

static void
drop_hidden_copy(fz_context *ctx, hidden_copy *copy)
{
	fz_drop_buffer(ctx, copy->buf);
	fz_free(ctx, copy->offsets);
	memset(copy, 0, sizeof *copy);
}

static void
hide_encrypt_keys(fz_context *ctx, hidden_copy *copy)
{
	static const char key[] = "/Encrypt";
	const size_t key_len = sizeof key - 1;
	unsigned char *data;
	size_t len = fz_buffer_storage(ctx, copy->buf, &data);
	size_t i;
	int cap = 0;

	for (i = 0; i + key_len < len; i++)
	{
		if (data[i] != '/' || memcmp(data + i, key, key_len) || !is_pdf_delimiter(data[i + key_len]))
			continue;
		if (copy->count == cap)
		{
			cap = cap ? cap * 2 : 4;
			copy->offsets = fz_realloc_array(ctx, copy->offsets, cap, size_t);
		}
		copy->offsets[copy->count++] = i;
		memcpy(data + i + 1, HIDDEN_ENCRYPT, key_len - 1);
	}
}

static void
restore_encrypt_keys(fz_context *ctx, hidden_copy *copy)
{
	unsigned char *data;
	int i;

	fz_buffer_storage(ctx, copy->buf, &data);
	for (i = 0; i < copy->count; i++)
		memcpy(data + copy->offsets[i] + 1, "Encrypt", 7);
}

/* Opens the copy when the file has /Encrypt keys; NULL otherwise. */
static pdf_document *
open_hidden_copy(fz_context *ctx, const char *filename, hidden_copy *copy)
{
	fz_stream *stm = NULL;
	pdf_document *doc = NULL;

	fz_var(stm);
	fz_var(doc);
	copy->buf = fz_read_file(ctx, filename);
	hide_encrypt_keys(ctx, copy);
	if (copy->count == 0)
		return NULL;
	fz_try(ctx)
	{
		stm = fz_open_buffer(ctx, copy->buf);
		doc = pdf_open_document_with_stream(ctx, stm);
	}
	fz_always(ctx)
		fz_drop_stream(ctx, stm);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return doc;
}

/* The file opened as it stands, reading only its cross-reference data; NULL
 * when the engine refuses it. The engine refuses any security handler but
 * its own, so a file it opens is not certificate-encrypted, and only a file
 * it refuses is read whole to look for one. */
static pdf_document *
open_plain(fz_context *ctx, const char *filename)
{
	pdf_document *doc = NULL;

	fz_var(doc);
	fz_try(ctx)
		doc = pdf_open_document(ctx, filename);
	fz_catch(ctx)
		doc = NULL;
	return doc;
}

static int
is_pubsec_dict(fz_context *ctx, pdf_obj *enc)
{
	return pdf_is_dict(ctx, enc) && !strcmp(pdf_to_name(ctx, pdf_dict_get(ctx, enc, PDF_NAME(Filter))), "Adobe.PubSec");
}

/* The hidden encryption dictionary of the copy before it has a crypt record. */
static pdf_obj *
hidden_pubsec_dict(fz_context *ctx, pdf_document *doc)
{
	pdf_obj *enc = pdf_dict_gets(ctx, pdf_trailer(ctx, doc), HIDDEN_ENCRYPT);
	return is_pubsec_dict(ctx, enc) ? enc : NULL;
}

/* The same once the document has its crypt record: the engine no longer
 * knows the dictionary by its key and would decrypt its strings, so it is
 * read as it stands in the file. A new reference, or NULL. */
static pdf_obj *
load_pubsec_dict(fz_context *ctx, pdf_document *doc)
{
	pdf_obj *ref = pdf_dict_gets(ctx, pdf_trailer(ctx, doc), HIDDEN_ENCRYPT);
	pdf_obj *enc;

	if (!pdf_is_indirect(ctx, ref))
		return is_pubsec_dict(ctx, ref) ? pdf_keep_obj(ctx, ref) : NULL;
	enc = pdf_load_unencrypted_object(ctx, doc, pdf_to_num(ctx, ref));
	if (is_pubsec_dict(ctx, enc))
		return enc;
	pdf_drop_obj(ctx, enc);
	return NULL;
}

/* The serial number as upper-case hexadecimal pairs separated by ':'. */
static void
serial_text(const ASN1_INTEGER *serial, char *text, size_t size)
{
	const unsigned char *bytes = ASN1_STRING_get0_data(serial);
	int i, n = ASN1_STRING_length(serial);
	size_t pos = 0;

	text[0] = 0;
	for (i = 0; i < n && pos + 4 <= size; i++)
		pos += (size_t)snprintf(text + pos, size - pos, i ? ":%02X" : "%02X", bytes[i]);
}

/* Refuses a revoked recipient certificate, asking its OCSP responder once a run. */
static void
check_recipient_revocation(fz_context *ctx, const unsigned char *der, int len, pdf_open_refusal *refusal)
{
	const unsigned char *p = der;
	X509 *cert = d2i_X509(NULL, &p, len);
	pdf_revocation_data data;
	char serial[260];
	int verdict;

	if (!cert)
	{
		ERR_clear_error();
		*refusal = PDF_OPEN_REFUSED_ENCRYPTION;
		fz_throw(ctx, FZ_ERROR_GENERIC, "decrypt data fail");
	}
	serial_text(X509_get0_serialNumber(cert), serial, sizeof serial);
	verdict = ring_verdict(serial);
	if (verdict < 0)
	{
		/* Opening for display has no budget yet; verifying runs inside its own. */
		int own_budget = !download_budget_running();
		if (own_budget)
			download_budget_start(download_document_budget_ms());
		memset(&data, 0, sizeof data);
		verdict = cert_chain_online_revocation(cert, &data, 1, NULL);
		revocation_data_free(&data);
		if (own_budget)
			download_budget_end();
		pthread_mutex_lock(&crypt_cert_rings_lock);
		string_ring_add(verdict == REVOCATION_REVOKED ? &crypt_cert_revoked_ring : &crypt_cert_good_ring, serial);
		pthread_mutex_unlock(&crypt_cert_rings_lock);
	}
	X509_free(cert);
	ERR_clear_error();
	if (verdict == REVOCATION_REVOKED)
	{
		*refusal = PDF_OPEN_REFUSED_REVOKED;
		fz_throw(ctx, FZ_ERROR_GENERIC, "crypt cert revoked");
	}
}

static pdf_open_refusal
refusal_of(const char *message)
{
	return strcmp(message, "not found useful recipient") ? PDF_OPEN_REFUSED_ENCRYPTION : PDF_OPEN_REFUSED_NO_KEY;
}

/* Gives the opened copy the engine's crypt record with the recipient's file
 * key; objects read before that are dropped so that they are read again
 * decrypted. */
static void
open_for_recipient(fz_context *ctx, pdf_document *doc, pdf_obj *enc, pdf_open_refusal *refusal)
{
	pdf_obj *trailer = pdf_trailer(ctx, doc);
	pdf_obj *id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
	pdf_pubsec_crypt *crypt = NULL;

	fz_var(crypt);
	fz_try(ctx)
	{
		fz_try(ctx)
			crypt = pdf_new_pubsec_crypt(ctx, enc, id);
		fz_catch(ctx)
		{
			*refusal = refusal_of(fz_caught_message(ctx));
			fz_rethrow(ctx);
		}
		if (crypt->recipient_cert_der_len > 0)
			check_recipient_revocation(ctx, crypt->recipient_cert_der, crypt->recipient_cert_der_len, refusal);
		doc->crypt = pdf_pubsec_new_engine_crypt(ctx, crypt, id);
		pdf_clear_xref(ctx, doc);
	}
	fz_always(ctx)
		pdf_drop_pubsec_crypt(ctx, crypt);
	fz_catch(ctx)
	{
		if (*refusal == PDF_OPEN_REFUSED_NOT)
			*refusal = PDF_OPEN_REFUSED_ENCRYPTION;
		fz_rethrow(ctx);
	}
}

pdf_document *
pdf_open_recipient_document(fz_context *ctx, const char *filename, pdf_open_refusal *refusal)
{
	pdf_open_refusal ignored;
	hidden_copy copy = { 0 };
	pdf_document *doc = NULL;
	pdf_obj *enc = NULL;

	if (!refusal)
		refusal = &ignored;
	*refusal = PDF_OPEN_REFUSED_NOT;
	gm_crypto_init();
	doc = open_plain(ctx, filename);
	if (doc)
		return doc;
	fz_var(doc);
	fz_var(enc);
	fz_var(refusal);
	fz_try(ctx)
	{
		doc = open_hidden_copy(ctx, filename, &copy);
		if (doc)
			enc = hidden_pubsec_dict(ctx, doc);
		if (enc)
		{
			/* From here on the engine reads the file's own bytes. */
			restore_encrypt_keys(ctx, &copy);
			open_for_recipient(ctx, doc, enc, refusal);
		}
		else
		{
			int encrypted = copy.count > 0;
			pdf_drop_document(ctx, doc);
			doc = NULL;
			drop_hidden_copy(ctx, &copy);
			fz_try(ctx)
				doc = pdf_open_document(ctx, filename);
			fz_catch(ctx)
			{
				if (encrypted)
					*refusal = PDF_OPEN_REFUSED_ENCRYPTION;
				fz_rethrow(ctx);
			}
		}
	}
	fz_always(ctx)
		drop_hidden_copy(ctx, &copy);
	fz_catch(ctx)
	{
		pdf_drop_document(ctx, doc);
		fz_rethrow(ctx);
	}
	return doc;
}

/* The engine makes its crypt record only from a trailer's /Encrypt, so a
 * record beside a hidden key is ours whatever keys the file carries. */
int
pdf_is_cert_encrypted(fz_context *ctx, pdf_document *doc)
{
	pdf_obj *trailer;

	if (!doc || !doc->crypt)
		return 0;
	trailer = pdf_trailer(ctx, doc);
	return !pdf_dict_get(ctx, trailer, PDF_NAME(Encrypt)) && pdf_dict_gets(ctx, trailer, HIDDEN_ENCRYPT);
}

int
pdf_pubsec_needs_password(fz_context *ctx, pdf_document *doc)
{
	/* The engine's check would try the empty password and so overwrite the
	 * recipient's file key. */
	if (!doc || !doc->crypt || pdf_is_cert_encrypted(ctx, doc))
		return 0;
	return pdf_needs_password(ctx, doc);
}

/* The recipient list that opened the file: the dictionary's own for V 1
 * and 2, the default crypt filter's for V 4 and 5. */
static pdf_obj *
opening_recipients(fz_context *ctx, pdf_obj *enc)
{
	if (pdf_dict_get_int(ctx, enc, PDF_NAME(V)) < 4)
		return pdf_dict_gets(ctx, enc, "Recipients");
	return pdf_dict_getp(ctx, enc, "CF/DefaultCryptFilter/Recipients");
}

/* The DER certificate of the first recipient in the list that the user
 * holds a fitting key for (OPENSSL_free); its length, or 0. */
static int
find_recipient_cert(fz_context *ctx, pdf_obj *recipients, unsigned char **der)
{
	int i, n = pdf_array_len(ctx, recipients);
	int len = 0;

	for (i = 0; i < n && len <= 0; i++)
	{
		pdf_obj *entry = pdf_array_get(ctx, recipients, i);
		PKCS7 *p7 = pdf_is_string(ctx, entry)
			? gm_d2i_pkcs7((const unsigned char *)pdf_to_str_buf(ctx, entry), pdf_to_str_len(ctx, entry), NULL) : NULL;
		X509 *cert = NULL;
		EVP_PKEY *key = NULL;
		if (p7 && OBJ_obj2nid(p7->type) == NID_pkcs7_enveloped && p7->d.enveloped
			&& pdf_pubsec_find_recipient_key(p7, &cert, &key))
			len = i2d_X509(cert, der);
		X509_free(cert);
		EVP_PKEY_free(key);
		PKCS7_free(p7);
	}
	ERR_clear_error();
	return len;
}

int
pdf_pubsec_copy_recipient(fz_context *ctx, pdf_document *doc, unsigned char **buf)
{
	pdf_obj *enc = NULL;
	unsigned char *der = NULL;
	int len = 0;

	if (buf)
		*buf = NULL;
	if (!pdf_is_cert_encrypted(ctx, doc))
		return 0;
	fz_var(enc);
	fz_var(der);
	fz_var(len);
	fz_try(ctx)
	{
		/* The same lookup as at the open finds the same certificate. */
		enc = load_pubsec_dict(ctx, doc);
		len = find_recipient_cert(ctx, opening_recipients(ctx, enc), &der);
		if (len > 0 && buf)
		{
			*buf = fz_malloc(ctx, (size_t)len);
			memcpy(*buf, der, (size_t)len);
		}
	}
	fz_always(ctx)
	{
		OPENSSL_free(der);
		pdf_drop_obj(ctx, enc);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return len > 0 ? len : 0;
}

static void
crypt_filter_dict(fz_context *ctx, pdf_obj *enc, const pdf_pubsec_filter *filter, int encrypt_metadata)
{
	pdf_obj *const methods[] = { PDF_NAME(None), PDF_NAME(V2), PDF_NAME(AESV2), PDF_NAME(AESV3) };
	pdf_obj *cf = pdf_dict_put_dict(ctx, enc, PDF_NAME(CF), 1);
	pdf_obj *std = pdf_dict_put_dict(ctx, cf, PDF_NAME(StdCF), 3);

	pdf_dict_put(ctx, std, PDF_NAME(CFM), methods[filter->method]);
	pdf_dict_put_int(ctx, std, PDF_NAME(Length), filter->length);
	pdf_dict_put_bool(ctx, std, PDF_NAME(EncryptMetadata), encrypt_metadata);
}

static void
put_zero_string(fz_context *ctx, pdf_obj *dict, pdf_obj *key, size_t len)
{
	static const char zeros[48];
	pdf_dict_put_string(ctx, dict, key, zeros, len);
}

static pdf_obj *
filter_name(const pdf_pubsec_filter *filter)
{
	return filter->method == PDF_CRYPT_METHOD_NONE ? PDF_NAME(Identity) : PDF_NAME(StdCF);
}

/* The standard-handler dictionary that decrypts as the record does. The
 * engine knows one crypt filter besides Identity, so both filters that
 * encrypt must agree. */
static pdf_obj *
new_standard_dict(fz_context *ctx, pdf_pubsec_crypt *crypt)
{
	const pdf_pubsec_filter *used = crypt->strf.method != PDF_CRYPT_METHOD_NONE ? &crypt->strf : &crypt->stmf;
	int r = crypt->v == 5 ? 6 : crypt->v == 4 ? 4 : crypt->v == 2 ? 3 : 2;
	size_t ou_len = r == 6 ? 48 : 32;
	pdf_obj *enc;

	if (crypt->stmf.method != PDF_CRYPT_METHOD_NONE && crypt->strf.method != PDF_CRYPT_METHOD_NONE
		&& (crypt->stmf.method != crypt->strf.method || crypt->stmf.length != crypt->strf.length))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter DefaultCryptFilter or DefEmbeddedFile (%d 0 R)", pdf_to_num(ctx, crypt->cf));

	enc = pdf_new_dict(ctx, NULL, 16);
	fz_try(ctx)
	{
		pdf_dict_put(ctx, enc, PDF_NAME(Filter), PDF_NAME(Standard));
		pdf_dict_put_int(ctx, enc, PDF_NAME(V), crypt->v);
		pdf_dict_put_int(ctx, enc, PDF_NAME(R), r);
		pdf_dict_put_int(ctx, enc, PDF_NAME(Length), crypt->length);
		pdf_dict_put_int(ctx, enc, PDF_NAME(P), crypt->p);
		pdf_dict_put_bool(ctx, enc, PDF_NAME(EncryptMetadata), crypt->encrypt_metadata);
		put_zero_string(ctx, enc, PDF_NAME(O), ou_len);
		put_zero_string(ctx, enc, PDF_NAME(U), ou_len);
		if (r == 6)
		{
			put_zero_string(ctx, enc, PDF_NAME(OE), 32);
			put_zero_string(ctx, enc, PDF_NAME(UE), 32);
			put_zero_string(ctx, enc, PDF_NAME(Perms), 16);
		}
		if (crypt->v >= 4)
		{
			crypt_filter_dict(ctx, enc, used, crypt->encrypt_metadata);
			pdf_dict_put(ctx, enc, PDF_NAME(StmF), filter_name(&crypt->stmf));
			pdf_dict_put(ctx, enc, PDF_NAME(StrF), filter_name(&crypt->strf));
		}
	}
	fz_catch(ctx)
	{
		pdf_drop_obj(ctx, enc);
		fz_rethrow(ctx);
	}
	return enc;
}

pdf_crypt *
pdf_pubsec_new_engine_crypt(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *trailer_id)
{
	pdf_obj *enc = new_standard_dict(ctx, crypt);
	pdf_crypt *engine = NULL;

	fz_try(ctx)
	{
		engine = pdf_new_crypt(ctx, enc, trailer_id);
		memcpy(pdf_crypt_key(ctx, engine), crypt->key, (size_t)(crypt->length / 8));
	}
	fz_always(ctx)
		pdf_drop_obj(ctx, enc);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return engine;
}

static void
add_recipient_ids(fz_context *ctx, pdf_obj *dict, pdf_pubsec_recipient_id **ids, int *count, int *cap)
{
	pdf_obj *recipients = pdf_dict_gets(ctx, dict, "Recipients");
	int i, j, n = pdf_array_len(ctx, recipients);

	for (i = 0; i < n; i++)
	{
		pdf_obj *entry = pdf_array_get(ctx, recipients, i);
		PKCS7 *p7 = gm_d2i_pkcs7((const unsigned char *)pdf_to_str_buf(ctx, entry), pdf_to_str_len(ctx, entry), NULL);
		STACK_OF(PKCS7_RECIP_INFO) *infos;

		ERR_clear_error();
		if (!p7 || OBJ_obj2nid(p7->type) != NID_pkcs7_enveloped || !p7->d.enveloped)
		{
			PKCS7_free(p7);
			continue;
		}
		infos = p7->d.enveloped->recipientinfo;
		for (j = 0; j < sk_PKCS7_RECIP_INFO_num(infos); j++)
		{
			PKCS7_ISSUER_AND_SERIAL *ias = sk_PKCS7_RECIP_INFO_value(infos, j)->issuer_and_serial;
			pdf_pubsec_recipient_id id = { X509_NAME_dup(ias->issuer), ASN1_INTEGER_dup(ias->serial) };
			if (*count == *cap)
			{
				pdf_pubsec_recipient_id *more = realloc(*ids, sizeof **ids * (size_t)(*cap ? *cap * 2 : 4));
				if (!more)
				{
					X509_NAME_free(id.issuer);
					ASN1_INTEGER_free(id.serial);
					break;
				}
				*ids = more;
				*cap = *cap ? *cap * 2 : 4;
			}
			if (id.issuer && id.serial)
				(*ids)[(*count)++] = id;
		}
		PKCS7_free(p7);
	}
}

int
pdf_pubsec_load_recipient_ids(fz_context *ctx, const char *filename, pdf_pubsec_recipient_id **ids)
{
	hidden_copy copy = { 0 };
	pdf_document *doc = NULL;
	int count = 0, cap = 0;

	*ids = NULL;
	gm_crypto_init();
	doc = open_plain(ctx, filename);
	if (doc)
	{
		pdf_drop_document(ctx, doc);
		return 0;
	}
	fz_var(doc);
	fz_var(count);
	fz_try(ctx)
	{
		pdf_obj *enc, *cf;
		int i;

		doc = open_hidden_copy(ctx, filename, &copy);
		enc = doc ? hidden_pubsec_dict(ctx, doc) : NULL;
		if (enc)
		{
			add_recipient_ids(ctx, enc, ids, &count, &cap);
			cf = pdf_dict_get(ctx, enc, PDF_NAME(CF));
			for (i = 0; i < pdf_dict_len(ctx, cf); i++)
				add_recipient_ids(ctx, pdf_dict_get_val(ctx, cf, i), ids, &count, &cap);
		}
	}
	fz_always(ctx)
	{
		pdf_drop_document(ctx, doc);
		drop_hidden_copy(ctx, &copy);
	}
	fz_catch(ctx)
	{
		pdf_pubsec_drop_recipient_ids(*ids, count);
		*ids = NULL;
		fz_rethrow(ctx);
	}
	return count;
}

void
pdf_pubsec_drop_recipient_ids(pdf_pubsec_recipient_id *ids, int count)
{
	int i;

	for (i = 0; i < count; i++)
	{
		X509_NAME_free(ids[i].issuer);
		ASN1_INTEGER_free(ids[i].serial);
	}
	free(ids);
}
