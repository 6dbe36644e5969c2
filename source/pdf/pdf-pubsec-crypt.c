/* Crypt record of the public-key security handler: filters, recipient
 * entries and the file key (ISO 32000-1, 7.6.4.3). */

#include "pdf-pubsec-imp.h"

#include "gm_crypto.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <string.h>

/* A recipient entry decrypts to a 20-byte seed and the permission word. */
#define PUBSEC_SEED_LEN 20
#define PUBSEC_PLAINTEXT_LEN 24

/* The key lookup and its opaque pointer are process-wide state shared by every open. Register the
   lookup before a document is parsed, or each recipient entry finds no key and the open fails with
   "not found useful recipient". */
static pdf_pubsec_key_lookup_fn *key_lookup_fn;
static void *key_lookup_opaque;

void
pdf_pubsec_set_key_lookup(pdf_pubsec_key_lookup_fn *fn, void *opaque)
{
	key_lookup_fn = fn;
	key_lookup_opaque = opaque;
}

/* Both out-parameters are cleared before the lookup runs. A caller can therefore free *cert and
   *key even when the result is 0 or the lookup fills only one of them. */
int
pdf_pubsec_lookup_key(const X509_NAME *issuer, const ASN1_INTEGER *serial, X509 **cert, EVP_PKEY **key)
{
	*cert = NULL;
	*key = NULL;
	if (!key_lookup_fn)
		return 0;
	return key_lookup_fn(key_lookup_opaque, issuer, serial, cert, key);
}

static int
cf_num(fz_context *ctx, pdf_pubsec_crypt *crypt)
{
	return pdf_to_num(ctx, crypt->cf);
}

void
pdf_parse_crypt_filter(fz_context *ctx, pdf_pubsec_filter *cf, pdf_pubsec_crypt *crypt, pdf_obj *name)
{
	/* Identity is the one name accepted without a matching dictionary under /CF. StdCF and
	   DefaultCryptFilter must have one, or the function throws. */
	int is_identity = pdf_name_eq(ctx, name, PDF_NAME(Identity));
	pdf_obj *dict, *obj;

	if (!is_identity && !pdf_name_eq(ctx, name, PDF_NAME(StdCF)) && strcmp(pdf_to_name(ctx, name), "DefaultCryptFilter"))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter not Identity or StdCF or DefaultCryptFilter or DefEmbeddedFile (%d 0 R)", cf_num(ctx, crypt));

	/* The filter starts from the file-wide key length and no method. A /CF entry can override
	   both, and without /CF any non-Identity name falls back to RC4. */
	cf->method = PDF_CRYPT_METHOD_NONE;
	cf->length = crypt->length;
	if (!crypt->cf)
	{
		cf->method = is_identity ? PDF_CRYPT_METHOD_NONE : PDF_CRYPT_METHOD_RC4;
		return;
	}

	dict = pdf_dict_get(ctx, crypt->cf, name);
	if (pdf_is_dict(ctx, dict))
	{
		obj = pdf_dict_get(ctx, dict, PDF_NAME(CFM));
		if (pdf_name_eq(ctx, obj, PDF_NAME(None)))
			cf->method = PDF_CRYPT_METHOD_NONE;
		else if (pdf_name_eq(ctx, obj, PDF_NAME(V2)))
			cf->method = PDF_CRYPT_METHOD_RC4;
		else if (pdf_name_eq(ctx, obj, PDF_NAME(AESV2)))
			cf->method = PDF_CRYPT_METHOD_AESV2;
		else if (pdf_name_eq(ctx, obj, PDF_NAME(AESV3)))
			cf->method = PDF_CRYPT_METHOD_AESV3;
		else
			fz_warn(ctx, "unknown encryption method: %s", pdf_to_name(ctx, obj));
		/* An integer /Length replaces the inherited value. An /EncryptMetadata flag here overrides
		   the one read from the encryption dictionary, and pdf_pubsec_compute_key later uses that
		   flag. */
		obj = pdf_dict_get(ctx, dict, PDF_NAME(Length));
		if (pdf_is_int(ctx, obj))
			cf->length = pdf_to_int(ctx, obj);
		obj = pdf_dict_get(ctx, dict, PDF_NAME(EncryptMetadata));
		if (pdf_is_bool(ctx, obj))
			crypt->encrypt_metadata = pdf_to_bool(ctx, obj);
	}
	else if (!is_identity)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot parse crypt filter (%d 0 R)", cf_num(ctx, crypt));

	/* Lengths under 40 are taken as bytes, so a /Length of 16 becomes 128 bits. The checks below
	   then require whole bytes: 40 to 128 bits for revisions up to 4, and exactly 256 bits from
	   revision 5. */
	if (cf->length < 40)
		cf->length *= 8;
	if (cf->length % 8 != 0
		|| (crypt->r <= 4 && (cf->length < 40 || cf->length > 128))
		|| (crypt->r >= 5 && cf->length != 256))
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid key length: %d", cf->length);
}

void
pdf_pubsec_compute_key(fz_context *ctx, pdf_pubsec_crypt *crypt, const unsigned char seed[20])
{
	/* When metadata is not encrypted, these four bytes are hashed after the recipient list. */
	static const unsigned char metadata_pad[4] = { 0xff, 0xff, 0xff, 0xff };
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int digest_len = 0;
	/* The digest follows the string filter's length: SHA-256 for 256-bit keys, SHA-1 otherwise. */
	const EVP_MD *md = crypt->strf.length == 256 ? EVP_sha256() : EVP_sha1();
	EVP_MD_CTX *mdctx = EVP_MD_CTX_new();
	int i, n;

	fz_try(ctx)
	{
		if (!mdctx || !EVP_DigestInit_ex(mdctx, md, NULL))
			fz_throw(ctx, FZ_ERROR_GENERIC, "EVP_DigestInit_ex fail");
		if (!EVP_DigestUpdate(mdctx, seed, PUBSEC_SEED_LEN))
			fz_throw(ctx, FZ_ERROR_GENERIC, "EVP_DigestUpdate envelopedData fail");
		/* Every entry of the kept /Recipients array is hashed in order, not only the entry that
		   opened. An empty or non-string entry anywhere fails the whole key. */
		n = pdf_array_len(ctx, crypt->recipients);
		for (i = 0; i < n; i++)
		{
			pdf_obj *entry = pdf_array_get(ctx, crypt->recipients, i);
			if (!pdf_is_string(ctx, entry) || pdf_to_str_len(ctx, entry) == 0)
				fz_throw(ctx, FZ_ERROR_GENERIC, "parse recipient fail");
			if (!EVP_DigestUpdate(mdctx, pdf_to_str_buf(ctx, entry), pdf_to_str_len(ctx, entry)))
				fz_throw(ctx, FZ_ERROR_GENERIC, "EVP_DigestUpdate fail");
		}
		if (crypt->encrypt_metadata != 1 && !EVP_DigestUpdate(mdctx, metadata_pad, sizeof metadata_pad))
			fz_throw(ctx, FZ_ERROR_GENERIC, "EVP_DigestUpdate metadataPad fail");
		if (!EVP_DigestFinal_ex(mdctx, digest, &digest_len))
			fz_throw(ctx, FZ_ERROR_GENERIC, "EVP_DigestFinal_ex fail");
		/* The key is a prefix of the digest: SHA-1 gives at most 160 bits. */
		if (crypt->length >= 264 || crypt->length / 8 > (int)digest_len)
			fz_throw(ctx, FZ_ERROR_GENERIC, "crypt->length error");
		/* The key is the first length/8 bytes of the digest, and the rest of the buffer stays
		   zero. For example, a 128-bit key takes 16 of SHA-1's 20 bytes, and a 256-bit key takes
		   all 32 bytes of SHA-256. */
		memset(crypt->key, 0, sizeof crypt->key);
		memcpy(crypt->key, digest, (size_t)(crypt->length / 8));
	}
	fz_always(ctx)
	{
		EVP_MD_CTX_free(mdctx);
		/* The digest and the OpenSSL error queue are cleared on success and on failure alike. */
		OPENSSL_cleanse(digest, sizeof digest);
		ERR_clear_error();
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

int
pdf_pubsec_find_recipient_key(PKCS7 *p7, X509 **cert, EVP_PKEY **key)
{
	STACK_OF(PKCS7_RECIP_INFO) *infos = p7->d.enveloped->recipientinfo;
	int i;

	for (i = 0; i < sk_PKCS7_RECIP_INFO_num(infos); i++)
	{
		PKCS7_ISSUER_AND_SERIAL *ias = sk_PKCS7_RECIP_INFO_value(infos, i)->issuer_and_serial;
		/* A recipient with no registered key is skipped. One whose returned certificate and
		   private key do not match has both references freed before the next recipient is tried.
		   Only a matched pair is handed to the caller. */
		if (!pdf_pubsec_lookup_key(ias->issuer, ias->serial, cert, key))
			continue;
		if (*cert && *key && X509_check_private_key(*cert, *key) == 1)
			return 1;
		ERR_clear_error();
		X509_free(*cert);
		EVP_PKEY_free(*key);
		*cert = NULL;
		*key = NULL;
	}
	return 0;
}

static PKCS7 *
read_enveloped_entry(fz_context *ctx, pdf_obj *entry)
{
	PKCS7 *p7;

	if (!pdf_is_string(ctx, entry) || pdf_to_str_len(ctx, entry) == 0)
		fz_throw(ctx, FZ_ERROR_GENERIC, "parse recipient fail");
	/* Bytes that do not parse give NULL, so the caller skips the entry. A parsed structure is kept
	   only when it is enveloped data with its enveloped part present. */
	p7 = gm_d2i_pkcs7((const unsigned char *)pdf_to_str_buf(ctx, entry), pdf_to_str_len(ctx, entry), NULL);
	ERR_clear_error();
	/* GM enveloped data arrives re-typed as enveloped data. */
	if (p7 && (OBJ_obj2nid(p7->type) != NID_pkcs7_enveloped || !p7->d.enveloped))
	{
		PKCS7_free(p7);
		return NULL;
	}
	return p7;
}

/* Decrypts the entry with the key into the seed and the permission word,
 * stored low-order byte first. */
static void
open_entry(fz_context *ctx, pdf_pubsec_crypt *crypt, PKCS7 *p7, X509 *cert, EVP_PKEY *key, BIO *plain)
{
	unsigned char *der = NULL;
	unsigned char *text = NULL;
	long text_len;
	/* The recipient certificate's DER is copied into the record, which owns it until
	   pdf_drop_pubsec_crypt. The revocation check in pdf-pubsec.c reads that copy after the open. */
	int der_len = i2d_X509(cert, &der);

	if (der_len <= 0)
		fz_throw(ctx, FZ_ERROR_GENERIC, "decrypt data fail");
	fz_try(ctx)
	{
		crypt->recipient_cert_der = fz_malloc(ctx, (size_t)der_len);
		memcpy(crypt->recipient_cert_der, der, (size_t)der_len);
		crypt->recipient_cert_der_len = der_len;
	}
	fz_always(ctx)
		OPENSSL_free(der);
	fz_catch(ctx)
		fz_rethrow(ctx);

	if (PKCS7_decrypt(p7, key, cert, plain, 0) != 1)
		fz_throw(ctx, FZ_ERROR_GENERIC, "decrypt data fail");
	text_len = BIO_get_mem_data(plain, (char **)&text);
	/* Anything but exactly 24 bytes of plaintext is refused. That is the 20-byte seed followed by
	   the 4-byte permission word. */
	if (text_len != PUBSEC_PLAINTEXT_LEN)
		fz_throw(ctx, FZ_ERROR_GENERIC, "decrypt data fail");
	/* The bytes FC FF FF FF, for instance, give 0xFFFFFFFC, which is stored as -4. */
	crypt->p = (int)((uint32_t)text[20] | (uint32_t)text[21] << 8 | (uint32_t)text[22] << 16 | (uint32_t)text[23] << 24);
	pdf_pubsec_compute_key(ctx, crypt, text);
}

void
pdf_pubsec_parse_recipients(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *dict)
{
	pdf_obj *recipients = pdf_dict_gets(ctx, dict, "Recipients");
	PKCS7 *p7 = NULL;
	BIO *plain = NULL;
	X509 *cert = NULL;
	EVP_PKEY *key = NULL;
	int i, n, opened = 0;

	if (!pdf_is_array(ctx, recipients))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter parse recipients error (%d 0 R)", cf_num(ctx, crypt));
	/* The array is kept on the record, replacing any earlier one, because the key digest covers
	   all of its entries. */
	pdf_drop_obj(ctx, crypt->recipients);
	crypt->recipients = pdf_keep_obj(ctx, recipients);

	fz_var(p7);
	fz_var(plain);
	fz_var(cert);
	fz_var(key);
	fz_try(ctx)
	{
		n = pdf_array_len(ctx, recipients);
		/* The loop ends at the first entry that opens. Entries that are not enveloped, or whose
		   recipients have no key, are passed over. An enveloped entry that lists no recipients
		   stops the search with an error. */
		for (i = 0; i < n && !opened; i++)
		{
			PKCS7_free(p7);
			p7 = read_enveloped_entry(ctx, pdf_array_get(ctx, recipients, i));
			if (!p7)
				continue;
			if (sk_PKCS7_RECIP_INFO_num(p7->d.enveloped->recipientinfo) <= 0)
				fz_throw(ctx, FZ_ERROR_GENERIC, "parse recipient num is 0");
			if (!pdf_pubsec_find_recipient_key(p7, &cert, &key))
				continue;
			plain = BIO_new(BIO_s_mem());
			if (!plain)
				fz_throw(ctx, FZ_ERROR_MEMORY, "decrypt data fail");
			open_entry(ctx, crypt, p7, cert, key, plain);
			opened = 1;
		}
		if (!opened)
			fz_throw(ctx, FZ_ERROR_GENERIC, "not found useful recipient");
	}
	fz_always(ctx)
	{
		/* The memory BIO still holds the decrypted seed, so its bytes are wiped before it is
		   freed, whether the open succeeded or not. */
		if (plain)
		{
			char *data = NULL;
			long len = BIO_get_mem_data(plain, &data);
			if (data && len > 0)
				OPENSSL_cleanse(data, (size_t)len);
		}
		BIO_free(plain);
		PKCS7_free(p7);
		X509_free(cert);
		EVP_PKEY_free(key);
		ERR_clear_error();
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static int
guess_revision(int v)
{
	/* With /R absent, V 1 gives revision 2, V 2 gives 3, V 4 gives 4, and any other V gives 5. */
	switch (v)
	{
	case 1: return 2;
	case 2: return 3;
	case 4: return 4;
	default: return 5;
	}
}

static void
read_revision(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *enc)
{
	pdf_obj *obj = pdf_dict_get(ctx, enc, PDF_NAME(R));

	if (!pdf_is_int(ctx, obj))
	{
		fz_warn(ctx, "encryption dictionary missing revision value, guessing...");
		crypt->r = guess_revision(crypt->v);
		return;
	}
	crypt->r = pdf_to_int(ctx, obj);
	/* Revisions 1 to 6 are accepted as read. Other values from 0 to 65535 throw, while values
	   outside that range fall back to the guess from V. */
	if (crypt->r >= 1 && crypt->r <= 6)
		return;
	if (crypt->r >= 0 && crypt->r <= 65535)
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown crypt revision %d", crypt->r);
	fz_warn(ctx, "revision value, guessing...");
	crypt->r = guess_revision(crypt->v);
}

static void
read_key_length(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *enc)
{
	pdf_obj *obj = pdf_dict_get(ctx, enc, PDF_NAME(Length));

	/* V 1 always uses 40 bits and V 5 always 256. Only V 2 and V 4 read /Length, where values
	   below 40 count as bytes, so 5 becomes 40. */
	crypt->length = 40;
	if (crypt->v == 5)
	{
		crypt->length = 256;
		return;
	}
	if ((crypt->v == 2 || crypt->v == 4) && pdf_is_int(ctx, obj))
	{
		crypt->length = pdf_to_int(ctx, obj);
		if (crypt->length < 40)
			crypt->length *= 8;
	}
	if (crypt->length % 8 != 0 || crypt->length < 40 || crypt->length > 128)
		fz_throw(ctx, FZ_ERROR_GENERIC, "invalid encryption key length");
}

/* V 4 and 5: the stream and string filters; the recipients sit in the
 * default crypt filter's dictionary. */
static void
read_crypt_filters(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *enc)
{
	pdf_obj *stmf = pdf_dict_get(ctx, enc, PDF_NAME(StmF));
	pdf_obj *strf = pdf_dict_get(ctx, enc, PDF_NAME(StrF));
	pdf_obj *cf = pdf_dict_get(ctx, enc, PDF_NAME(CF));
	pdf_obj *last = NULL;
	pdf_obj *dict;

	/* Both filters start as unencrypted with the file key length. A filter whose name is absent
	   stays that way. */
	crypt->stmf.method = crypt->strf.method = PDF_CRYPT_METHOD_NONE;
	crypt->stmf.length = crypt->strf.length = crypt->length;
	if (pdf_is_dict(ctx, cf))
		crypt->cf = pdf_keep_obj(ctx, cf);
	if (pdf_is_name(ctx, stmf))
	{
		pdf_parse_crypt_filter(ctx, &crypt->stmf, crypt, stmf);
		last = stmf;
	}
	if (pdf_is_name(ctx, strf))
	{
		pdf_parse_crypt_filter(ctx, &crypt->strf, crypt, strf);
		last = strf;
	}
	if (crypt->strf.method != PDF_CRYPT_METHOD_NONE)
		crypt->length = crypt->stmf.length;
	if (!last)
		return;
	/* The last filter name parsed must be DefaultCryptFilter. Its dictionary under /CF is the one
	   that holds the recipients. */
	if (strcmp(pdf_to_name(ctx, last), "DefaultCryptFilter"))
		fz_throw(ctx, FZ_ERROR_GENERIC, "Crypt Filter DefaultCryptFilter or DefEmbeddedFile (%d 0 R)", cf_num(ctx, crypt));
	dict = pdf_dict_get(ctx, crypt->cf, last);
	if (pdf_is_dict(ctx, dict))
		pdf_pubsec_parse_recipients(ctx, crypt, dict);
}

pdf_pubsec_crypt *
pdf_new_pubsec_crypt(fz_context *ctx, pdf_obj *enc, pdf_obj *id)
{
	pdf_pubsec_crypt *crypt;
	pdf_obj *filter = pdf_dict_get(ctx, enc, PDF_NAME(Filter));
	pdf_obj *obj;

	if (!pdf_is_name(ctx, filter))
		fz_throw(ctx, FZ_ERROR_GENERIC, "unspecified encryption handler");
	if (strcmp(pdf_to_name(ctx, filter), "Adobe.PubSec"))
		fz_throw(ctx, FZ_ERROR_GENERIC, "unknown encryption handler: '%s'", pdf_to_name(ctx, filter));

	crypt = fz_malloc_struct(ctx, pdf_pubsec_crypt);
	fz_try(ctx)
	{
		crypt->handler = PDF_CRYPT_HANDLER_PUBSEC;
		obj = pdf_dict_get(ctx, enc, PDF_NAME(V));
		/* A missing or non-integer /V becomes 0, which the check below refuses. */
		crypt->v = pdf_is_int(ctx, obj) ? pdf_to_int(ctx, obj) : 0;
		if (crypt->v != 1 && crypt->v != 2 && crypt->v != 4 && crypt->v != 5)
			fz_throw(ctx, FZ_ERROR_GENERIC, "unknown encryption version");
		/* The revision is read after V, since a missing /R is guessed from V. */
		read_revision(ctx, crypt, enc);

		/* The metadata flag and key length are set before any filter is parsed. Filters inherit
		   the length and may override the flag, and the key digest depends on both. */
		crypt->encrypt_metadata = 1;
		obj = pdf_dict_get(ctx, enc, PDF_NAME(EncryptMetadata));
		if (pdf_is_bool(ctx, obj))
			crypt->encrypt_metadata = pdf_to_bool(ctx, obj);

		if (pdf_is_array(ctx, id) && pdf_array_len(ctx, id) == 2 && pdf_is_string(ctx, pdf_array_get(ctx, id, 0)))
			crypt->id = pdf_keep_obj(ctx, pdf_array_get(ctx, id, 0));
		else
			fz_warn(ctx, "missing file identifier, may not be able to do decryption");

		read_key_length(ctx, crypt, enc);
		if (crypt->v == 1 || crypt->v == 2)
		{
			/* For V 1 and 2 both filters are set before the recipients are parsed. The key
			   computation reads the string filter's length to choose its digest. */
			crypt->stmf.method = crypt->strf.method = PDF_CRYPT_METHOD_RC4;
			crypt->stmf.length = crypt->strf.length = crypt->length;
			pdf_pubsec_parse_recipients(ctx, crypt, enc);
		}
		else
			read_crypt_filters(ctx, crypt, enc);
	}
	fz_catch(ctx)
	{
		/* A failure at any step releases the partly built record, including references it already
		   holds. */
		pdf_drop_pubsec_crypt(ctx, crypt);
		fz_rethrow(ctx);
	}
	return crypt;
}

void
pdf_drop_pubsec_crypt(fz_context *ctx, pdf_pubsec_crypt *crypt)
{
	if (!crypt)
		return;
	pdf_drop_obj(ctx, crypt->id);
	pdf_drop_obj(ctx, crypt->cf);
	pdf_drop_obj(ctx, crypt->recipients);
	fz_free(ctx, crypt->recipient_cert_der);
	/* The file key is wiped before the record's memory is released. */
	OPENSSL_cleanse(crypt->key, sizeof crypt->key);
	fz_free(ctx, crypt);
}
