/*
 * Maps item numbers of the two seal signature forms to the bytes, times or lists they name, and
 * hands them out under the two-call protocol. fromSignature and fromSignatureGM build a GmSealItem
 * without copying: spans into the decoded structure, a time in seconds, or a list of spans.
 * deliver then either announces the length or copies into the caller's buffer. Times become
 * 19-character local time, and lists become base64 entries each followed by '|'. Items 2 to 7 go
 * through commonItem because both forms keep them at the same places.
 */
#include "GmSealItems.h"

#include "GmSealData.h"
#include "TBuffer.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace GmSeal {

namespace {

// OBJECT IDENTIFIER contents of 1.2.156.10197.1.501 (SM2 with SM3).
const unsigned char kSm2WithSm3[] = {0x2A, 0x81, 0x1C, 0xCF, 0x55, 0x01, 0x83, 0x75};

// Length of the text "YYYY/MM/DD hh:mm:ss" when the year has four digits.
const size_t kTimeTextLength = 19;

GmSealItem failureItem(int code)
{
    GmSealItem item;
    item.kind = GmSealItem::Kind::Failure;
    item.failure = code;
    return item;
}

// emptyCode applies only on the copying call to a zero-length value; the announcing call still
// reports length 0.
GmSealItem bytesItem(ByteSpan span, int emptyCode = GMSEAL_OK)
{
    GmSealItem item;
    item.kind = GmSealItem::Kind::Bytes;
    item.bytes = span;
    item.emptyCode = emptyCode;
    return item;
}

GmSealItem timeItem(std::optional<time_t> seconds)
{
    GmSealItem item;
    item.kind = GmSealItem::Kind::Time;
    item.time = seconds;
    return item;
}

template <class List>
GmSealItem listItem(const List* entries)
{
    GmSealItem item;
    item.kind = GmSealItem::Kind::List;
    // A null list pointer leaves the list empty, which delivers as length 0 and empty text.
    if (entries)
        item.list = spansOf(entries->list);
    return item;
}

GmSealItem firstExtension(const Asn::ExtensionDatas_t* extensions)
{
    if (!extensions || extensions->list.count == 0)
        return failureItem(GMSEAL_NO_EXTENSION);
    // Only the first extension is examined, so a matching identifier further down the list is
    // never found.
    const Asn::ExtData_t& first = *extensions->list.array[0];
    const ByteSpan id = spanOf(first.extnID);
    // The identifier must equal these eight content bytes exactly; any other first extension gives
    // 24 rather than being skipped.
    if (id.size != sizeof(kSm2WithSm3) || std::memcmp(id.data, kSm2WithSm3, id.size) != 0)
        return failureItem(GMSEAL_NO_EXTENSION);
    // An empty extension value gives 25, but only on the copying call.
    return bytesItem(spanOf(first.extnValue), GMSEAL_EMPTY_EXTENSION);
}

// Items both forms keep at the same places.
template <class ToSign, class TimeOf>
GmSealItem commonItem(const ToSign& toSign, unsigned item, TimeOf timeOf)
{
    const auto& info = toSign.eseal.esealInfo;
    switch (item) {
    case 2: return bytesItem(spanOf(info.picture.data));
    case 3: return bytesItem(spanOf(info.property.name));
    case 4: return timeItem(timeOf(toSign.timeInfo));
    case 5: return timeItem(timeOf(info.property.createDate));
    case 6: return timeItem(timeOf(info.property.validStart));
    case 7: return timeItem(timeOf(info.property.validEnd));
    // Numbers with no case here fall to a default-constructed item, matching the table's 0 for
    // unknown item numbers.
    default: return GmSealItem();
    }
}

int copyOut(const void* content, size_t size, void* dest, int length)
{
    // A negative length or one below the item size refuses the copy. A larger length is accepted
    // and only size bytes are written, so the rest of the caller's zeroed buffer ends the text.
    if (length < 0 || static_cast<size_t>(length) < size)
        return GMSEAL_LENGTH_TOO_SMALL;
    if (size > 0)
        std::memcpy(dest, content, size);
    return GMSEAL_OK;
}

int announce(long long size, int* length)
{
    // The announced length must fit the caller's int; larger items report 21 already on the first
    // call.
    if (size > INT_MAX)
        return GMSEAL_LENGTH_TOO_SMALL;
    *length = static_cast<int>(size);
    return GMSEAL_OK;
}

} // namespace

GmSealItem GmSealItem::fromSignature(const Asn::SESSignature_t& signature, unsigned item)
{
    const Asn::TBSSign_t& toSign = signature.toSign;
    switch (item) {
    case 0: return bytesItem(spanOf(signature.cert));
    case 1: return bytesItem(spanOf(toSign.eseal.cert));
    case 8:
        if (!signature.timeStamp)
            return failureItem(GMSEAL_NO_TIMESTAMP);
        // A present but empty time stamp announces length 0 and fails with 7 only on the copying
        // call.
        return bytesItem(spanOf(*signature.timeStamp), GMSEAL_NO_TIMESTAMP);
    // exDatas is preferred; the tagged field is read only when the untagged one is absent.
    case 9: return firstExtension(toSign.exDatas ? toSign.exDatas : toSign.exDatasTagged);
    default: return commonItem(toSign, item, generalizedTimeOf);
    }
}

GmSealItem GmSealItem::fromSignatureGM(const Asn::SESSignatureGM_t& signature, unsigned item)
{
    const Asn::TBSSignGM_t& toSign = signature.toSign;
    switch (item) {
    case 0: return bytesItem(spanOf(toSign.cert));
    case 1: return bytesItem(spanOf(toSign.eseal.signInfo.cert));
    case 8:
        // Here an empty token fails with 7 on both calls, unlike the SESSignature form.
        if (!signature.timeStamp || spanOf(signature.timeStamp->timeStamp).size == 0)
            return failureItem(GMSEAL_NO_TIMESTAMP);
        return bytesItem(spanOf(signature.timeStamp->timeStamp));
    // In this form item 9 is the OCSP list rather than an extension, so 24 and 25 never arise.
    case 9: return listItem(toSign.revInfo.revValue.ocsp);
    case 10: return listItem(toSign.signerChain);
    case 11: return listItem(toSign.eseal.signInfo.certChain);
    default: return commonItem(toSign, item, utcTimeOf);
    }
}

int GmSealItem::deliver(void* dest, int* length) const
{
    switch (kind) {
    case Kind::Unknown:
        return GMSEAL_OK;
    case Kind::Failure:
        return failure;
    case Kind::Bytes:
        // With no destination, only the length is announced, and emptyCode is not checked.
        if (!dest)
            return announce(static_cast<long long>(bytes.size), length);
        if (bytes.size == 0 && emptyCode != GMSEAL_OK)
            return emptyCode;
        return copyOut(bytes.data, bytes.size, dest, *length);
    case Kind::Time: {
        // The text is formatted on both calls so the announced length matches the copy. A missing
        // or unformattable time gives 22 on either call.
        const std::string text = time ? formatLocalTime(*time) : std::string();
        if (text.empty())
            return GMSEAL_TIME_UNREADABLE;
        if (!dest)
            return announce(static_cast<long long>(text.size()), length);
        return copyOut(text.data(), text.size(), dest, *length);
    }
    case Kind::List:
        // The announced length comes from listTextBound rather than from building the text, so the
        // copy on the second call may write fewer bytes than announced.
        if (!dest)
            return announce(listTextBound(list), length);
        const std::string text = listText(list);
        return copyOut(text.data(), text.size(), dest, *length);
    }
    return GMSEAL_OK;
}

std::string formatLocalTime(time_t seconds)
{
    struct tm fields = {};
    // localtime_r uses the process time zone, so the same seal gives different text under
    // different zone settings.
    if (!localtime_r(&seconds, &fields))
        return std::string();
    char text[kTimeTextLength + 1];
    const int written = std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d",
                                      fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                      fields.tm_hour, fields.tm_min, fields.tm_sec);
    // A year above 9999 needs more than 19 characters, so snprintf truncates and returns the
    // longer count, which this check rejects.
    if (written != static_cast<int>(kTimeTextLength))
        return std::string();
    return std::string(text, kTimeTextLength);
}

std::string listText(const std::vector<ByteSpan>& list)
{
    std::string text;
    for (const ByteSpan& entry : list) {
        TCommon::TBuffer buffer;
        // An entry larger than INT_MAX bytes is not assigned, so the buffer stays empty for that
        // entry.
        if (entry.size <= INT_MAX)
            buffer.assign(entry.data, static_cast<int>(entry.size));
        if (const char* base64 = buffer.toBase64())
            text += base64;
        // The separator follows every entry, the last included: two entries A and B give "A|B|".
        text += '|';
    }
    return text;
}

long long listTextBound(const std::vector<ByteSpan>& list)
{
    long long bound = 0;
    for (const ByteSpan& entry : list)
        bound += static_cast<long long>(entry.size) * 4 / 3 + 4;
    return bound;
}

} // namespace GmSeal
