#pragma once

// The program's GM seal signature functions, exported with C linkage.
//
// Status codes of the item getters:
//   0  success; also for an item number the getter does not know
//   2  null signature bytes or null length
//   4  the bytes do not decode as the getter's structure
//   7  item 8: no time stamp, or an empty one
//   21 second call: the caller's length is smaller than the item
//   22 items 4-7: the stored time cannot be converted or formatted
//   24 GetGMSealDataWithType item 9: no extensions, or the first
//      extension's identifier is not 1.2.156.10197.1.501
//   25 GetGMSealDataWithType item 9, second call: the extension value is empty
//
// Two-call protocol: with a null destination the item's length is stored in
// *length; the caller allocates *length + 1 zeroed bytes and calls again with
// that buffer and the same length. No terminating NUL is written.
//
// Status codes of VerifyGMSignature, first failing check decides:
//   0  all checks passed
//   2  null signature bytes
//   23 the bytes decode neither as SESSignature nor as SESSignatureGM
//   5  the signature (the seal within it included) fails its constraint check
//   15 no digest given, or toSign.dataHash differs from it
//   17 the signer certificate is not in the seal's certificate list
//   18 the signing time is not strictly inside the signer certificate's validity
//   16 the seal's creation time is not strictly inside the seal maker
//      certificate's validity, or now or the signing time is outside the
//      seal's validity
//   19 the signature value does not verify over toSign with the signer certificate
//   20 the seal maker's signature does not verify over esealInfo with the
//      seal maker's certificate
//
// gm_seal_verify, not exported, makes the same checks for the program's PDF
// verifier and tells the seal's own faults apart from the rest. Where
// VerifyGMSignature gives 16: 26 the signing time lies outside the seal's
// validity (or the signature states none and now does), 27 now lies outside
// it while the signing time lies inside (the seal has expired, or not begun,
// since), 29 the seal's creation time is not strictly inside its maker
// certificate's validity (or cannot be read). Where it gives 5 because the
// seal itself fails its constraint check: 28.

#ifdef __cplusplus
extern "C" {
#endif

#define GMSEAL_EXPORT __attribute__((visibility("default")))

enum {
    GMSEAL_OK = 0,
    GMSEAL_NO_DATA = 2,
    GMSEAL_NOT_DECODABLE = 4,
    GMSEAL_CONSTRAINTS = 5,
    GMSEAL_NO_TIMESTAMP = 7,
    GMSEAL_DIGEST_MISMATCH = 15,
    GMSEAL_SEAL_INVALID = 16,
    GMSEAL_SIGNER_NOT_IN_SEAL = 17,
    GMSEAL_SIGNER_NOT_VALID_AT_SIGNING = 18,
    GMSEAL_SIGNATURE_INVALID = 19,
    GMSEAL_SEAL_SIGNATURE_INVALID = 20,
    GMSEAL_LENGTH_TOO_SMALL = 21,
    GMSEAL_TIME_UNREADABLE = 22,
    GMSEAL_NO_SIGNATURE = 23,
    GMSEAL_NO_EXTENSION = 24,
    GMSEAL_EMPTY_EXTENSION = 25,
    GMSEAL_SEAL_NOT_IN_PERIOD = 26,
    GMSEAL_SEAL_EXPIRED = 27,
    GMSEAL_SEAL_MALFORMED = 28,
    GMSEAL_MAKER_NOT_VALID_AT_CREATION = 29
};

GMSEAL_EXPORT int GetGMSealDataWithType(const char* data, int count, unsigned int item, void* dest, int* length);
GMSEAL_EXPORT int GetGM31SealDataWithType(const char* data, int count, unsigned int item, void* dest, int* length);
GMSEAL_EXPORT int VerifyGMSignature(const char* data, int count, unsigned char* digest, int digestLength);
int gm_seal_verify(const char* data, int count, const unsigned char* digest, int digestLength);

#ifdef __cplusplus
}
#endif
