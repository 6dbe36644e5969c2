#ifndef NIMBRA_PDF_VERIFY_IMP_H
#define NIMBRA_PDF_VERIFY_IMP_H

/* Internal routines of the PDF signature verifier. */

#include "cert-chain-ossl.h"
#include "cert-revoke-check-ossl.h"
#include "pdf-revision.h"
#include "pdf-verify.h"
#include "util-ossl.h"

#include <mupdf/pdf.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <stddef.h>

/* Size of the tail of /Contents searched for a second PKCS#7. */
#define PDF_TRAILING_PKCS7_SIZE 20480

/* A new cleared record: status PDF_SIG_UNKNOWN, page -1, chain results
 * PDF_CHAIN_NOT_CHECKED. create gives NULL on failure, new raises. */
pdf_signature_record *pdf_create_signature_record(void);
pdf_signature_record *pdf_new_signature_record(fz_context *ctx);

/* Sets status PDF_SIG_UNKNOWN with why as its reason; the first reason given stays. */
void pdf_signature_set_unverified(pdf_signature_record *rec, seal_reason why);
void pdf_signature_set_reason(pdf_signature_record *rec, seal_reason why);

/* A malloc'd copy of len bytes (0 < len < 2^31) into *out and *out_len; 1 on success. */
int pdf_copy_bytes(const void *data, size_t len, unsigned char **out, int *out_len);

/* A malloc'd copy of a stream's decoded bytes, as pdf_copy_bytes; raises
 * when the stream cannot be read. */
int pdf_load_stream_bytes(fz_context *ctx, pdf_obj *stream, unsigned char **out, int *out_len);

/* Length of the DER element at the start of data (tag, length and value);
 * 0 when no definite-length element fits in len bytes. */
size_t der_element_length(const unsigned char *data, size_t len);

/* One signature field: the dictionary holding /V and the widget showing it. */
typedef struct
{
	pdf_obj *field;
	pdf_obj *widget;
} pdf_signature_widget;

/* Running digests of one document's file, one per digest method, shared by
 * its signatures: each is carried from the start of the file to the gap
 * starts of the signatures' ranges [0 a b c] and its state kept at each, so
 * that a signature hashes only its own tail b..b+c on a copy of the state at
 * a. */
typedef struct pdf_range_digests pdf_range_digests;

/* What the checks of one document's signatures share in one verification,
 * made and dropped by the verification (digests and chains optional). */
typedef struct
{
	pdf_range_digests *digests;
	pdf_revision_cache *revisions;
	cert_stack_cache *chains; /* the records' certificate chains */
} pdf_verify_run;

/* Verifies one field into the record through what the run shares; never
 * raises. */
void verifypdf_widget(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *w, const pdf_verify_run *run,
	pdf_signature_record *rec);

/* Descriptive members from the contents (no verdicts). */
void pdf_signature_parse_pkcs7(pdf_signature_record *rec);
void pdf_signature_fill_gm_seal(pdf_signature_record *rec);
void pdf_signature_parse_timestamp(pdf_signature_record *rec);

/* Running digests for the gap starts of the given signature fields. */
pdf_range_digests *pdf_new_range_digests(fz_context *ctx, pdf_document *doc, const pdf_signature_widget *items,
	int n);
/* Running digests for the gap starts of another's (the same file's bytes
 * opened by another thread), none of them carried yet; model is only read. */
pdf_range_digests *pdf_new_range_digests_like(fz_context *ctx, const pdf_range_digests *model);
void pdf_drop_range_digests(fz_context *ctx, pdf_range_digests *digests);

/* Digest of the field's signed byte ranges into out (EVP_MAX_MD_SIZE bytes);
 * the length, or 0 when the digest fails. Ranges [0 a b c] continue the
 * document's running digest (digests, optional); others are hashed whole.
 * Raises for unusable ranges. */
unsigned int pdf_signature_digest_ranges(fz_context *ctx, pdf_document *doc, pdf_obj *field,
	pdf_range_digests *digests, const EVP_MD *md, unsigned char *out);

/* Status of a PKCS#7 (kinds 1, 2, 3, 5, 6) over the signed ranges; on a
 * verified time-stamp token sets rec->ts_time. */
int pkcs7_verify_detached(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec);

/* Status of a GM seal signature (kinds 4, 7) over the signed ranges; a seal
 * whose maker's signature does not verify also gets its reason. */
int gm_seal_check_signature(fz_context *ctx, pdf_document *doc, pdf_obj *field, pdf_range_digests *digests,
	pdf_signature_record *rec);

/* The DSS/VRI entry of the signature, keyed over /Contents with its padding
 * or over the DER signature alone; NULL when there is none. */
pdf_obj *lookup_vri_entry(fz_context *ctx, pdf_document *doc, const pdf_signature_record *rec);

/* One seal item of a kind 4 or 7 signature in a new zero-terminated buffer
 * (free()); 1 when it has a positive length. */
int gm_seal_data_item(const unsigned char *data, int len, unsigned int item, int kind, unsigned char **out, int *out_len);

/* What the first certificate of a chain must be marked for. */
enum
{
	CERT_USAGE_SIGNING = 0, /* a key usage, when present, with digitalSignature */
	CERT_USAGE_ANY = 1,
	CERT_USAGE_TIME_STAMPING = 2 /* the extended key usage timeStamping */
};

/* Verifies the first certificate of a PEM chain with the chain at the time
 * (now when 0) into *result: 0, an X509_V_ERR_* number, 2 without a
 * certificate, 39 without digitalSignature, 26 without timeStamping. */
void cert_pem_verify_at_time(int usage, const char *pem, int len, time64 at, int *result);

/* Certificate pass: a verified time stamp is kept only when its authority
 * chains to the trust store at its time with timeStamping (else ts_time
 * becomes 0 and a signature time stamp gives status 9); each chain of the
 * record is then verified at the time of the trusted time stamp, else now.
 * A nested record is checked the same way, and a failure of its chains
 * becomes the outer record's signer_chain_result when that one passed. The
 * chains are read through chains (optional). */
void pdf_signature_check_certs(pdf_signature_record *rec, cert_stack_cache *chains);

/* Checks signer and chain against the DER of a signed revocation-information
 * attribute (SEQUENCE of [0] CRLs, [1] OCSP responses, [2] other) at *at,
 * decoding through cache (optional): 0 confirmed, 23 revoked, 1 undetermined
 * or malformed. */
int pkcs7_check_revocation_attribute(X509 *signer, STACK_OF(X509) *chain, const unsigned char *der, int len,
	const time64 *at, pdf_revocation_cache *cache);

/* Revocation pass of a record whose status is 0 and of its nested record:
 * the document's own data first, decoded through the document's cache
 * (optional), then online; the record's chains read through chains
 * (optional); never raises. */
void pdf_signature_revocation_check(fz_context *ctx, pdf_document *doc, pdf_signature_record *rec,
	pdf_revocation_cache *cache, cert_stack_cache *chains);

/* Status of a gm_seal_verify result. */
int gm_seal_status(int result);

#endif
