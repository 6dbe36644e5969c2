#ifndef NIMBRA_UTIL_OSSL_H
#define NIMBRA_UTIL_OSSL_H

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/safestack.h>
#include <openssl/x509.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Seconds since 1970-01-01 00:00 UTC. */
typedef int64_t time64;

/* Error indicator of asn1_time_to_time64. */
enum
{
	ASN1_TIME_OK = 0,
	ASN1_TIME_FORMAT = 1, /* format or field out of range */
	ASN1_TIME_RANGE = 2 /* not representable, or local time not convertible */
};

/* Adds an IA5 string to a sorted list of unique strings, creating the list.
 * 1 on success or when there was nothing to add; 0 when the list could not be
 * extended (the list is then freed and *list set to NULL). */
int ossl_string_stack_add_unique(STACK_OF(OPENSSL_STRING) **list, const ASN1_STRING *text);
int ossl_string_stack_cmp(const char *const *a, const char *const *b);
void ossl_string_stack_free(STACK_OF(OPENSSL_STRING) *list);

/* Reads count decimal digits at *cursor; sets *error to ASN1_TIME_FORMAT on a
 * non-digit or a value outside [min, max]. */
int asn1_time_read_digits(const char **cursor, int count, int min, int max, int *error);

/* A UTCTime or GeneralizedTime as seconds since 1970; 0 with *error set on failure.
 * error may be NULL. A GeneralizedTime without a zone is local time. */
time64 asn1_time_to_time64(const ASN1_TIME *time, int *error);

/* One-shot digest into out (gm_digest_size(md) bytes). 1 on success. */
int ossl_digest_buffer(const void *data, size_t len, const EVP_MD *md, unsigned char *out);

/* The certificates as PEM text in a new zero-terminated buffer (free()).
 * 1 on success; 0 for a NULL or empty list or a failure, outputs untouched. */
int cert_stack_to_pem(STACK_OF(X509) *certs, char **text, size_t *len);

/* A copy of a memory BIO's bytes in a new buffer (free()); out may be NULL to
 * ask only for the length. 0 when there were bytes, 1 when there is nothing. */
int bio_mem_to_buffer(BIO *bio, unsigned char **out, size_t *len);

/* Decodes RFC 4648 Base64 (line breaks skipped, '=' or a foreign character
 * ends the input). *len holds the capacity of out and receives the full
 * decoded length; when that exceeds a capacity above 0, the first capacity
 * bytes of out are zeroed. Returns out. */
unsigned char *base64_decode(const char *text, size_t text_len, unsigned char *out, size_t *len);

/* A date text ("D:20200102030405+08'00'" with the format "%04d%02d%02d%02d%02d%02d",
 * or "2020/1/2 3:4:5" with "%d/%d/%d %d:%d:%d") as seconds since 1970 UTC. A zone
 * "Z", "+HH'mm'" or "-HH'mm'" after the six fields is applied; without one
 * the fields are UTC. 0 on failure. */
time64 pdf_date_to_time64(const char *text, const char *format);

/* The object number of a dotted identifier the verifier handles; 0 when unknown. */
int oid_to_nid(const char *oid);

#ifdef __cplusplus
}
#endif

#endif
