/*
 * Maps the content types of DER ContentInfo structures between GM object identifiers and their
 * PKCS#7 counterparts, rebuilding only the bytes that change. contentInfo reads the outer type
 * OID, looks up its counterpart in kTypePairs for the retyper's direction and, for signed data,
 * descends through explicitSignedData into the encapsulated ContentInfo, recursing with a depth
 * counter bounded by kMaxNesting. Every other byte is copied through unchanged, and new lengths
 * are written by DerElement::append. A level where neither the type nor the inner content changes
 * reports GM_RETYPE_UNCHANGED and appends nothing, so the caller keeps the original bytes. copyOut
 * hands results to C callers in an OPENSSL_malloc buffer.
 */
#include "ContentTypeRetyper.h"

#include "OsslOwned.h"

#include <openssl/objects.h>

#include <cstring>

namespace GmCrypto {

namespace {

struct TypePair
{
    gm_object gm;
    int pkcs7;
};

// Key-agreement info has no pair here; contentInfo refuses it.
const TypePair kTypePairs[] = {
    {GM_PKCS7_DATA, NID_pkcs7_data},
    {GM_PKCS7_SIGNED_DATA, NID_pkcs7_signed},
    {GM_PKCS7_ENVELOPED_DATA, NID_pkcs7_enveloped},
    {GM_PKCS7_SIGNED_AND_ENVELOPED_DATA, NID_pkcs7_signedAndEnveloped},
    {GM_PKCS7_ENCRYPTED_DATA, NID_pkcs7_encrypted},
};

int oidNid(const DerElement& oid)
{
    const unsigned char* p = oid.begin();
    // The whole OID element, tag and length included, is decoded; an undecodable or unknown OID
    // gives NID_undef.
    Owned<ASN1_OBJECT> object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oid.size())));
    return object ? OBJ_obj2nid(object.get()) : NID_undef;
}

// The counterpart of a content type in the given direction; NID_undef when it has none.
int counterpart(int nid, gm_direction direction)
{
    for (const TypePair& pair : kTypePairs) {
        // gm_object_nid registers the GM object on first use, so this lookup works even before
        // gm_crypto_init.
        const int gm = gm_object_nid(pair.gm);
        if (direction == GM_TO_PKCS7 && nid == gm)
            return pair.pkcs7;
        if (direction == GM_FROM_PKCS7 && nid == pair.pkcs7)
            return gm;
    }
    return NID_undef;
}

bool appendOid(Bytes& out, int nid)
{
    unsigned char* der = nullptr;
    // With *der null, i2d allocates the encoding; owner frees it after the copy or on failure.
    const int n = i2d_ASN1_OBJECT(OBJ_nid2obj(nid), &der);
    OwnedBytes owner(der);
    if (n <= 0)
        return false;
    out.insert(out.end(), der, der + n);
    return true;
}

// A ContentInfo split into its type and the bytes after it.
struct ContentInfo
{
    DerElement type;
    const unsigned char* rest = nullptr;
    const unsigned char* end = nullptr;

    bool read(const DerElement& sequence)
    {
        if (sequence.tag() != DerElement::Sequence)
            return false;
        if (!type.read(sequence.contents(), sequence.contentSize()) || type.tag() != DerElement::Oid)
            return false;
        // rest to end covers whatever follows the type OID inside the SEQUENCE, such as the [0]
        // content; the range is empty when the ContentInfo holds only its type.
        rest = type.end();
        end = sequence.end();
        return true;
    }
};

} // namespace

gm_retype_status ContentTypeRetyper::contentInfo(const DerElement& element, Bytes& out) const
{
    return contentInfo(element, out, 0);
}

gm_retype_status ContentTypeRetyper::contentInfo(const DerElement& element, Bytes& out, int depth) const
{
    // Depth 0 is the outermost ContentInfo and each signed-data level adds one, so with
    // kMaxNesting 32 up to 33 levels are read.
    if (depth > kMaxNesting)
        return GM_RETYPE_TOO_DEEP;
    ContentInfo info;
    if (!info.read(element))
        return GM_RETYPE_MALFORMED;
    const int nid = oidNid(info.type);
    if (nid == gm_object_nid(GM_PKCS7_KEY_AGREEMENT_INFO))
        return GM_RETYPE_UNSUPPORTED;
    const int mapped = counterpart(nid, m_direction);
    // A type without a counterpart keeps its own nid; for example PKCS#7 signed data met going
    // GM_TO_PKCS7 stays signed data and is still descended into.
    const int type = mapped != NID_undef ? mapped : nid;
    const bool isSigned = type == NID_pkcs7_signed || type == gm_object_nid(GM_PKCS7_SIGNED_DATA);

    Bytes body;
    gm_retype_status status = mapped != NID_undef ? GM_RETYPE_CHANGED : GM_RETYPE_UNCHANGED;
    if (isSigned && info.rest < info.end) {
        const gm_retype_status inner = explicitSignedData(info.rest, info.end, body, depth);
        // An error from the inner level is passed up as it stands, and nothing is appended to out.
        if (inner != GM_RETYPE_CHANGED && inner != GM_RETYPE_UNCHANGED)
            return inner;
        if (inner == GM_RETYPE_CHANGED)
            status = GM_RETYPE_CHANGED;
    } else {
        body.assign(info.rest, info.end);
    }
    if (status == GM_RETYPE_UNCHANGED)
        return status;
    Bytes contents;
    // The type OID is re-encoded from its nid rather than copied, since it may be the mapped type.
    if (!appendOid(contents, type))
        return GM_RETYPE_MALFORMED;
    contents.insert(contents.end(), body.begin(), body.end());
    DerElement::append(out, DerElement::Sequence, contents);
    return GM_RETYPE_CHANGED;
}

gm_retype_status ContentTypeRetyper::explicitSignedData(const unsigned char* begin, const unsigned char* end, Bytes& out, int depth) const
{
    DerElement wrapper, signedData, version, digests, encap;
    // The [0] wrapper must end exactly where the ContentInfo ends; any bytes after it make the
    // input malformed.
    if (!wrapper.read(begin, end - begin) || wrapper.tag() != DerElement::ContextZero || wrapper.end() != end)
        return GM_RETYPE_MALFORMED;
    if (!signedData.read(wrapper.contents(), wrapper.contentSize()) || signedData.tag() != DerElement::Sequence)
        return GM_RETYPE_MALFORMED;
    // Only version, digestAlgorithms and encapContentInfo are parsed; everything after the
    // encapsulated content is copied as raw bytes.
    if (!version.read(signedData.contents(), signedData.contentSize())
        || !digests.read(version.end(), signedData.end() - version.end())
        || !encap.read(digests.end(), signedData.end() - digests.end()))
        return GM_RETYPE_MALFORMED;

    Bytes newEncap;
    const gm_retype_status status = contentInfo(encap, newEncap, depth + 1);
    if (status != GM_RETYPE_CHANGED) {
        // On no change the original [0] is copied whole, so the caller's body is byte-for-byte the
        // input.
        out.assign(begin, end);
        return status;
    }
    // Fields before and after the encapsulated content are copied verbatim around the new one, and
    // the SEQUENCE and [0] lengths are written afresh because the two OIDs may differ in length.
    Bytes fields(signedData.contents(), encap.begin());
    fields.insert(fields.end(), newEncap.begin(), newEncap.end());
    fields.insert(fields.end(), encap.end(), signedData.end());
    Bytes sequence;
    DerElement::append(sequence, DerElement::Sequence, fields);
    DerElement::append(out, DerElement::ContextZero, sequence);
    return GM_RETYPE_CHANGED;
}

unsigned char* copyOut(const Bytes& bytes, size_t* len)
{
    // The caller frees the buffer with OPENSSL_free; *len is set only when the allocation
    // succeeds.
    unsigned char* out = static_cast<unsigned char*>(OPENSSL_malloc(bytes.size()));
    if (out) {
        std::memcpy(out, bytes.data(), bytes.size());
        *len = bytes.size();
    }
    return out;
}

} // namespace GmCrypto
