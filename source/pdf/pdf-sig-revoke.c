/* Revocation pass of a signature record: the revocation data the document
 * (DSS/VRI) or the signature itself carries first, then the OCSP responders
 * and CRL distribution points online. */

#include "pdf-verify-imp.h"

#include "cert-chain-ossl.h"
#include "cert-revoke-check-ossl.h"
#include "gm_crypto.h"

#include <openssl/err.h>

#include <stdlib.h>
#include <string.h>

/* Seal item holding the seal signature's OCSP responses, Base64 joined by '|'. */
#define GM_SEAL_ITEM_OCSP 9

/* Adds the streams of a VRI array (/OCSP or /CRL) to the data. */
static void
add_vri_streams(fz_context *ctx, pdf_obj *array, pdf_revocation_data *data, int is_crl)
{
	int i, n = pdf_array_len(ctx, array);

	for (i = 0; i < n; i++)
	{
		pdf_obj *stream = pdf_array_get(ctx, array, i);
		unsigned char *bytes = NULL;
		int len = 0;

		if (!pdf_is_stream(ctx, stream))
			continue;
		fz_var(bytes);
		fz_var(len);
		fz_try(ctx)
			pdf_load_stream_bytes(ctx, stream, &bytes, &len);
		fz_catch(ctx)
			fz_warn(ctx, "pdf_vri_check_revocation: %s", fz_caught_message(ctx));
		revocation_data_add(data, is_crl, bytes, (size_t)len);
		free(bytes);
	}
}

static int
pdf_vri_check_revocation(fz_context *ctx, pdf_obj *entry, X509 *signer, STACK_OF(X509) *chain, const time64 *at,
	pdf_revocation_cache *cache)
{
	pdf_revocation_data data = { 0 };
	int result;

	data.cache = cache;
	add_vri_streams(ctx, pdf_dict_gets(ctx, entry, "OCSP"), &data, 0);
	add_vri_streams(ctx, pdf_dict_gets(ctx, entry, "CRL"), &data, 1);
	result = cert_chain_revocation_with_data(signer, chain, &data, at);
	revocation_data_free(&data);
	return result;
}

/* Adds every element of a SEQUENCE OF at p (its content, len bytes). */
static void
add_der_elements(const unsigned char *p, size_t len, pdf_revocation_data *data, int is_crl)
{
	while (len > 0)
	{
		size_t n = der_element_length(p, len);
		if (n == 0)
			return;
		revocation_data_add(data, is_crl, p, n);
		p += n;
		len -= n;
	}
}

/* The content of the DER element at p (tag and length skipped); NULL when malformed. */
static const unsigned char *
der_content(const unsigned char *p, size_t len, long *content_len, int *tag, int *tag_class)
{
	const unsigned char *cursor = p;
	int flags = ASN1_get_object(&cursor, content_len, tag, tag_class, (long)len);

	if (flags & 0x80 || flags & 0x01)
		return NULL;
	return cursor;
}

int
pkcs7_check_revocation_attribute(X509 *signer, STACK_OF(X509) *chain, const unsigned char *der, int len,
	const time64 *at, pdf_revocation_cache *cache)
{
	pdf_revocation_data data = { 0 };
	const unsigned char *p;
	long rest = 0;
	int tag, tag_class, result;

	data.cache = cache;
	p = der_content(der, (size_t)len, &rest, &tag, &tag_class);
	if (!p || tag != V_ASN1_SEQUENCE || tag_class != V_ASN1_UNIVERSAL)
		return REVOCATION_UNDETERMINED;
	while (rest > 0)
	{
		size_t n = der_element_length(p, (size_t)rest);
		long inner_len = 0;
		int inner_tag, inner_class;
		const unsigned char *inner = n ? der_content(p, n, &inner_len, &tag, &tag_class) : NULL;
		const unsigned char *list = inner ? der_content(inner, (size_t)inner_len, &inner_len, &inner_tag, &inner_class) : NULL;

		if (!n)
			break;
		/* [0] crl SEQUENCE OF CertificateList, [1] ocsp SEQUENCE OF OCSPResponse */
		if (list && tag_class == V_ASN1_CONTEXT_SPECIFIC && (tag == 0 || tag == 1) && inner_tag == V_ASN1_SEQUENCE)
			add_der_elements(list, (size_t)inner_len, &data, tag == 0);
		p += n;
		rest -= (long)n;
	}
	result = cert_chain_revocation_with_data(signer, chain, &data, at);
	revocation_data_free(&data);
	return result;
}

/* The pdfcertrevoke attribute of the PKCS#7's first signer as DER; NULL when absent. */
static const ASN1_STRING *
revocation_attribute(PKCS7 *p7)
{
	STACK_OF(PKCS7_SIGNER_INFO) *infos = p7 ? PKCS7_get_signer_info(p7) : NULL;
	PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(infos, 0);
	ASN1_TYPE *value = si ? PKCS7_get_signed_attribute(si, gm_object_nid(GM_ATTR_CERT_REVOCATION)) : NULL;

	return value && value->type == V_ASN1_SEQUENCE ? value->value.sequence : NULL;
}

/* Judges the record's signer with the document's data: VRI entry, then the
 * signed attribute. Sets ltv, or status 14 for a revoked signer. */
static void
pdf_signature_check_embedded_revocation(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec,
	pdf_revocation_cache *cache, cert_stack_cache *chains)
{
	STACK_OF(X509) *chain = cert_load_stack_cached(chains, rec->signer_chain_pem, (size_t)rec->signer_chain_pem_len);
	X509 *signer = sk_X509_value(chain, 0);
	time64 at = rec->ts_time;
	pdf_obj *entry;
	int result = REVOCATION_UNDETERMINED;

	if (!signer)
	{
		sk_X509_pop_free(chain, X509_free);
		return;
	}
	entry = lookup_vri_entry(ctx, doc, rec);
	if (entry)
		result = pdf_vri_check_revocation(ctx, entry, signer, chain, &at, cache);
	if (result == REVOCATION_UNDETERMINED)
	{
		size_t der_len = der_element_length(rec->contents, (size_t)rec->contents_len);
		PKCS7 *decoded = !rec->p7 && der_len ? gm_d2i_pkcs7(rec->contents, der_len, NULL) : NULL;
		const ASN1_STRING *attribute = revocation_attribute(rec->p7 ? rec->p7 : decoded);
		if (attribute && attribute->length > 0)
			result = pkcs7_check_revocation_attribute(signer, chain, attribute->data, attribute->length, &at, cache);
		PKCS7_free(decoded);
	}
	if (result == REVOCATION_REVOKED)
		rec->status = PDF_SIG_SIGNER_REVOKED;
	else if (result == REVOCATION_GOOD)
		rec->ltv = 1;
	sk_X509_pop_free(chain, X509_free);
	ERR_clear_error();
}

/* Decodes the Base64 pieces of seal item 9 into OCSP slots. */
static void
add_seal_ocsp_pieces(const char *text, pdf_revocation_data *data)
{
	while (*text)
	{
		size_t piece = strcspn(text, "|");
		size_t capacity = piece / 4 * 3 + 3, len = capacity;
		unsigned char *der = malloc(capacity);

		if (der && piece > 0 && base64_decode(text, piece, der, &len) && len > 0 && len <= capacity)
			revocation_data_add(data, 0, der, len);
		free(der);
		text += piece;
		if (*text == '|')
			text++;
	}
}

/* A chain's check with the data: its first certificate and the list. */
static int
pem_chain_with_data(cert_stack_cache *chains, const char *pem, int len, const pdf_revocation_data *data,
	const time64 *at)
{
	STACK_OF(X509) *chain = pem && len > 0 ? cert_load_stack_cached(chains, pem, (size_t)len) : NULL;
	X509 *cert = sk_X509_value(chain, 0);
	int result = cert ? cert_chain_revocation_with_data(cert, chain, data, at) : REVOCATION_UNDETERMINED;

	sk_X509_pop_free(chain, X509_free);
	return result;
}

static void
gm_seal_check_revocation(pdf_signature_record *rec, pdf_revocation_cache *cache, cert_stack_cache *chains)
{
	pdf_revocation_data data = { 0 };
	unsigned char *text = NULL;
	time64 at = rec->ts_time;
	int len = 0, signer;

	data.cache = cache;
	rec->ltv = 0;
	if (gm_seal_data_item(rec->contents, rec->contents_len, GM_SEAL_ITEM_OCSP, rec->kind, &text, &len))
		add_seal_ocsp_pieces((const char *)text, &data);
	free(text);
	signer = pem_chain_with_data(chains, rec->gm_signer_chain_pem, rec->gm_signer_chain_pem_len, &data, &at);
	if (signer == REVOCATION_REVOKED)
		rec->status = PDF_SIG_SIGNER_REVOKED;
	else if (signer == REVOCATION_GOOD
		&& pem_chain_with_data(chains, rec->gm_maker_chain_pem, rec->gm_maker_chain_pem_len, &data, &at)
			== REVOCATION_GOOD)
		rec->ltv = 1;
	revocation_data_free(&data);
}

/* Online verdict of the first certificate of a PEM chain that verified
 * against the trust anchors; untouched otherwise, so a document's untrusted
 * certificates never direct requests. */
static void
cert_pem_online_revocation(cert_stack_cache *chains, const char *pem, int len, int *verdict, int *chain_result)
{
	STACK_OF(X509) *chain =
		pem && len > 0 && *chain_result == X509_V_OK ? cert_load_stack_cached(chains, pem, (size_t)len) : NULL;
	X509 *cert = sk_X509_value(chain, 0);
	pdf_revocation_data data = { 0 };

	if (cert)
	{
		*verdict = cert_chain_online_revocation(cert, &data, 0, chain);
		if (*verdict == REVOCATION_REVOKED)
			*chain_result = X509_V_ERR_CERT_REVOKED;
	}
	revocation_data_free(&data);
	sk_X509_pop_free(chain, X509_free);
}

static void
check_online(pdf_signature_record *rec, cert_stack_cache *chains)
{
	rec->signer_online_result = 0;
	rec->tsa_online_result = 0;
	rec->gm_signer_online_result = 0;
	rec->gm_maker_online_result = 0;
	cert_pem_online_revocation(chains, rec->signer_chain_pem, rec->signer_chain_pem_len, &rec->signer_online_result,
		&rec->signer_chain_result);
	cert_pem_online_revocation(chains, rec->tsa_chain_pem, rec->tsa_chain_pem_len, &rec->tsa_online_result,
		&rec->tsa_chain_result);
	cert_pem_online_revocation(chains, rec->gm_signer_chain_pem, rec->gm_signer_chain_pem_len,
		&rec->gm_signer_online_result, &rec->gm_signer_chain_result);
	cert_pem_online_revocation(chains, rec->gm_maker_chain_pem, rec->gm_maker_chain_pem_len,
		&rec->gm_maker_online_result, &rec->gm_maker_chain_result);
}

/* One record's embedded data, then online unless the data confirmed the
 * chain or showed the signer revoked. */
static void
check_record(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec, pdf_revocation_cache *cache,
	cert_stack_cache *chains)
{
	if (rec->kind == PDF_SIG_KIND_GM_SEAL || rec->kind == PDF_SIG_KIND_GM_0031)
		gm_seal_check_revocation(rec, cache, chains);
	else if (rec->kind != PDF_SIG_KIND_TRAILING_PKCS7)
		pdf_signature_check_embedded_revocation(ctx, doc, rec, cache, chains);
	if (rec->ltv != 1 && rec->status == PDF_SIG_OK)
		check_online(rec, chains);
}

static int
nested_checked(const pdf_signature_record *rec)
{
	const pdf_signature_record *nested = rec->nested;

	return nested && nested->contents && nested->contents_len > 0 && nested->contents != rec->contents
		&& (nested->kind == PDF_SIG_KIND_PKCS7_SM3 || nested->kind == PDF_SIG_KIND_GM_SEAL
			|| nested->kind == PDF_SIG_KIND_GM_0031);
}

void
pdf_signature_revocation_check(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec,
	pdf_revocation_cache *cache, cert_stack_cache *chains)
{
	if (rec->status != PDF_SIG_OK || !rec->contents || rec->contents_len <= 0)
		return;
	fz_try(ctx)
	{
		check_record(ctx, doc, rec, cache, chains);
		if (nested_checked(rec))
			check_record(ctx, doc, rec->nested, cache, chains);
		if (rec->nested && rec->nested->status == PDF_SIG_SIGNER_REVOKED)
			rec->status = PDF_SIG_SIGNER_REVOKED;
	}
	fz_catch(ctx)
		fz_warn(ctx, "pdf_signature_revocation_check: %s", fz_caught_message(ctx));
}
