/*
 * Wraps the asn1c runtime for seal structures. Decoding, encoding, freeing and constraint checks
 * all run under one process-wide mutex. Setters fill OCTET STRING, BIT STRING, OBJECT IDENTIFIER
 * and time members, each returning false on failure. Time readers return std::nullopt when the
 * asn1c conversion fails.
 */
#include "SealAsn.h"

#include "BerNesting.h"
#include "TBuffer.h"

#include <cerrno>
#include <mutex>

namespace SealAsn {

namespace {

// The generated code sets a derived type's descriptor up from its base's on
// every call into it (writing into the shared descriptors), so the runtime
// is entered by one thread at a time.
std::mutex& runtimeLock()
{
    // A function-local static is built on first use, and since C++11 that construction is
    // thread-safe.
    static std::mutex lock;
    return lock;
}

} // namespace

void Release::operator()(void* structure) const
{
    // A null pointer needs no lock. Flag 0 makes free_struct release the structure itself as well
    // as its members.
    if (!structure)
        return;
    const std::lock_guard<std::mutex> held(runtimeLock());
    type->free_struct(type, structure, 0);
}

void freeContents(asn_TYPE_descriptor_t* type, void* structure)
{
    const std::lock_guard<std::mutex> held(runtimeLock());
    // Flag 1 frees only the members, leaving the structure's own memory to its owner, such as a
    // stack variable or an enclosing structure.
    type->free_struct(type, structure, 1);
}

void* decode(asn_TYPE_descriptor_t* type, const void* bytes, size_t count)
{
    // Input that is empty or fails TCommon::BerNesting::within is rejected before the lock is
    // taken.
    if (!bytes || count == 0 || !TCommon::BerNesting::within(bytes, count))
        return nullptr;
    void* structure = nullptr;
    const std::lock_guard<std::mutex> held(runtimeLock());
    const asn_dec_rval_t rval = ber_decode(nullptr, type, &structure, bytes, count);
    if (rval.code == RC_OK)
        return structure;
    // ber_decode may leave a partly built structure on failure, so it is freed here and the caller
    // only ever gets a complete structure or nullptr.
    if (structure)
        type->free_struct(type, structure, 0);
    return nullptr;
}

QByteArray encode(asn_TYPE_descriptor_t* type, const void* structure)
{
    // The buffer starts at 1000 bytes, and AppendToBuffer adds each encoded chunk to it. A failed
    // or empty encoding returns an empty QByteArray.
    TCommon::TBuffer buffer(1000);
    const std::lock_guard<std::mutex> held(runtimeLock());
    const asn_enc_rval_t rval = der_encode(type, const_cast<void*>(structure), TCommon::AppendToBuffer, &buffer);
    if (rval.encoded <= 0 || !buffer.data())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(buffer.size()));
}

bool constraintsHold(asn_TYPE_descriptor_t* type, const void* structure)
{
    // The constraint message is discarded; only the zero or non-zero result counts.
    char message[128];
    size_t length = sizeof message;
    const std::lock_guard<std::mutex> held(runtimeLock());
    return asn_check_constraints(type, structure, message, &length) == 0;
}

bool setBytes(OCTET_STRING_t& member, const QByteArray& bytes)
{
    return OCTET_STRING_fromBuf(&member, bytes.constData(), bytes.size()) == 0;
}

bool setBits(BIT_STRING_t& member, const QByteArray& bytes)
{
    // The bytes are copied into a temporary first, so a failed copy leaves member unchanged. Only
    // after success is the old buffer freed and replaced. bits_unused 0 means every bit of the
    // last byte counts.
    OCTET_STRING_t octets{};
    if (!setBytes(octets, bytes))
        return false;
    FREEMEM(member.buf);
    member.buf = octets.buf;
    member.size = octets.size;
    member.bits_unused = 0;
    return true;
}

bool setOid(OBJECT_IDENTIFIER_t& member, const char* dotted)
{
    // OBJECT_IDENTIFIER_parse_arcs gives -1 for bad text and the full arc count even when it
    // exceeds the array. So a count above 10 means the OID did not fit and is refused.
    long arcs[10];
    const int count = OBJECT_IDENTIFIER_parse_arcs(dotted, -1, arcs, 10, nullptr);
    return count > 0 && count <= 10
        && OBJECT_IDENTIFIER_set_arcs(&member, arcs, sizeof arcs[0], static_cast<unsigned int>(count)) == 0;
}

// Replaces a time member with the broken-down time, written in UTC.
static bool storeTime(OCTET_STRING_t& member, const struct tm* when,
                      OCTET_STRING_t* (*convert)(OCTET_STRING_t*, const struct tm*, int))
{
    if (!when)
        return false;
    // The old value is freed first, so if the conversion fails the member is left empty rather
    // than holding the stale time.
    FREEMEM(member.buf);
    member.buf = nullptr;
    member.size = 0;
    return convert(&member, when, 1) != nullptr;
}

bool setUtcTime(UTCTime_t& member, time_t when)
{
    struct tm local = {};
    return storeTime(member, localtime_r(&when, &local), asn_time2UT);
}

bool setGeneralizedTime(GeneralizedTime_t& member, time_t when)
{
    struct tm utc = {};
    return storeTime(member, gmtime_r(&when, &utc), asn_time2GT);
}

// Runs an asn1c time conversion, which reports failure as -1 with errno
// changed from EPERM.
static std::optional<time_t> converted(time_t (*convert)(const OCTET_STRING_t*, struct tm*, int),
                                       const OCTET_STRING_t& time)
{
    // Presetting errno to EPERM lets a genuine result of -1 (one second before 1970) be told apart
    // from a failure, which changes errno.
    errno = EPERM;
    const time_t result = convert(&time, nullptr, 0);
    if (result == static_cast<time_t>(-1) && errno != EPERM)
        return std::nullopt;
    return result;
}

std::optional<time_t> utcTimeOf(const UTCTime_t& time)
{
    return converted(asn_UT2time, time);
}

std::optional<time_t> generalizedTimeOf(const GeneralizedTime_t& time)
{
    return converted(asn_GT2time, time);
}

} // namespace SealAsn
