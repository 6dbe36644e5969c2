#ifndef NIMBRA_PDF_PUBSEC_H
#define NIMBRA_PDF_PUBSEC_H

/*
 * Documents encrypted for recipients with the public-key security handler
 * "Adobe.PubSec" (ISO 32000-1, 7.6.4). The engine knows only the standard
 * handler, so such a file is opened from a copy in memory whose /Encrypt
 * keys are hidden; once the engine has read the trailer the copy gets its
 * original bytes back, the file key is derived from the recipient entry
 * that one of the user's keys opens, and the document is given the engine's
 * own crypt record for the equivalent standard-handler dictionary holding
 * that key. Every other file goes to the engine's own open.
 *
 * The user's keys come from a lookup the program registers; it runs inside
 * the engine's error guards, so it must show nothing and never throw.
 */

#include <mupdf/pdf.h>
#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Finds the certificate with this issuer and serial among the user's and
 * hands out new references to it and its private key (NULL when the key is
 * not at hand). 1 when a certificate matched, else 0. */
typedef int (pdf_pubsec_key_lookup_fn)(void *opaque, const X509_NAME *issuer, const ASN1_INTEGER *serial,
	X509 **cert, EVP_PKEY **key);

/* Registers the process-wide key lookup; NULL removes it (no key is found). */
void pdf_pubsec_set_key_lookup(pdf_pubsec_key_lookup_fn *fn, void *opaque);

/* Why pdf_open_recipient_document refused a file. */
typedef enum
{
	PDF_OPEN_REFUSED_NOT = 0,
	PDF_OPEN_REFUSED_NO_KEY = 1, /* "not found useful recipient" */
	PDF_OPEN_REFUSED_REVOKED = 2, /* "crypt cert revoked" */
	PDF_OPEN_REFUSED_ENCRYPTION = 3 /* another failure of the public-key handler */
} pdf_open_refusal;

/* Opens a PDF file (UTF-8 path). A certificate-encrypted file opens with
 * the user's key after its recipient certificate passed the revocation
 * check; its failures set *refusal (optional) before raising. */
pdf_document *pdf_open_recipient_document(fz_context *ctx, const char *filename, pdf_open_refusal *refusal);

/* 1 when the document was opened for a recipient with the public-key handler. */
int pdf_is_cert_encrypted(fz_context *ctx, pdf_document *doc);

/* 1 when the document needs a user password: never for the public-key
 * handler, else when the empty password does not authenticate. */
int pdf_pubsec_needs_password(fz_context *ctx, pdf_document *doc);

/* A copy (fz_malloc) of the DER recipient certificate whose key opened the
 * document in *buf; its length, 0 for any other document. */
int pdf_pubsec_copy_recipient(fz_context *ctx, pdf_document *doc, unsigned char **buf);

/* A recipient named by a certificate-encrypted file. */
typedef struct
{
	X509_NAME *issuer;
	ASN1_INTEGER *serial;
} pdf_pubsec_recipient_id;

/* Reads the recipients' issuers and serials from the file's encryption
 * dictionary without decrypting anything. *ids is released with
 * pdf_pubsec_drop_recipient_ids; the result is their count, 0 for a file
 * that is not certificate-encrypted. */
int pdf_pubsec_load_recipient_ids(fz_context *ctx, const char *filename, pdf_pubsec_recipient_id **ids);
void pdf_pubsec_drop_recipient_ids(pdf_pubsec_recipient_id *ids, int count);

#ifdef __cplusplus
}
#endif

#endif
