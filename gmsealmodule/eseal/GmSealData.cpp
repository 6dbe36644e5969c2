/*
 * Implements the exported seal functions. The item getters decode the bytes as one of the two
 * signature structures and return the picked item's two-call delivery. Verification tries
 * SESSignature first, then SESSignatureGM, and runs GmSignatureVerifier over a common view at the
 * current time. VerifyGMSignature folds gm_seal_verify's finer seal codes into the exported 5 and
 * 16.
 */
#include "GmSealData.h"

#include "GmSealItems.h"
#include "GmSignatureVerifier.h"

namespace {

using namespace GmSeal;

// decode and pick are passed in so both structures share the null checks and status codes. deliver
// copies out of the decoded structure before the owner frees it at the end of this call.
template <class Decode, class Pick>
int sealItem(const char* data, int count, unsigned item, void* dest, int* length, Decode decode, Pick pick)
{
    if (!data || !length)
        return GMSEAL_NO_DATA;
    const auto signature = decode(data, count);
    if (!signature)
        return GMSEAL_NOT_DECODABLE;
    return pick(*signature, item).deliver(dest, length);
}

time_t currentTime()
{
    const time_t now = time(nullptr);
    return now != 0 ? now : time(nullptr);
}

int verifyView(const GmSealView& view, const unsigned char* digest, int digestLength)
{
    // A null digest or a non-positive length becomes an empty span, which the status table reports
    // as 15.
    const ByteSpan given = digest && digestLength > 0 ? ByteSpan{digest, static_cast<size_t>(digestLength)}
                                                      : ByteSpan{};
    return GmSignatureVerifier(view, currentTime()).verify(given);
}

} // namespace

int GetGMSealDataWithType(const char* data, int count, unsigned int item, void* dest, int* length)
{
    return sealItem(data, count, item, dest, length, decodeSignature, GmSealItem::fromSignature);
}

int GetGM31SealDataWithType(const char* data, int count, unsigned int item, void* dest, int* length)
{
    return sealItem(data, count, item, dest, length, decodeSignatureGM, GmSealItem::fromSignatureGM);
}

int VerifyGMSignature(const char* data, int count, unsigned char* digest, int digestLength)
{
    // 28 maps back to 5, and 26, 27 and 29 map to 16, so exported callers see only the codes
    // listed for VerifyGMSignature.
    switch (const int result = gm_seal_verify(data, count, digest, digestLength)) {
    case GMSEAL_SEAL_MALFORMED:
        return GMSEAL_CONSTRAINTS;
    case GMSEAL_SEAL_NOT_IN_PERIOD:
    case GMSEAL_SEAL_EXPIRED:
    case GMSEAL_MAKER_NOT_VALID_AT_CREATION:
        return GMSEAL_SEAL_INVALID;
    default:
        return result;
    }
}

int gm_seal_verify(const char* data, int count, const unsigned char* digest, int digestLength)
{
    if (!data)
        return GMSEAL_NO_DATA;
    // A byte string that decodes as SESSignature is verified only in that form; SESSignatureGM is
    // tried only when the first decode fails.
    if (const OwnedSignature signature = decodeSignature(data, count))
        return verifyView(GmSealView::fromSignature(*signature), digest, digestLength);
    if (const OwnedSignatureGM signature = decodeSignatureGM(data, count))
        return verifyView(GmSealView::fromSignatureGM(*signature), digest, digestLength);
    return GMSEAL_NO_SIGNATURE;
}
