#ifndef NIMBRA_PDF_VERIFY_H
#define NIMBRA_PDF_VERIFY_H

/*
 * PDF signature verification on MuPDF: one record per signature field of a
 * document, with the facts found (kind, contents, chains, time stamp, seal
 * items, coverage) and one status.
 *
 * Ownership: pdf_verify_file hands the caller info->head and every record
 * reachable through next; release the list with pdf_drop_signature_records
 * (or one record with pdf_drop_signature_record, which does not follow next).
 * A nested record belongs to its outer record. info->recipient_cert is
 * released with free().
 *
 * Errors: pdf_verify_file raises MuPDF errors (fz_try/fz_catch in the caller;
 * C++ callers wrap the call in a C function of their own). Verification
 * outcomes are never errors: they are statuses in the records.
 */

#include "seal-reason.h"

#include <mupdf/fitz.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum
{
	PDF_SIG_KIND_NONE = 0,
	PDF_SIG_KIND_PKCS7 = 1,
	PDF_SIG_KIND_TRAILING_PKCS7 = 2, /* nested records only */
	PDF_SIG_KIND_PKCS7_SM3 = 3,
	PDF_SIG_KIND_GM_SEAL = 4, /* /Filter GM.PKILite, SESSignature */
	PDF_SIG_KIND_PKCS7_WITH_SEAL = 5,
	PDF_SIG_KIND_PKCS7_WITH_PKCS7 = 6,
	PDF_SIG_KIND_GM_0031 = 7 /* /SubFilter GM.0031, SESSignatureGM */
} pdf_signature_kind;

typedef enum
{
	PDF_SIG_OK = 0,
	PDF_SIG_NOT_SIGNED = 1,
	PDF_SIG_CHANGED = 3, /* digest or signature value mismatch, or a forbidden change after signing */
	PDF_SIG_SIGNER_NOT_IN_SEAL = 6,
	PDF_SIG_SEAL_INVALID = 8,
	PDF_SIG_TIMESTAMP_INVALID = 9,
	PDF_SIG_SEAL_CHECK_FAILED = 10,
	PDF_SIG_TIME_NOT_IN_VALIDITY = 12,
	PDF_SIG_SIGNER_REVOKED = 14,
	PDF_SIG_UNKNOWN = 21 /* cannot verify: undecodable data, unsupported algorithm, missing signer
	                      * certificate, unreadable field, a file that cannot be judged */
} pdf_signature_status;

/* Chain results are 0 for a valid chain or a certificate-verification error
 * number; this value, used by no such error, says the chain was not checked. */
#define PDF_CHAIN_NOT_CHECKED (-1000)

/* Encryption of the file (pdf_info.encrypt_kind). */
enum
{
	PDF_ENCRYPTED_NOT = 0, /* not encrypted, or opens with the empty password */
	PDF_ENCRYPTED_PASSWORD = 1, /* standard handler, the empty password fails */
	PDF_ENCRYPTED_CERTIFICATE = 2 /* Adobe.PubSec */
};

typedef struct pdf_signature_change pdf_signature_change;
typedef struct pdf_signature_record pdf_signature_record;

/* Kind of change written after a signature (pdf_signature_record.later_change),
 * the widest seen. */
enum
{
	PDF_LATER_NONE = 0,
	PDF_LATER_LTV = 1, /* validation data (/DSS) or a document time stamp only */
	PDF_LATER_FORM = 2, /* form filling, signature fields added or signed */
	PDF_LATER_ANNOTS = 3, /* annotations added, changed or deleted */
	PDF_LATER_OTHER = 4 /* anything else: the signature no longer vouches for the document */
};

/* An object changed after the signed range: every annotation, and every
 * object whose change is not allowed. */
struct pdf_signature_change
{
	int num; /* object number */
	char what[64]; /* "changed", "added", "freed", "page changed", ... */
	int violation;
	int page;
	int change_kind;
	float rect[4];
	char type[16];
	char subtype[16];
	char ft[16];
	pdf_signature_change *next;
};

/* Times are seconds since 1970-01-01 UTC; buffers are malloc'd and owned by the record. */
struct pdf_signature_record
{
	int status; /* pdf_signature_status */
	unsigned char *contents; /* /Contents bytes, padding included */
	int contents_len;
	struct pkcs7_st *p7; /* the contents as signed data, decoded once by the parse; NULL otherwise */
	char algorithm[32];
	int kind; /* pdf_signature_kind */
	int signer_chain_result;
	char *signer_chain_pem;
	int signer_chain_pem_len;
	int signer_online_result;
	int tsa_chain_result;
	unsigned char *ts_token; /* DER time-stamp token */
	int ts_token_len;
	unsigned char *vri_ts; /* /TS stream of the DSS/VRI entry */
	int vri_ts_len;
	char ts_algorithm[32];
	char *tsa_chain_pem;
	int tsa_chain_pem_len;
	int64_t ts_time; /* genTime of a verified time-stamp token; 0 otherwise */
	int tsa_online_result;
	int gm_signer_chain_result;
	int gm_maker_chain_result;
	char *gm_maker_chain_pem;
	int gm_maker_chain_pem_len;
	char *gm_signer_chain_pem;
	int gm_signer_chain_pem_len;
	unsigned char *seal_name; /* NUL-terminated */
	int seal_name_len;
	unsigned char *seal_picture;
	int seal_picture_len;
	int64_t seal_created;
	int64_t seal_valid_from;
	int64_t seal_valid_to;
	int64_t gm_sign_time;
	int gm_signer_online_result;
	int gm_maker_online_result;
	int64_t sign_time; /* /M: the signer's own claim, never a check time */
	char reason[1024]; /* UTF-8 */
	char location[1024]; /* UTF-8 */
	char contact_info[1024]; /* UTF-8 */
	char field_name[256]; /* UTF-8 */
	int page; /* zero-based; -1 when unknown or the rectangle has no size */
	int locked;
	int ltv;
	int certified;
	int docmdp_p;
	float rect[4];
	/* 1 when /ByteRange covers the file from its start to the end of the
	 * signature's revision except exactly the /Contents string. */
	int coverage_ok;
	int reason_code; /* seal_reason: why the status is PDF_SIG_UNKNOWN, or the seal's own fault
		behind PDF_SIG_SEAL_INVALID or PDF_SIG_SEAL_CHECK_FAILED; else SEAL_REASON_NONE */
	char unverified_reason[96]; /* the reason's English sentence, for logs; else empty */
	pdf_signature_change *changes; /* objects changed after the signed range */
	int later_change; /* PDF_LATER_* */
	int online_skipped; /* 1 when downloads for it were skipped or cut short: the document's time for them ran out */
	pdf_signature_record *nested; /* kinds 5 and 6; owned by this record */
	pdf_signature_record *next;
};

/* Signature fields of a document verified at the most; the others are
 * counted in pdf_info.unchecked_fields. */
#define PDF_MAX_SIGNATURE_FIELDS 10000
/* Levels of /Kids below /Fields that are searched for signature fields. */
#define PDF_MAX_FIELD_DEPTH 64

typedef struct
{
	pdf_signature_record *head; /* non-null on entry: find the record with the same contents */
	int unchecked_fields; /* signature fields beyond PDF_MAX_SIGNATURE_FIELDS or PDF_MAX_FIELD_DEPTH, not verified */
	int encrypt_kind;
	unsigned char *recipient_cert;
	int recipient_cert_len;
	int crypt_method; /* 1 RC4, 2 AES, 0 other */
	int key_length;
	int permissions;
	int encrypt_metadata;
} pdf_info;

/* Opens path (UTF-8), verifies every signature field into info and closes
 * the file. Clear info before the call (except head in find mode). Raises
 * "verify pdf, param invalid" for a null argument, and the engine's error
 * when the file cannot be opened. A certificate-encrypted file opens with
 * the user's key (pdf-pubsec.h) or raises; a file that needs a user
 * password raises with info->encrypt_kind PDF_ENCRYPTED_PASSWORD. With a
 * context that has locks, the fields of a file with many may be checked on
 * helper threads too, each with an engine context of its own that calls the
 * context's allocator without locks (as the engine's default, malloc, can
 * be called); the records are the same either way. */
void pdf_verify_file(fz_context *ctx, const char *path, pdf_info *info);

/* Bytes of signed files fed to digests since the process started (every
 * thread, every digest method). */
int64_t pdf_signature_hashed_bytes(void);

/* Maps of a document revision built for the judgement of changes after
 * signing since the process started (every thread). */
int pdf_revision_maps_built(void);

/* Signature fields verified by helper threads, beside the calling one,
 * since the process started. */
int pdf_verify_fields_helped(void);

/* Releases one record, its buffers, changes and nested record; not next. */
void pdf_drop_signature_record(fz_context *ctx, pdf_signature_record *record);

/* Releases a list linked through next. */
void pdf_drop_signature_records(fz_context *ctx, pdf_signature_record *head);

#ifdef __cplusplus
}
#endif

#endif
