/* Descriptive members of a record from its contents: algorithms, chains,
 * time-stamp token, nesting and seal items. Nothing here decides validity. */

#include "pdf-verify-imp.h"

#include "cert-chain-ossl.h"
#include "cert-timestamp-ossl.h"
#include "gm_crypto.h"
#include "GmSealData.h"
#include "util-ossl.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Returns the full size, header plus body, of the DER element at data, read from its tag and
   length octets. It returns 0 for a multi-byte tag, an indefinite length (0x80), more than four
   length octets, or a body running past len. Example: bytes 30 82 01 00 give count 2, body 256 and
   header 4, so the result is 260 when len is at least 260. */
size_t
der_element_length(const unsigned char *data, size_t len)
{
	size_t header = 2, body = 0, i, count;

	if (!data || len < 2 || (data[0] & 0x1F) == 0x1F)
		return 0;
	if (data[1] < 0x80)
		body = data[1];
	else
	{
		count = data[1] & 0x7F;
		if (count == 0 || count > 4 || len < 2 + count)
			return 0;
		for (i = 0; i < count; i++)
			body = (body << 8) | data[2 + i];
		header += count;
	}
	/* Comparing body with len - header cannot overflow, while header + body could for a hostile
	   length. */
	return body <= len - header ? header + body : 0;
}

static PKCS7 *
read_pkcs7(const unsigned char *data, size_t len)
{
	/* Clearing the queue keeps a failed decode from leaving errors for later OpenSSL calls; only
	   signed-data is kept, and the caller owns the result. */
	PKCS7 *p7 = gm_d2i_pkcs7(data, len, NULL);
	ERR_clear_error();
	if (p7 && !PKCS7_type_is_signed(p7))
	{
		PKCS7_free(p7);
		return NULL;
	}
	return p7;
}

static PKCS7_SIGNER_INFO *
first_signer(PKCS7 *p7)
{
	return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
}

/* Appends text to a 32-byte algorithm text, keeping at most 31 characters. */
static void
append_text(char out[32], const char *text)
{
	/* out must already hold a terminated string; text past 31 characters is dropped. */
	size_t n = strlen(out);
	while (*text && n < 31)
		out[n++] = *text++;
	out[n] = 0;
}

/* "<digest>With<signature>", or the signature algorithm's name alone when it
 * names both. */
static void
algorithm_text(const PKCS7_SIGNER_INFO *si, char out[32])
{
	char work[32];

	out[0] = 0;
	if (si->digest_alg && si->digest_alg->algorithm)
	{
		OBJ_obj2txt(work, sizeof work, si->digest_alg->algorithm, 0);
		append_text(out, work);
		append_text(out, "With");
	}
	if (si->digest_enc_alg && si->digest_enc_alg->algorithm)
	{
		OBJ_obj2txt(work, sizeof work, si->digest_enc_alg->algorithm, 0);
		/* A signature name such as sha256WithRSAEncryption already names its digest, so the digest
		   prefix is wiped. With rsaEncryption instead, the result is sha256WithrsaEncryption. */
		if (strstr(work, "With") || strstr(work, "with"))
			out[0] = 0;
		append_text(out, work);
	}
}

/* PEM text of the list completed from its first certificate. */
static void
store_chain_pem(STACK_OF(X509) *list, char **pem, int *pem_len)
{
	size_t len = 0;
	char *text = NULL;

	if (sk_X509_num(list) <= 0)
		return;
	/* The list is completed from its first certificate before being written, so the stored PEM can
	   hold more certificates than the contents did. On failure the record's fields are left
	   untouched. */
	cert_complete_chain(sk_X509_value(list, 0), list);
	if (cert_stack_to_pem(list, &text, &len) && len < INT32_MAX)
	{
		*pem = text;
		*pem_len = (int)len;
	}
	else
		free(text);
}

static void
store_signer_chain_pem(PKCS7 *p7, char **pem, int *pem_len)
{
	STACK_OF(X509) *chain = pkcs7_signer_chain(p7);
	store_chain_pem(chain, pem, pem_len);
	sk_X509_pop_free(chain, X509_free);
}

/* The DER of an attribute value in a new buffer; 0 when there is none. */
static int
attribute_der(ASN1_TYPE *value, unsigned char **out, int *out_len)
{
	unsigned char *der = NULL;
	int len, ok;

	if (!value)
		return 0;
	/* i2d_ASN1_TYPE encodes the whole value with its own tag and length, not just its inner bytes. */
	len = i2d_ASN1_TYPE(value, &der);
	ok = len > 0 && pdf_copy_bytes(der, (size_t)len, out, out_len);
	OPENSSL_free(der);
	return ok;
}

static pdf_signature_record *
new_nested(pdf_signature_record *rec, const unsigned char *data, size_t len, int kind)
{
	pdf_signature_record *nested = pdf_create_signature_record();
	if (!nested)
		return NULL;
	/* The nested record keeps its own copy of data, so callers may free their buffer afterwards. */
	if (!pdf_copy_bytes(data, len, &nested->contents, &nested->contents_len))
	{
		pdf_drop_signature_record(NULL, nested);
		return NULL;
	}
	nested->kind = kind;
	rec->nested = nested;
	return nested;
}

/* Called twice: once with dest NULL to learn the length, then with a buffer of that size. */
typedef int (*seal_reader)(const char *data, int count, unsigned int item, void *dest, int *length);

static seal_reader
seal_reader_for(int kind)
{
	return kind == PDF_SIG_KIND_GM_SEAL ? GetGMSealDataWithType : GetGM31SealDataWithType;
}

int
gm_seal_data_item(const unsigned char *data, int len, unsigned int item, int kind, unsigned char **out, int *out_len)
{
	seal_reader reader = seal_reader_for(kind);
	int n = 0;

	*out = NULL;
	if (reader((const char *)data, len, item, NULL, &n) != GMSEAL_OK || n <= 0)
		return 0;
	*out = calloc((size_t)n + 1, 1);
	if (!*out)
		return 0;
	if (reader((const char *)data, len, item, *out, &n) != GMSEAL_OK || n <= 0)
		return 0;
	*out_len = n;
	return 1;
}

/* Algorithm, signer chain and time-stamp token of the first signer. */
static void
parse_signer_facts(pdf_signature_record *rec, PKCS7 *p7, PKCS7_SIGNER_INFO *si)
{
	algorithm_text(si, rec->algorithm);
	store_signer_chain_pem(p7, &rec->signer_chain_pem, &rec->signer_chain_pem_len);
	if (attribute_der(PKCS7_get_attribute(si, ts_token_attribute_nid(p7)), &rec->ts_token, &rec->ts_token_len))
		pdf_signature_parse_timestamp(rec);
}

/* Takes p7 over as the nested record's decoded contents. */
static void
parse_nested_pkcs7(pdf_signature_record *nested, PKCS7 *p7)
{
	PKCS7_SIGNER_INFO *si = first_signer(p7);
	nested->p7 = p7;
	if (si)
		parse_signer_facts(nested, p7, si);
	ERR_clear_error();
}

/* An embedded seal signature or SM3 PKCS#7 in the signed attribute embedgmsig. */
static void
parse_embedded(pdf_signature_record *rec, ASN1_TYPE *value)
{
	unsigned char *der = NULL;
	int der_len = 0, n = 0;
	pdf_signature_record *nested;
	PKCS7 *p7;

	if (!attribute_der(value, &der, &der_len))
		return;
	nested = new_nested(rec, der, (size_t)der_len, PDF_SIG_KIND_GM_SEAL);
	free(der);
	if (!nested)
		return;
	/* If the first seal format cannot read item 3, the seal name, the contents are taken as the
	   0031 format instead; n only receives the probed length. */
	if (GetGMSealDataWithType((const char *)nested->contents, nested->contents_len, 3, NULL, &n) != GMSEAL_OK)
		nested->kind = PDF_SIG_KIND_GM_0031;
	rec->kind = PDF_SIG_KIND_PKCS7_WITH_SEAL;

	p7 = read_pkcs7(nested->contents, (size_t)nested->contents_len);
	/* Failing a direct decode, the PKCS#7 is tried after a 4-byte prefix, which is then cut from
	   the contents so they start at the DER. */
	if (!p7 && nested->contents_len > 4 && (p7 = read_pkcs7(nested->contents + 4, (size_t)nested->contents_len - 4)))
	{
		memmove(nested->contents, nested->contents + 4, (size_t)nested->contents_len - 4);
		nested->contents_len -= 4;
	}
	/* Only an SM3-digest PKCS#7 becomes a nested signature; any other PKCS#7 is discarded and the
	   contents are read as a seal. */
	if (p7 && pkcs7_first_digest_is_sm3(p7))
	{
		nested->kind = PDF_SIG_KIND_PKCS7_SM3;
		rec->kind = PDF_SIG_KIND_PKCS7_WITH_PKCS7;
		parse_nested_pkcs7(nested, p7);
		return;
	}
	PKCS7_free(p7);
	pdf_signature_fill_gm_seal(nested);
}

static void
parse_trailing(pdf_signature_record *rec)
{
	pdf_signature_record *nested;
	const unsigned char *tail;
	PKCS7 *p7;

	if (rec->contents_len <= PDF_TRAILING_PKCS7_SIZE)
		return;
	/* The last PDF_TRAILING_PKCS7_SIZE bytes are tried as a separate signed PKCS#7 appended to the
	   outer one. */
	tail = rec->contents + rec->contents_len - PDF_TRAILING_PKCS7_SIZE;
	p7 = read_pkcs7(tail, PDF_TRAILING_PKCS7_SIZE);
	if (!p7)
		return;
	nested = new_nested(rec, tail, PDF_TRAILING_PKCS7_SIZE, PDF_SIG_KIND_TRAILING_PKCS7);
	if (!nested)
	{
		PKCS7_free(p7);
		return;
	}
	/* Ownership of p7 passes to the nested record. */
	nested->p7 = p7;
	rec->kind = PDF_SIG_KIND_PKCS7_WITH_PKCS7;
}

void
pdf_signature_parse_pkcs7(pdf_signature_record *rec)
{
	PKCS7 *p7 = read_pkcs7(rec->contents, (size_t)rec->contents_len);
	PKCS7_SIGNER_INFO *si;
	ASN1_TYPE *embedded;

	if (!p7)
		return;
	/* The record keeps the decoded PKCS#7 for the signature checks, so it is not freed here. */
	rec->p7 = p7;
	if (pkcs7_first_digest_is_sm3(p7))
		rec->kind = PDF_SIG_KIND_PKCS7_SM3;
	si = first_signer(p7);
	if (si)
	{
		parse_signer_facts(rec, p7, si);
		embedded = PKCS7_get_signed_attribute(si, gm_object_nid(GM_ATTR_EMBEDDED_SEAL));
		/* An embedded seal attribute takes precedence; the tail is searched for a PKCS#7 only when
		   it is absent. */
		if (embedded)
			parse_embedded(rec, embedded);
		else
			parse_trailing(rec);
	}
	ERR_clear_error();
}

void
pdf_signature_parse_timestamp(pdf_signature_record *rec)
{
	/* The token is decoded only for its algorithm text and authority chain, then freed; nothing
	   here verifies it. */
	PKCS7 *token = read_pkcs7(rec->ts_token, (size_t)rec->ts_token_len);
	PKCS7_SIGNER_INFO *si;

	if (!token)
		return;
	si = first_signer(token);
	if (si)
	{
		algorithm_text(si, rec->ts_algorithm);
		store_signer_chain_pem(token, &rec->tsa_chain_pem, &rec->tsa_chain_pem_len);
	}
	PKCS7_free(token);
}

/* A seal time text "Y/M/D h:m:s" in local time. */
static int64_t
seal_time(const char *text)
{
	struct tm tm = { 0 };
	/* tm is zeroed, so its unparsed fields stay 0; fewer than six numbers give 0. */
	if (sscanf(text, "%d/%d/%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
		&tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
		return 0;
	/* struct tm counts years from 1900 and months from 0. */
	tm.tm_year -= 1900;
	tm.tm_mon -= 1;
	/* -1 lets mktime decide whether daylight saving applies at that local time. */
	tm.tm_isdst = -1;
	return (int64_t)mktime(&tm);
}

static int
fill_seal_time(const pdf_signature_record *rec, unsigned int item, int64_t *out)
{
	unsigned char *text = NULL;
	/* Success means only that the item exists; an unparsable time still stores 0. */
	int len = 0, ok = gm_seal_data_item(rec->contents, rec->contents_len, item, rec->kind, &text, &len);
	if (ok)
		*out = seal_time((const char *)text);
	free(text);
	return ok;
}

/* One Base64 DER certificate; NULL when it does not decode. */
static X509 *
decode_certificate(const char *text)
{
	/* Four Base64 characters decode to three bytes, and +3 covers rounding. n starts as the buffer
	   size and d2i_X509 runs only while n stays within it. */
	size_t capacity = strlen(text) * 3 / 4 + 3, n = capacity;
	unsigned char *der = malloc(capacity);
	const unsigned char *p = der;
	X509 *cert = NULL;

	if (!der)
		return NULL;
	base64_decode(text, strlen(text), der, &n);
	if (n <= capacity)
		cert = d2i_X509(NULL, &p, (long)n);
	free(der);
	return cert;
}

/* Appends the Base64 DER certificates of a "|"-separated item. */
static void
append_certificate_list(const pdf_signature_record *rec, unsigned int item, STACK_OF(X509) *list)
{
	unsigned char *text = NULL;
	char *piece, *save = NULL;
	int len = 0;

	if (gm_seal_data_item(rec->contents, rec->contents_len, item, rec->kind, &text, &len))
	{
		/* strtok_r writes into the zero-terminated item buffer; pieces that do not decode are
		   skipped. */
		for (piece = strtok_r((char *)text, "|", &save); piece; piece = strtok_r(NULL, "|", &save))
		{
			X509 *cert = decode_certificate(piece);
			if (cert && !sk_X509_push(list, cert))
				X509_free(cert);
		}
	}
	free(text);
	ERR_clear_error();
}

/* The certificate of an item first, then the list item; NULL without the first. */
static STACK_OF(X509) *
load_seal_chain(const pdf_signature_record *rec, unsigned int cert_item, unsigned int list_item)
{
	unsigned char *der = NULL;
	int len = 0;
	X509 *cert = NULL;
	STACK_OF(X509) *list = NULL;

	if (gm_seal_data_item(rec->contents, rec->contents_len, cert_item, rec->kind, &der, &len))
		cert = cert_load_one(der, (size_t)len);
	free(der);
	if (cert && (list = sk_X509_new_null()) != NULL && sk_X509_push(list, cert))
		append_certificate_list(rec, list_item, list);
	else
		X509_free(cert);
	return list;
}

static int
fill_seal_chains(pdf_signature_record *rec)
{
	/* Items 0 and 10 hold the signer's certificate and list, items 1 and 11 the maker's; both
	   chains are stored only when both load. */
	STACK_OF(X509) *signer = load_seal_chain(rec, 0, 10);
	STACK_OF(X509) *maker = load_seal_chain(rec, 1, 11);
	int ok = signer && maker;
	if (ok)
	{
		store_chain_pem(signer, &rec->gm_signer_chain_pem, &rec->gm_signer_chain_pem_len);
		store_chain_pem(maker, &rec->gm_maker_chain_pem, &rec->gm_maker_chain_pem_len);
	}
	sk_X509_pop_free(signer, X509_free);
	sk_X509_pop_free(maker, X509_free);
	return ok;
}

static int
fill_seal_items(pdf_signature_record *rec)
{
	const unsigned char *c = rec->contents;
	int n = rec->contents_len;

	/* Name (3), picture (2) and the created, valid-from and valid-to times (5 to 7) are required;
	   the first one missing stops the fill. */
	if (!gm_seal_data_item(c, n, 3, rec->kind, &rec->seal_name, &rec->seal_name_len))
		return 0;
	if (!gm_seal_data_item(c, n, 2, rec->kind, &rec->seal_picture, &rec->seal_picture_len))
		return 0;
	if (!fill_seal_time(rec, 5, &rec->seal_created) || !fill_seal_time(rec, 6, &rec->seal_valid_from)
		|| !fill_seal_time(rec, 7, &rec->seal_valid_to))
		return 0;
	/* Signing time (4) and the time-stamp token (8) are optional and do not fail the fill. */
	fill_seal_time(rec, 4, &rec->gm_sign_time);
	if (gm_seal_data_item(c, n, 8, rec->kind, &rec->ts_token, &rec->ts_token_len))
		pdf_signature_parse_timestamp(rec);
	return fill_seal_chains(rec);
}

void
pdf_signature_fill_gm_seal(pdf_signature_record *rec)
{
	/* The algorithm text is set even when the items fail, and items read before a failure stay in
	   the record. */
	snprintf(rec->algorithm, sizeof rec->algorithm, "sm3Withsm2Encryption");
	if (!fill_seal_items(rec))
		rec->status = PDF_SIG_SEAL_CHECK_FAILED;
}
