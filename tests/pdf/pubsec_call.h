#ifndef PDF_TEST_PUBSEC_CALL_H
#define PDF_TEST_PUBSEC_CALL_H

#include "pdf-pubsec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What opening a file for a recipient gave. */
typedef struct
{
	int opened; /* 1 when pdf_open_recipient_document returned a document */
	pdf_open_refusal refusal;
	char error[256]; /* the engine's message of a failure */
	char text[256]; /* the first page's text */
	char producer[128]; /* /Info/Producer */
	int cert_encrypted;
	int needs_password;
	int recipient_len; /* pdf_pubsec_copy_recipient */
	char method[16];
	int key_length;
	int permissions;
} pubsec_opened;

void pubsec_open_call(fz_context *ctx, const char *path, pubsec_opened *out);

/* Writes a one-page file encrypted by the engine with the standard handler
 * (AES-128) and the user password (may be empty). 0, or -1. */
int write_password_pdf(fz_context *ctx, const char *path, const char *user_password);

#ifdef __cplusplus
}
#endif

#endif
