/* A whole PDF file from outside through the verifier: every signature field
 * with its revision, the changes made after it and the document's encryption.
 * A file encrypted for the test recipient (FUZZ_RECIPIENT, a PEM certificate
 * and its key beside it) opens with that key, as with the user's own. */
#include "pdf-pubsec.h"
#include "pdf-verify.h"

#include <openssl/pem.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static fz_context *ctx;
static X509 *recipient;
static EVP_PKEY *recipient_key;
static char input[4096];

static int
lookup_recipient(void *opaque, const X509_NAME *issuer, const ASN1_INTEGER *serial, X509 **cert, EVP_PKEY **key)
{
	(void)opaque;
	if (!recipient || X509_NAME_cmp(X509_get_issuer_name(recipient), issuer) != 0
		|| ASN1_INTEGER_cmp(X509_get0_serialNumber(recipient), serial) != 0)
		return 0;
	X509_up_ref(recipient);
	*cert = recipient;
	if (recipient_key)
	{
		EVP_PKEY_up_ref(recipient_key);
		*key = recipient_key;
	}
	return 1;
}

static void
load_recipient(void)
{
	FILE *file = fopen(FUZZ_RECIPIENT ".pem", "r");

	if (file)
	{
		recipient = PEM_read_X509(file, NULL, NULL, NULL);
		fclose(file);
	}
	file = fopen(FUZZ_RECIPIENT ".key", "r");
	if (file)
	{
		recipient_key = PEM_read_PrivateKey(file, NULL, NULL, NULL);
		fclose(file);
	}
	if (!recipient || !recipient_key)
		fprintf(stderr, "fuzz_pdf_file: no test recipient at %s\n", FUZZ_RECIPIENT);
	pdf_pubsec_set_key_lookup(lookup_recipient, NULL);
}

static void
remove_input(void)
{
	remove(input);
}

int
LLVMFuzzerInitialize(int *argc, char ***argv)
{
	const char *tmp = getenv("TMPDIR");
	int fd;

	(void)argc;
	(void)argv;
	ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
	snprintf(input, sizeof input, "%s/fuzz-pdf-XXXXXX", tmp ? tmp : "/tmp");
	fd = mkstemp(input);
	if (!ctx || fd < 0)
		abort();
	close(fd);
	atexit(remove_input);
	load_recipient();
	return 0;
}

int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	pdf_info info = { 0 };
	FILE *file = fopen(input, "wb");

	if (!file)
		return 0;
	fwrite(data, 1, size, file);
	fclose(file);
	fz_try(ctx)
		pdf_verify_file(ctx, input, &info);
	fz_catch(ctx)
	{
		/* A refused file is an outcome like any other. */
	}
	pdf_drop_signature_records(ctx, info.head);
	free(info.recipient_cert);
	return 0;
}
