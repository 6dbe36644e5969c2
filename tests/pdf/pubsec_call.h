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

/* Writes a one-page file, not encrypted, whose contents are padding spaces. 0, or -1. */
int write_padded_pdf(fz_context *ctx, const char *path, size_t padding);

/* Reads the recipients of the file, then opens it for a recipient, on a
 * context of its own; the largest single allocation that took. *recipients
 * is the count read, -1 when either call failed. */
size_t largest_allocation_opening(const char *path, int *recipients);

#ifdef __cplusplus
}
#endif

#endif
