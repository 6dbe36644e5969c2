// PKCS#12 files whose safes carry GM content types.

#include "ContentTypeRetyper.h"
#include "OsslOwned.h"
#include "gm_crypto.h"

#include <openssl/err.h>

#include <initializer_list>

using GmCrypto::Bytes;
using GmCrypto::ContentTypeRetyper;
using GmCrypto::DerElement;
using GmCrypto::Owned;
using GmCrypto::OwnedBytes;

namespace {

// The universal OCTET STRING tag, which DerElement::Tag does not list.
const unsigned char kOctetString = 0x04;

// authSafe ContentInfo { type, [0] { OCTET STRING { SEQUENCE OF ContentInfo } } }
// with every inner ContentInfo re-typed.
gm_retype_status retypeSafes(const DerElement& authSafe, gm_direction direction, Bytes& out)
{
    DerElement type, wrapper, octets, safes;
    // Each nested element must be read inside its parent and carry the expected tag; any mismatch
    // or indefinite length is malformed.
    if (authSafe.tag() != DerElement::Sequence
        || !type.read(authSafe.contents(), authSafe.contentSize()) || type.tag() != DerElement::Oid
        || !wrapper.read(type.end(), authSafe.end() - type.end()) || wrapper.tag() != DerElement::ContextZero
        || !octets.read(wrapper.contents(), wrapper.contentSize()) || octets.tag() != kOctetString
        || !safes.read(octets.contents(), octets.contentSize()) || safes.tag() != DerElement::Sequence)
        return GM_RETYPE_MALFORMED;

    const ContentTypeRetyper retyper(direction);
    Bytes list;
    gm_retype_status result = GM_RETYPE_UNCHANGED;
    DerElement safe;
    // Walks the inner ContentInfos back to back; a truncated last element makes read fail.
    for (const unsigned char* p = safes.contents(); p < safes.end(); p = safe.end()) {
        if (!safe.read(p, safes.end() - p))
            return GM_RETYPE_MALFORMED;
        const gm_retype_status status = retyper.contentInfo(safe, list);
        // Unchanged safes are copied verbatim and changed ones were already appended by
        // contentInfo, so list keeps the original order.
        if (status == GM_RETYPE_UNCHANGED)
            list.insert(list.end(), safe.begin(), safe.end());
        else if (status == GM_RETYPE_CHANGED)
            result = status;
        else
            return status;
    }
    // When no safe changed, nothing is written to out and the caller keeps the original bytes.
    if (result != GM_RETYPE_CHANGED)
        return result;
    Bytes sequence, octetString, explicitContent;
    DerElement::append(sequence, DerElement::Sequence, list);
    DerElement::append(octetString, kOctetString, sequence);
    DerElement::append(explicitContent, DerElement::ContextZero, octetString);
    // The authSafe's own type OID is copied as is; only its content is rebuilt.
    Bytes fields(type.begin(), type.end());
    fields.insert(fields.end(), explicitContent.begin(), explicitContent.end());
    DerElement::append(out, DerElement::Sequence, fields);
    return GM_RETYPE_CHANGED;
}

// PFX { version, authSafe ContentInfo, macData OPTIONAL }
gm_retype_status retypePfx(const unsigned char* der, size_t len, gm_direction direction, gm_pkcs12_part part, Bytes& out)
{
    DerElement pfx, version, authSafe;
    if (!der || !pfx.read(der, len) || pfx.tag() != DerElement::Sequence
        || !version.read(pfx.contents(), pfx.contentSize())
        || !authSafe.read(version.end(), pfx.end() - version.end()))
        return GM_RETYPE_MALFORMED;
    Bytes newAuthSafe;
    // AUTH_SAFE re-types the authSafe ContentInfo itself with its content copied through; SAFES
    // keeps its type and re-types each safe inside it.
    const gm_retype_status status = part == GM_PKCS12_AUTH_SAFE
        ? ContentTypeRetyper(direction).contentInfo(authSafe, newAuthSafe)
        : retypeSafes(authSafe, direction, newAuthSafe);
    if (status != GM_RETYPE_CHANGED)
        return status;
    Bytes fields(version.begin(), version.end());
    fields.insert(fields.end(), newAuthSafe.begin(), newAuthSafe.end());
    // With SAFES the bytes after authSafe, the macData among them, are dropped; parse gives the
    // result a fresh MAC.
    if (part == GM_PKCS12_AUTH_SAFE)
        fields.insert(fields.end(), authSafe.end(), pfx.end());
    DerElement::append(out, DerElement::Sequence, fields);
    return GM_RETYPE_CHANGED;
}

Owned<PKCS12> decode(const Bytes& der)
{
    const unsigned char* p = der.data();
    return Owned<PKCS12>(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
}

// The password that opens the MAC, tried as PKCS12_parse tries it: an empty
// password may also stand for no password. False when none fits.
bool macPassword(PKCS12* p12, const char* pass, const char** opened)
{
    // Without a MAC only a null or empty password fits, and the parse gets null.
    if (!PKCS12_mac_present(p12)) {
        *opened = nullptr;
        return !pass || !*pass;
    }
    if (pass && *pass) {
        *opened = pass;
        return PKCS12_verify_mac(p12, pass, -1) == 1;
    }
    // With no password given, null and the empty string are both tried, since a MAC may have been
    // made with either; the one that verifies is the one passed on to PKCS12_parse.
    for (const char* candidate : {static_cast<const char*>(nullptr), ""}) {
        if (PKCS12_verify_mac(p12, candidate, 0) == 1) {
            *opened = candidate;
            return true;
        }
    }
    return false;
}

gm_pkcs12_status parse(const unsigned char* der, size_t len, const char* pass,
    EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca)
{
    // The authenticated safe's own type lies outside the bytes its MAC covers.
    // What the re-typer cannot read (BER with indefinite lengths) is left to OpenSSL.
    Bytes outer;
    // The first pass renames only the outer type, so d2i_PKCS12 accepts a GM-typed authSafe while
    // the MAC, computed over the safes, still verifies.
    const gm_retype_status outerStatus = retypePfx(der, len, GM_TO_PKCS7, GM_PKCS12_AUTH_SAFE, outer);
    if (outerStatus == GM_RETYPE_UNSUPPORTED || outerStatus == GM_RETYPE_TOO_DEEP)
        return GM_PKCS12_MALFORMED;
    if (outerStatus != GM_RETYPE_CHANGED)
        outer.assign(der, der + len);
    Owned<PKCS12> p12 = decode(outer);
    if (!p12)
        return GM_PKCS12_MALFORMED;
    const char* opened = nullptr;
    if (!macPassword(p12.get(), pass, &opened))
        return GM_PKCS12_MAC_FAILURE;

    // The MAC was checked on the original safes: seal the re-typed ones with
    // the same password so PKCS12_parse accepts them.
    Bytes inner;
    // Works on the outer-re-typed bytes, not the input, so the authSafe type is already PKCS#7.
    const gm_retype_status innerStatus = retypePfx(outer.data(), outer.size(), GM_TO_PKCS7, GM_PKCS12_SAFES, inner);
    if (innerStatus == GM_RETYPE_UNSUPPORTED || innerStatus == GM_RETYPE_TOO_DEEP)
        return GM_PKCS12_MALFORMED;
    if (innerStatus == GM_RETYPE_CHANGED) {
        // Whether a MAC was present is read before p12 is replaced by the re-typed decode.
        const bool withMac = PKCS12_mac_present(p12.get());
        p12 = decode(inner);
        // The re-typed safes are given a new MAC with the password that opened the original, one
        // iteration.
        if (!p12 || (withMac && PKCS12_set_mac(p12.get(), opened, -1, nullptr, 0, 1, nullptr) != 1))
            return GM_PKCS12_MALFORMED;
    }
    // opened is passed instead of pass so a MAC made with null or an empty string is matched the
    // same way.
    return PKCS12_parse(p12.get(), opened, pkey, cert, ca) == 1 ? GM_PKCS12_OK : GM_PKCS12_MALFORMED;
}

} // namespace

enum gm_retype_status gm_retype_pkcs12(const unsigned char* der, size_t len, enum gm_direction direction,
    enum gm_pkcs12_part part, unsigned char** out, size_t* out_len)
{
    *out = nullptr;
    *out_len = 0;
    // Registers the GM objects and loads the providers before any OID is looked up.
    gm_crypto_init();
    Bytes rewritten;
    const gm_retype_status status = retypePfx(der, len, direction, part, rewritten);
    // Errors left on OpenSSL's queue by failed decodes are cleared so they do not surface in
    // later, unrelated calls.
    ERR_clear_error();
    if (status != GM_RETYPE_CHANGED)
        return status;
    *out = GmCrypto::copyOut(rewritten, out_len);
    // A failed allocation is reported as malformed, with *out left null.
    return *out ? GM_RETYPE_CHANGED : GM_RETYPE_MALFORMED;
}

enum gm_pkcs12_status gm_pkcs12_parse(const unsigned char* der, size_t len, const char* pass,
    EVP_PKEY** pkey, X509** cert, STACK_OF(X509)** ca)
{
    // Null or empty input is refused before any OpenSSL call, leaving the outputs untouched.
    if (!der || len == 0)
        return GM_PKCS12_MALFORMED;
    gm_crypto_init();
    const gm_pkcs12_status result = parse(der, len, pass, pkey, cert, ca);
    ERR_clear_error();
    return result;
}
