/* Certificate pass of a signature record: every chain it carries verified
 * against the program's trust anchors at one check time. */

#include "pdf-verify-imp.h"

#include "cert-chain-ossl.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

/* 1 when the certificate has a key-usage extension without digitalSignature. */
static int
lacks_digital_signature(X509 *cert)
{
	return (X509_get_extension_flags(cert) & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
}

void
cert_pem_verify_at_time(int skip_key_usage, const char *pem, int len, time64 at, int *result)
{
	STACK_OF(X509) *chain = pem && len > 0 ? cert_load_stack(pem, (size_t)len) : NULL;
	X509 *cert = sk_X509_value(chain, 0);

	*result = X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
	if (cert)
		*result = cert_verify_at_time(cert, chain, &at);
	if (*result == X509_V_OK && !skip_key_usage && lacks_digital_signature(cert))
		*result = X509_V_ERR_KEYUSAGE_NO_DIGITAL_SIGNATURE;
	sk_X509_pop_free(chain, X509_free);
	ERR_clear_error();
}

/* The key-usage test applies to the PKCS#7 signers of kinds 1, 5 and 6. */
static int
skips_key_usage(int kind)
{
	return kind != PDF_SIG_KIND_PKCS7 && kind != PDF_SIG_KIND_PKCS7_WITH_SEAL && kind != PDF_SIG_KIND_PKCS7_WITH_PKCS7;
}

/* The signer's /M and a seal's own signing time are claims; only a verified
 * time stamp dates the signature, otherwise the chains must hold now. */
static time64
record_check_time(const pdf_signature_record *rec)
{
	return rec->ts_time > 0 ? rec->ts_time : 0;
}

void
pdf_signature_check_certs(pdf_signature_record *rec)
{
	int skip = skips_key_usage(rec->kind);
	time64 at = record_check_time(rec);

	cert_pem_verify_at_time(skip, rec->signer_chain_pem, rec->signer_chain_pem_len, at, &rec->signer_chain_result);
	cert_pem_verify_at_time(skip, rec->tsa_chain_pem, rec->tsa_chain_pem_len, at, &rec->tsa_chain_result);
	if (rec->kind != PDF_SIG_KIND_GM_SEAL && rec->kind != PDF_SIG_KIND_GM_0031)
		return;
	cert_pem_verify_at_time(skip, rec->gm_signer_chain_pem, rec->gm_signer_chain_pem_len, at,
		&rec->gm_signer_chain_result);
	cert_pem_verify_at_time(skip, rec->gm_maker_chain_pem, rec->gm_maker_chain_pem_len, at,
		&rec->gm_maker_chain_result);
}
