/* Certificate pass of a signature record: every chain it carries verified
 * against the program's trust anchors at one check time. */

#include "pdf-verify-imp.h"

#include "cert-chain-ossl.h"
#include "cert-timestamp-ossl.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

/* 1 when the certificate has a key-usage extension without digitalSignature. */
static int
lacks_digital_signature(X509 *cert)
{
	return (X509_get_extension_flags(cert) & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

/* cert_pem_verify_at_time with the chain read through chains (optional). */
static void
verify_chain_at_time(cert_stack_cache *chains, int usage, const char *pem, int len, time64 at, int *result)
{
	STACK_OF(X509) *chain = pem && len > 0 ? cert_load_stack_cached(chains, pem, (size_t)len) : NULL;
	X509 *cert = sk_X509_value(chain, 0);

	*result = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
	if (cert)
		*result = cert_verify_at_time(cert, chain, &at);
	if (*result == X509_V_OK && usage == CERT_USAGE_SIGNING && lacks_digital_signature(cert))
		*result = X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE;
	if (*result == X509_V_OK && usage == CERT_USAGE_TIME_STAMPING && !cert_marked_for_time_stamping(cert))
		*result = X509_V_ERR_INVALID_PURPOSE;
	sk_X509_pop_free(chain, X509_free);
	ERR_clear_error();
}

void
cert_pem_verify_at_time(int usage, const char *pem, int len, time64 at, int *result)
{
	verify_chain_at_time(NULL, usage, pem, len, at, result);
}

/* The key-usage test applies to the PKCS#7 signers of kinds 1, 5 and 6. */
static int
signer_usage(int kind)
{
	if (kind != PDF_SIG_KIND_PKCS7 && kind != PDF_SIG_KIND_PKCS7_WITH_SEAL && kind != PDF_SIG_KIND_PKCS7_WITH_PKCS7)
		return CERT_USAGE_ANY;
	return CERT_USAGE_SIGNING;
}

/* A document time stamp: the record's own PKCS#7 is the token, so its
 * signer is the time-stamp authority. */
static int
is_document_timestamp(const pdf_signature_record *rec)
{
	return rec->ts_time > 0 && !rec->ts_token;
}

/* A verified token dates the signature only when its authority chains to
 * the trust store at the token's time and is marked for time stamping;
 * otherwise the time stamp is not trusted and the check time is now. */
static void
check_timestamp_authority(cert_stack_cache *chains, pdf_signature_record *rec, int document_timestamp)
{
	const char *pem = document_timestamp ? rec->signer_chain_pem : rec->tsa_chain_pem;
	int len = document_timestamp ? rec->signer_chain_pem_len : rec->tsa_chain_pem_len;
	int result;

	if (rec->ts_time <= 0)
		return;
	verify_chain_at_time(chains, CERT_USAGE_TIME_STAMPING, pem, len, rec->ts_time, &result);
	if (result == X509_V_OK)
		return;
	if (!document_timestamp && rec->status == PDF_SIG_OK)
		rec->status = PDF_SIG_TIMESTAMP_INVALID;
	rec->ts_time = 0;
}

/* The certificate result of a record: its seal's chains for the GM seal
 * kinds, its signer's chain otherwise; the first failure counts. */
static int
record_chain_result(const pdf_signature_record *rec)
{
	if (rec->kind != PDF_SIG_KIND_GM_SEAL && rec->kind != PDF_SIG_KIND_GM_0031)
		return rec->signer_chain_result;
	return rec->gm_signer_chain_result != X509_V_OK ? rec->gm_signer_chain_result : rec->gm_maker_chain_result;
}

static void check_record_certs(cert_stack_cache *chains, pdf_signature_record *rec);

/* A nested seal or PKCS#7 is checked like the outer signature; the worst
 * result decides the outer record's certificate result. */
static void
check_nested_certs(cert_stack_cache *chains, pdf_signature_record *rec)
{
	int nested;

	if (!rec->nested)
		return;
	check_record_certs(chains, rec->nested);
	nested = record_chain_result(rec->nested);
	if (rec->signer_chain_result == X509_V_OK && nested != X509_V_OK)
		rec->signer_chain_result = nested;
}

void
pdf_signature_check_certs(pdf_signature_record *rec, cert_stack_cache *chains)
{
	check_record_certs(chains, rec);
	check_nested_certs(chains, rec);
}

static void
check_record_certs(cert_stack_cache *chains, pdf_signature_record *rec)
{
	int document_timestamp = is_document_timestamp(rec);
	int usage = document_timestamp ? CERT_USAGE_TIME_STAMPING : signer_usage(rec->kind);
	time64 at;

	check_timestamp_authority(chains, rec, document_timestamp);
	/* The signer's /M and a seal's own signing time are claims; only a
	 * trusted time stamp dates the signature, otherwise the chains must
	 * hold now. */
	at = rec->ts_time > 0 ? rec->ts_time : 0;
	verify_chain_at_time(chains, usage, rec->signer_chain_pem, rec->signer_chain_pem_len, at,
		&rec->signer_chain_result);
	verify_chain_at_time(chains, CERT_USAGE_TIME_STAMPING, rec->tsa_chain_pem, rec->tsa_chain_pem_len, at,
		&rec->tsa_chain_result);
	if (rec->kind != PDF_SIG_KIND_GM_SEAL && rec->kind != PDF_SIG_KIND_GM_0031)
		return;
	verify_chain_at_time(chains, usage, rec->gm_signer_chain_pem, rec->gm_signer_chain_pem_len, at,
		&rec->gm_signer_chain_result);
	verify_chain_at_time(chains, usage, rec->gm_maker_chain_pem, rec->gm_maker_chain_pem_len, at,
		&rec->gm_maker_chain_result);
}
