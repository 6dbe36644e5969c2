#ifndef SEAL_REASON_H
#define SEAL_REASON_H

/* Why a signature or seal could not be verified, or why it is not
 * authentic: one code for each reason the verifiers give, shared by the PDF
 * verifier (C), the OFD seal and signature checks and the program, which
 * shows each in the user's language. The English sentences are for logs. */

#define SEAL_REASONS(X) \
	/* PDF signatures */ \
	X(SEAL_REASON_FILE_DAMAGED, "the file is damaged, so changes after signing cannot be judged") \
	X(SEAL_REASON_SHA1_SUBFILTER, "adbe.pkcs7.sha1 signatures are not supported") \
	X(SEAL_REASON_UNREADABLE, "the signature or the updates after it could not be read") \
	X(SEAL_REASON_NOT_CHECKED, "the signature could not be checked") \
	X(SEAL_REASON_SIGNER_CERT_MISSING, "the signer's certificate is not in the signature") \
	X(SEAL_REASON_SIGNATURE_ALGORITHM, "the signature algorithm is not supported") \
	X(SEAL_REASON_DIGEST_ALGORITHM, "the digest algorithm is not supported") \
	X(SEAL_REASON_DIGEST_FAILED, "the signed bytes could not be digested") \
	X(SEAL_REASON_UNDECODABLE, "the signature data cannot be decoded") \
	X(SEAL_REASON_SIGNER_NOT_IN_SEAL, "the signer is not authorised by the seal") \
	X(SEAL_REASON_SEAL_INVALID, "the seal is not valid") \
	X(SEAL_REASON_TIMESTAMP_UNTRUSTED, "the time stamp is not trusted") \
	X(SEAL_REASON_SIGNER_NOT_VALID_THEN, "the signer's certificate was not valid at the signing time") \
	X(SEAL_REASON_SIGNER_REVOKED, "the signer's certificate is revoked") \
	/* seals, PDF and OFD */ \
	X(SEAL_REASON_SEAL_NOT_AUTHENTIC, "the seal is not authentic: its maker's signature does not verify") \
	X(SEAL_REASON_SEAL_NOT_IN_PERIOD, "the seal was not valid at the signing time") \
	X(SEAL_REASON_SEAL_EXPIRED, "the seal has expired") \
	X(SEAL_REASON_MAKER_UNTRUSTED, "the seal's maker is not trusted") \
	X(SEAL_REASON_SEAL_MALFORMED, "the seal's data does not conform to its format") \
	X(SEAL_REASON_MAKER_NOT_VALID_THEN, "the seal maker's certificate was not valid when the seal was made") \
	/* OFD seals and signatures */ \
	X(SEAL_REASON_ENTRY_TYPES_DISAGREE, "entries of different types name one Signature.xml") \
	X(SEAL_REASON_NO_SIGNATURE_VALUE, "no signature value found") \
	X(SEAL_REASON_UNKNOWN_DIGEST_METHOD, "unknown digest method %1") \
	X(SEAL_REASON_NOT_A_SIGNATURE_LIST, "the signature list is not a signature list") \
	X(SEAL_REASON_DOCUMENT_UNPROTECTED, "the seal does not protect the document shown") \
	X(SEAL_REASON_PAGE_UNPROTECTED, "the seal does not protect the page it stands on") \
	X(SEAL_REASON_UNSUPPORTED_DIGEST, "unsupported digest algorithm") \
	X(SEAL_REASON_NO_SIGNER_CERT, "no signer certificate") \
	X(SEAL_REASON_UNSUPPORTED_SIGNATURE, "unsupported signature algorithm") \
	X(SEAL_REASON_BARE_SIGNATURE_VALUE, "a bare signature value without the signer's certificate") \
	X(SEAL_REASON_NOT_SIGNED_DATA, "the signature value is not a signed-data structure") \
	X(SEAL_REASON_OTHER_CONTENT, "the signature covers other data than Signature.xml") \
	X(SEAL_REASON_NO_SIGNER, "the signed data has no signer")

#define SEAL_REASON_ENUM(code, text) code,

typedef enum
{
	SEAL_REASON_NONE = 0,
	SEAL_REASONS(SEAL_REASON_ENUM)
	SEAL_REASON_COUNT
} seal_reason;

#undef SEAL_REASON_ENUM

#define SEAL_REASON_CASE(code, text) case code: return text;

/* The English sentence of a code, "%1" standing for a value it names; ""
 * for SEAL_REASON_NONE and unknown codes. */
static inline const char *seal_reason_text(int code)
{
	switch (code)
	{
	SEAL_REASONS(SEAL_REASON_CASE)
	default:
		return "";
	}
}

#undef SEAL_REASON_CASE

#endif
