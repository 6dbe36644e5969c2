// Rewriting of GM content types in DER ContentInfo structures, so that
// OpenSSL's PKCS#7 code parses GM messages as their PKCS#7 counterparts.

#include "DerElement.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <cstring>
#include <vector>

using GmCrypto::DerElement;
using GmCrypto::Owned;

namespace {

using Bytes = std::vector<unsigned char>;

struct TypePair
{
    gm_object gm;
    int pkcs7;
};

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
    Owned<ASN1_OBJECT> object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oid.size())));
    return object ? OBJ_obj2nid(object.get()) : NID_undef;
}

// The counterpart of a content type in the given direction; NID_undef when it has none.
int counterpart(int nid, gm_direction direction)
{
    for (const TypePair& pair : kTypePairs) {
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
    const int n = i2d_ASN1_OBJECT(OBJ_nid2obj(nid), &der);
    if (n <= 0)
        return false;
    out.insert(out.end(), der, der + n);
    OPENSSL_free(der);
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
        rest = type.end();
        end = sequence.end();
        return true;
    }
};

class Retyper
{
public:
    explicit Retyper(gm_direction direction) : m_direction(direction) {}

    gm_retype_status contentInfo(const DerElement& element, Bytes& out)
    {
        ContentInfo info;
        if (!info.read(element))
            return GM_RETYPE_MALFORMED;
        const int nid = oidNid(info.type);
        if (nid == gm_object_nid(GM_PKCS7_KEY_AGREEMENT_INFO))
            return GM_RETYPE_UNSUPPORTED;
        const int mapped = counterpart(nid, m_direction);
        const int type = mapped != NID_undef ? mapped : nid;
        const bool isSigned = type == NID_pkcs7_signed || type == gm_object_nid(GM_PKCS7_SIGNED_DATA);

        Bytes body;
        gm_retype_status status = mapped != NID_undef ? GM_RETYPE_CHANGED : GM_RETYPE_UNCHANGED;
        if (isSigned && info.rest < info.end) {
            const gm_retype_status inner = explicitSignedData(info.rest, info.end, body);
            if (inner == GM_RETYPE_MALFORMED || inner == GM_RETYPE_UNSUPPORTED)
                return inner;
            if (inner == GM_RETYPE_CHANGED)
                status = GM_RETYPE_CHANGED;
        } else {
            body.assign(info.rest, info.end);
        }
        if (status == GM_RETYPE_UNCHANGED)
            return status;
        Bytes contents;
        if (!appendOid(contents, type))
            return GM_RETYPE_MALFORMED;
        contents.insert(contents.end(), body.begin(), body.end());
        DerElement::append(out, DerElement::Sequence, contents);
        return GM_RETYPE_CHANGED;
    }

private:
    // [0] EXPLICIT SignedData { version, digestAlgorithms, encapContentInfo, ... }
    gm_retype_status explicitSignedData(const unsigned char* begin, const unsigned char* end, Bytes& out)
    {
        DerElement wrapper, signedData, version, digests, encap;
        if (!wrapper.read(begin, end - begin) || wrapper.tag() != DerElement::ContextZero || wrapper.end() != end)
            return GM_RETYPE_MALFORMED;
        if (!signedData.read(wrapper.contents(), wrapper.contentSize()) || signedData.tag() != DerElement::Sequence)
            return GM_RETYPE_MALFORMED;
        if (!version.read(signedData.contents(), signedData.contentSize())
            || !digests.read(version.end(), signedData.end() - version.end())
            || !encap.read(digests.end(), signedData.end() - digests.end()))
            return GM_RETYPE_MALFORMED;

        Bytes newEncap;
        const gm_retype_status status = contentInfo(encap, newEncap);
        if (status != GM_RETYPE_CHANGED) {
            out.assign(begin, end);
            return status;
        }
        Bytes fields(signedData.contents(), encap.begin());
        fields.insert(fields.end(), newEncap.begin(), newEncap.end());
        fields.insert(fields.end(), encap.end(), signedData.end());
        Bytes sequence;
        DerElement::append(sequence, DerElement::Sequence, fields);
        DerElement::append(out, DerElement::ContextZero, sequence);
        return GM_RETYPE_CHANGED;
    }

    gm_direction m_direction;
};

} // namespace

enum gm_retype_status gm_retype_content_info(const unsigned char* der, size_t len,
    enum gm_direction direction, unsigned char** out, size_t* out_len)
{
    *out = nullptr;
    *out_len = 0;
    gm_crypto_init();
    DerElement element;
    if (!der || !element.read(der, len))
        return GM_RETYPE_MALFORMED;
    Bytes rewritten;
    const gm_retype_status status = Retyper(direction).contentInfo(element, rewritten);
    ERR_clear_error();
    if (status != GM_RETYPE_CHANGED)
        return status;
    *out = static_cast<unsigned char*>(OPENSSL_malloc(rewritten.size()));
    if (!*out)
        return GM_RETYPE_MALFORMED;
    std::memcpy(*out, rewritten.data(), rewritten.size());
    *out_len = rewritten.size();
    return GM_RETYPE_CHANGED;
}

PKCS7* gm_d2i_pkcs7(const unsigned char* der, size_t len, enum gm_retype_status* status)
{
    unsigned char* rewritten = nullptr;
    size_t rewrittenLen = 0;
    const gm_retype_status result = gm_retype_content_info(der, len, GM_TO_PKCS7, &rewritten, &rewrittenLen);
    if (status)
        *status = result;
    if (result == GM_RETYPE_UNSUPPORTED)
        return nullptr;
    GmCrypto::OwnedBytes owner(rewritten);
    const unsigned char* p = rewritten ? rewritten : der;
    const long n = static_cast<long>(rewritten ? rewrittenLen : len);
    PKCS7* p7 = der ? d2i_PKCS7(nullptr, &p, n) : nullptr;
    ERR_clear_error();
    return p7;
}

TS_TST_INFO* gm_ts_token_info(const unsigned char* der, size_t len)
{
    Owned<PKCS7> token(gm_d2i_pkcs7(der, len, nullptr));
    if (!token || !PKCS7_type_is_signed(token.get()))
        return nullptr;
    TS_TST_INFO* info = PKCS7_to_TS_TST_INFO(token.get());
    ERR_clear_error();
    return info;
}
