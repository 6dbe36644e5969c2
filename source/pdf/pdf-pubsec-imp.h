#ifndef NIMBRA_PDF_PUBSEC_IMP_H
#define NIMBRA_PDF_PUBSEC_IMP_H

/* The crypt record of the public-key security handler. */

#include "pdf-pubsec.h"

#include <openssl/pkcs7.h>

enum
{
	PDF_CRYPT_HANDLER_STANDARD = 1,
	PDF_CRYPT_HANDLER_PUBSEC = 2
};

enum
{
	PDF_CRYPT_METHOD_NONE = 0,
	PDF_CRYPT_METHOD_RC4 = 1,
	PDF_CRYPT_METHOD_AESV2 = 2,
	PDF_CRYPT_METHOD_AESV3 = 3
};

typedef struct
{
	int method;
	int length; /* bits */
} pdf_pubsec_filter;

typedef struct
{
	pdf_obj *id; /* first element of the trailer's /ID, or NULL */
	int handler;
	int v;
	int length; /* file key length in bits */
	pdf_obj *cf;
	pdf_obj *recipients; /* the /Recipients array whose entry opened the file */
	pdf_pubsec_filter stmf;
	pdf_pubsec_filter strf;
	int r;
	int p;
	int encrypt_metadata;
	unsigned char key[32];
	unsigned char *recipient_cert_der; /* fz_malloc */
	int recipient_cert_der_len;
} pdf_pubsec_crypt;

/* Builds the record from an "Adobe.PubSec" encryption dictionary and the
 * trailer's /ID, opening a recipient entry with the registered key lookup. */
pdf_pubsec_crypt *pdf_new_pubsec_crypt(fz_context *ctx, pdf_obj *enc, pdf_obj *id);
void pdf_drop_pubsec_crypt(fz_context *ctx, pdf_pubsec_crypt *crypt);

void pdf_parse_crypt_filter(fz_context *ctx, pdf_pubsec_filter *cf, pdf_pubsec_crypt *crypt, pdf_obj *name);
void pdf_pubsec_parse_recipients(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *dict);
void pdf_pubsec_compute_key(fz_context *ctx, pdf_pubsec_crypt *crypt, const unsigned char seed[20]);

/* The registered key lookup; 0 without one. */
int pdf_pubsec_lookup_key(const X509_NAME *issuer, const ASN1_INTEGER *serial, X509 **cert, EVP_PKEY **key);

/* The first recipient of an enveloped PKCS#7 that the user holds a fitting
 * key for; 1 with new references in *cert and *key, else 0. */
int pdf_pubsec_find_recipient_key(PKCS7 *p7, X509 **cert, EVP_PKEY **key);

/* The engine's crypt record for the standard-handler dictionary equivalent
 * to the record, holding its file key. */
pdf_crypt *pdf_pubsec_new_engine_crypt(fz_context *ctx, pdf_pubsec_crypt *crypt, pdf_obj *trailer_id);

#endif
