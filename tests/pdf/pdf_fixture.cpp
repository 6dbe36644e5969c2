// Signed PDF fixtures that no installed tool makes: PDFs written here with a
// signature placeholder, then PKCS#7 signatures (RSA, SM2 with the GM
// identifier and GM content types, several signers, RFC 3161 tokens, forged
// values) or given GM seal signatures put into /Contents.
//
//   pdf_fixture skeleton OUT LAYOUT          layouts: pkcs7 sha1 seal gm0031 kids mixed unsigned large doc-ts
//                                            changes-approval changes-locked changes-p1 changes-p2 changes-p3
//                                            changes-roles changes-form changes-form-bare changes-dss
//                                            changes-hidden changes-stm-after
//   pdf_fixture digest IN sha256|sm3 OUT     digest of the signed byte ranges
//   pdf_fixture embed IN SIGNATURE OUT       DER signature into /Contents
//   pdf_fixture pkcs7 IN OUT PKI VARIANT [EMBEDDED]   EMBEDDED: seal or PKCS#7 in embedgmsig
//   pdf_fixture p7der IN OUT PKI VARIANT     the PKCS#7 alone
//   pdf_fixture doc-ts IN OUT PKI            document time stamp token without its TSA's certificate
//   pdf_fixture trailing IN OUT DER          DER into the last 20480 bytes of /Contents
//   pdf_fixture tamper IN OUT                changes one signed byte
//   pdf_fixture dss IN OUT                   appends DSS/VRI with a /TS stream
//   pdf_fixture update IN OUT KIND           appends an update to a changes-* PDF: fill annot widget
//                                            sig-kid sig-field doc-ts doc-ts-visible doc-ts-hidden page content
//                                            contents-swap xobject shadow catalog packed-annot longname broken
//                                            broken-signed repair dss sig-new-ap metadata-content metadata-text
//                                            version form-da fill-da-q sig-kids-array form-da-ap-null ltv-first
//                                            ltv-second history-replaced need-appearances;
//                                            to changes-roles: roles-dangling roles-shared-xobject
//                                            roles-shared-fill roles-sig-appearance roles-metadata-text
//                                            roles-extensions roles-second-form roles-second-locked
//                                            roles-custom-key roles-need-appearances roles-white-da;
//                                            to changes-form: form-frm-second form-frm-third form-choice-fill
//                                            form-checkbox-fill form-ap-shared;
//                                            to changes-form-bare: bare-helv-second bare-helv-differences;
//                                            to changes-dss: dss-content dss-page;
//                                            to changes-hidden: hidden-startxref hidden-prev;
//                                            to changes-stm-after: stm-after

#include "ChangeUpdates.h"
#include "FixtureText.h"
#include "OsslOwned.h"
#include "PdfFile.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ts.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using GmCrypto::Owned;
using GmCrypto::OwnedBytes;
using Bytes = std::vector<unsigned char>;

namespace {

constexpr size_t kContentsCapacity = 8192;
constexpr size_t kLargeCapacity = 24576; // room for a second PKCS#7 in the last 20480 bytes
constexpr size_t kTrailingSize = 20480;
const char kRangePlaceholder[] = "/ByteRange [0 0000000000 0000000000 0000000000]";
const long kGenTime = 1622548800; // 2021-06-01 12:00:00 UTC

void check(bool ok, const char* what)
{
    if (!ok) {
        ERR_print_errors_fp(stderr);
        throw std::runtime_error(what);
    }
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    check(in.good(), name.c_str());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& name, const std::string& data)
{
    std::ofstream out(name, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    check(out.good(), name.c_str());
}

std::string hex(const unsigned char* data, size_t len)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < len; i++) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// ---- PDF writing ----

std::string placeholderSignature(const std::string& filter, const std::string& subFilter,
    size_t capacity = kContentsCapacity)
{
    std::string sig = "<< /Type /Sig /Filter /" + filter;
    if (!subFilter.empty())
        sig += " /SubFilter /" + subFilter;
    // Reason in UTF-16BE ("审核 OK"), Location in PDFDocEncoding (0x80 is a bullet).
    sig += " /M (D:20300102030405Z) /Reason <FEFF5BA168380020004F004B> /Location (Desk \x80 1)"
           " /ContactInfo (test@example.org) ";
    sig += kRangePlaceholder;
    sig += " /Contents <" + std::string(2 * capacity, '0') + "> >>";
    return sig;
}

const char kPage[] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [%s] >>";

std::string page(const std::string& annots)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, kPage, annots.c_str());
    return buf;
}

std::string catalog(const std::string& fields)
{
    return "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] /SigFlags 3 >> >>";
}

const char kPages[] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// changes-MODE: a signature field and a text field; MODE approval, locked
// (/Lock on the signature field) or pN (certification with DocMDP P N).
std::vector<std::string> changesLayout(const std::string& mode)
{
    const bool certified = mode[0] == 'p';
    std::string sig = placeholderSignature("Adobe.PPKLite", "adbe.pkcs7.detached");
    if (certified)
        sig.insert(2, " /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P "
                + mode.substr(1) + " /V /1.2 >> >>]");
    return { std::string("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R] /SigFlags 3 >>")
                + (certified ? " /Perms << /DocMDP 5 0 R >>" : "") + " >>",
        kPages, changesPage("4 0 R 6 0 R"),
        std::string("<< ") + kWidget + " /T (Signature1) /P 3 0 R /V 5 0 R"
            + (mode == "locked" ? " /Lock << /Type /SigFieldLock /Action /All >>" : "") + " >>",
        sig, kTextWidget, stream("q 1 0 0 1 20 20 cm /X1 Do Q"), kXObject, kHiddenXObject };
}

// changes-roles: an approval signature whose revision gives objects several
// roles: the text widget's appearance is the page's XObject 8, the signature
// widget's appearance is 9, the page's /Contents refers to the missing object
// 25; an indirect extension dictionary 10, XMP metadata 11, an empty
// signature field 12 whose appearance 14 the page also names under a custom
// key, and the form's default font 13.
std::vector<std::string> rolesLayout()
{
    std::vector<std::string> objects = changesLayout("approval");
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R 4 0 R 6 0 R] /SigFlags 3"
                 " /DR << /Font << /Helv 13 0 R >> >> >> /Extensions 10 0 R /Metadata 11 0 R >>";
    objects[2] = withText(changesPage("4 0 R 6 0 R 12 0 R", "[7 0 R 25 0 R]"), "/Type /Page", "/Type /Page /FooBar 14 0 R");
    objects[3] = withText(objects[3], "/V 5 0 R", "/V 5 0 R /AP << /N 9 0 R >>");
    objects[5] = withText(kTextWidget, "/T (name)", "/T (name) /AP << /N 8 0 R >>");
    objects.push_back("<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >>");
    objects.push_back(typedStream("/Type /Metadata /Subtype /XML", xmp));
    objects.push_back(std::string("<< ") + kWidget + " /T (Signature2) /P 3 0 R /AP << /N 14 0 R >> >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back(typedStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", ""));
    return objects;
}

// changes-info, changes-info-shared: an approval signature whose trailer
// names the document information 10; in changes-info-shared that
// dictionary is also the page's /Resources.
std::vector<std::string> infoLayout(bool shared)
{
    std::vector<std::string> objects = changesLayout("approval");
    if (shared)
        objects[2] = withText(objects[2], "/Resources << /XObject << /X1 8 0 R >> >>", "/Resources 10 0 R");
    objects.push_back("<< /Producer (NimbraTool tests) /XObject << /X1 8 0 R >> >>");
    return objects;
}

// changes-form: an approval signature over a form whose widgets all have
// stream appearances: a text field whose indirect appearance dictionary 20
// the catalog also names under /Custom, a choice field 10, check boxes 11
// and 12 sharing the appearance dictionary 19; the form's /DA names /Helv,
// which /DR lacks, and /DR /XObject /FRM is 13. In changes-form-bare the
// text field has no appearance: it draws from the form's /DA.
std::vector<std::string> formLayout(bool bare)
{
    std::vector<std::string> objects = changesLayout("approval");
    const auto form = [](const std::string& content) {
        return typedStream("/Type /XObject /Subtype /Form /BBox [0 0 100 20]", content);
    };
    const std::string box = "<< /Type /Annot /Subtype /Widget /FT /Btn /F 4 /P 3 0 R /V /Off /AS /Off /AP 19 0 R";
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R 10 0 R 11 0 R 12 0 R] /SigFlags 3"
                 " /DA (/Helv 0 Tf 0 g) /DR << /XObject << /FRM 13 0 R >> >> >> /Custom 20 0 R >>";
    objects[2] = changesPage("4 0 R 6 0 R 10 0 R 11 0 R 12 0 R");
    objects[3] = withText(objects[3], "/V 5 0 R", "/V 5 0 R /AP << /N 14 0 R >>");
    objects[5] = withText(kTextWidget, "/T (name)", bare ? "/T (name) /V (Alice)" : "/T (name) /V (Alice) /AP 20 0 R");
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Ch /F 4 /T (currency) /P 3 0 R /Rect [10 130 110 150]"
                      " /Opt [(EUR) (USD)] /V (EUR) /I [0] /AP << /N 16 0 R >> >>");
    objects.push_back(box + " /T (agree) /Rect [120 100 140 120] >>");
    objects.push_back(box + " /T (urgent) /Rect [150 100 170 120] >>");
    for (const char* content : { "", "BT 0 5 Td (Signed) Tj ET", "BT 0 5 Td (Alice) Tj ET", "BT 0 5 Td (EUR) Tj ET",
             "0 0 m 20 20 l S", "" })
        objects.push_back(form(content)); // 13 to 18
    objects.push_back("<< /N << /Yes 17 0 R /Off 18 0 R >> >>");
    objects.push_back("<< /N 15 0 R >>");
    return objects;
}

// changes-hidden: the approval layout with a cross-reference section hidden
// before the first one: it redefines the content stream 7 and names the
// first section with /Prev, yet no startxref names it. Both numbers have a
// fixed width, so the section's size is known before its /Prev is.
std::string hideSection(const std::string& pdf)
{
    const size_t xref = pdf.rfind("\nxref\n0 ") + 1;
    const std::string content = "7 0 obj\n" + stream("BT 10 150 Td (Pay 900 EUR to Mallory) Tj ET") + "\nendobj\n";
    const char format[] = "xref\n7 1\n%010zu 00000 n \ntrailer\n<< /Size 10 /Root 1 0 R /Prev %010zu >>\n";
    char section[160];
    const int size = std::snprintf(section, sizeof section, format, xref, size_t(0));
    const size_t first = xref + content.size() + static_cast<size_t>(size);
    std::snprintf(section, sizeof section, format, xref, first);
    std::string out = pdf.substr(0, xref) + content + section + pdf.substr(xref);
    const size_t at = out.rfind("startxref\n") + 10;
    return out.replace(at, out.find('\n', at) - at, std::to_string(first));
}

// changes-stm-after: the approval layout whose table leaves out content
// stream 7 and whose trailer's /XRefStm names the end of the file: a
// cross-reference stream appended there later joins the signed section.
// The file keeps its size when signed, so that offset is known now.
std::string streamAfterEnd(const std::vector<std::string>& objects)
{
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::string table = "xref\n0 7\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); i++) {
        if (i + 1 == 7) {
            table += "8 " + std::to_string(objects.size() - 7) + "\n";
            continue;
        }
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
        table += line;
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    const char format[] = "trailer\n<< /Size 32 /Root 1 0 R /XRefStm %010zu >>\nstartxref\n%zu\n%%%%EOF\n";
    char trailer[128];
    const size_t end = xref + table.size() + static_cast<size_t>(std::snprintf(trailer, sizeof trailer, format, size_t(0), xref));
    std::snprintf(trailer, sizeof trailer, format, end, xref);
    return pdf + table + trailer;
}

std::vector<std::string> layout(const std::string& name)
{
    if (name == "changes-form" || name == "changes-form-bare")
        return formLayout(name == "changes-form-bare");
    if (name == "changes-dss") { // the signed /DSS lists the content stream under /Certs and names the page under /Pg
        std::vector<std::string> objects = changesLayout("approval");
        objects[0] = withText(objects[0], "/SigFlags 3 >>", "/SigFlags 3 >> /DSS << /Certs [7 0 R] /Pg 3 0 R >>");
        return objects;
    }
    if (name == "changes-roles")
        return rolesLayout();
    if (name == "changes-info" || name == "changes-info-shared")
        return infoLayout(name == "changes-info-shared");
    if (name.rfind("changes-", 0) == 0)
        return changesLayout(name.substr(8));
    if (name == "large") // /Contents above 20480 bytes
        return { catalog("4 0 R"), kPages, page("4 0 R"),
            std::string("<< ") + kWidget + " /T (Signature1) /P 3 0 R /V 5 0 R >>",
            placeholderSignature("Adobe.PPKLite", "adbe.pkcs7.detached", kLargeCapacity) };
    if (name == "pkcs7" || name == "sha1" || name == "seal" || name == "gm0031") {
        const bool pkcs7 = name == "pkcs7" || name == "sha1";
        const std::string filter = pkcs7 ? "Adobe.PPKLite" : "GM.PKILite";
        const std::string sub = name == "pkcs7" ? "adbe.pkcs7.detached"
            : name == "sha1"                    ? "adbe.pkcs7.sha1"
            : name == "gm0031"                  ? "GM.0031"
                                                : "";
        return { catalog("4 0 R"), kPages, page("4 0 R"),
            std::string("<< ") + kWidget + " /T (Signature1) /P 3 0 R /V 5 0 R >>",
            placeholderSignature(filter, sub) };
    }
    if (name == "doc-ts") // a document time stamp
        return { catalog("4 0 R"), kPages, page("4 0 R"),
            std::string("<< ") + kWidget + " /T (Stamp1) /P 3 0 R /V 5 0 R >>",
            "<< /Type /DocTimeStamp" + placeholderSignature("Adobe.PPKLite", "ETSI.RFC3161").substr(std::strlen("<< /Type /Sig")) };
    if (name == "unsigned") // one empty signature field and an indirect form, for the signing tools
        return { "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>", kPages, page("4 0 R"),
            std::string("<< ") + kWidget + " /T (Signature1) /P 3 0 R >>", "<< /Fields [4 0 R] /SigFlags 3 >>" };
    if (name == "kids") // a signature field below a parent field, its widget without /P
        return { catalog("4 0 R"), kPages, page("5 0 R"), "<< /T (group) /Kids [5 0 R] >>",
            std::string("<< ") + kWidget + " /Parent 4 0 R /T (child) /V 6 0 R >>",
            placeholderSignature("Adobe.PPKLite", "adbe.pkcs7.detached") };
    if (name == "mixed") // unsigned field, range outside the file, direct /V, then a signed field
        return { catalog("4 0 R 5 0 R 7 0 R 9 0 R"), kPages, page("4 0 R 5 0 R 7 0 R 9 0 R"),
            std::string("<< ") + kWidget + " /T (empty) /P 3 0 R >>",
            std::string("<< ") + kWidget + " /T (broken) /P 3 0 R /V 6 0 R >>",
            "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 900000 5] /Contents <3003020100> >>",
            std::string("<< ") + kWidget + " /T (good) /P 3 0 R /V 8 0 R /Lock << /Type /SigFieldLock >> >>",
            placeholderSignature("Adobe.PPKLite", "adbe.pkcs7.detached"),
            std::string("<< ") + kWidget + " /T (direct) /P 3 0 R /V << /Type /Sig /Contents <3003020100> >> >>" };
    throw std::runtime_error("unknown layout " + name);
}

struct Placeholder {
    size_t range = 0; // offset of kRangePlaceholder
    size_t open = 0; // offset of '<' of /Contents
    size_t close = 0; // offset after '>'
};

Placeholder findPlaceholder(const std::string& pdf)
{
    Placeholder p;
    p.range = pdf.rfind("/ByteRange [0 ");
    check(p.range != std::string::npos, "no placeholder");
    p.open = pdf.find("/Contents <", p.range) + 10;
    p.close = pdf.find('>', p.open) + 1;
    return p;
}

// Writes the byte ranges around /Contents into the placeholder.
std::string fillRanges(std::string pdf)
{
    const Placeholder p = findPlaceholder(pdf);
    char text[sizeof kRangePlaceholder];
    std::snprintf(text, sizeof text, "/ByteRange [0 %010zu %010zu %010zu]", p.open, p.close, pdf.size() - p.close);
    pdf.replace(p.range, std::strlen(text), text);
    return pdf;
}

std::string signedBytes(const std::string& pdf)
{
    const Placeholder p = findPlaceholder(pdf);
    return pdf.substr(0, p.open) + pdf.substr(p.close);
}

// Writes der into /Contents at a byte offset.
std::string embed(std::string pdf, const Bytes& der, size_t at = 0)
{
    const Placeholder p = findPlaceholder(pdf);
    const size_t capacity = (p.close - p.open - 2) / 2;
    check(at + der.size() <= capacity, "signature too large");
    const std::string text = hex(der.data(), der.size());
    pdf.replace(p.open + 1 + 2 * at, text.size(), text);
    return pdf;
}

// A second signature in the last 20480 bytes of /Contents.
std::string embedTrailing(const std::string& pdf, const Bytes& der)
{
    const Placeholder p = findPlaceholder(pdf);
    return embed(pdf, der, (p.close - p.open - 2) / 2 - kTrailingSize);
}

// id-shake256 in a signer info means 512 bits of SHAKE256 output.
Bytes digest(const std::string& data, const EVP_MD* md)
{
    const bool shake256 = EVP_MD_is_a(md, "SHAKE-256");
    Bytes out(shake256 ? 64 : static_cast<size_t>(EVP_MD_get_size(md)));
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    check(ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1
            && EVP_DigestUpdate(ctx.get(), data.data(), data.size()) == 1, "digest");
    unsigned int len = 0;
    check((shake256 ? EVP_DigestFinalXOF(ctx.get(), out.data(), out.size())
                    : EVP_DigestFinal_ex(ctx.get(), out.data(), &len)) == 1, "digest");
    return out;
}

// ---- PKCS#7 ----

struct Identity {
    Owned<X509> cert;
    Owned<EVP_PKEY> key;
};

Identity loadIdentity(const std::string& pki, const std::string& name)
{
    Identity id;
    Owned<BIO> certBio(BIO_new_file((pki + "/" + name + ".pem").c_str(), "r"));
    Owned<BIO> keyBio(BIO_new_file((pki + "/" + name + ".key").c_str(), "r"));
    check(certBio && keyBio, "identity files");
    id.cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    id.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    check(id.cert && id.key, "identity");
    return id;
}

bool isSm2(const Identity& id)
{
    return EVP_PKEY_is_a(id.key.get(), "SM2");
}

// EdDSA signs the data itself, without a digest of its own.
bool isEdDsa(const Identity& id)
{
    return EVP_PKEY_is_a(id.key.get(), "ED25519") || EVP_PKEY_is_a(id.key.get(), "ED448");
}

// The digest a signer uses: SM3 for SM2, SHA-2 of the curve's size for
// ECDSA, SHA-512 for Ed25519 and SHAKE256 for Ed448, SHA-256 otherwise.
const EVP_MD* signerDigest(const Identity& id)
{
    if (isSm2(id))
        return EVP_sm3();
    if (EVP_PKEY_is_a(id.key.get(), "ED25519"))
        return EVP_sha512();
    if (EVP_PKEY_is_a(id.key.get(), "ED448"))
        return EVP_shake256();
    const int bits = EVP_PKEY_get_bits(id.key.get());
    if (EVP_PKEY_is_a(id.key.get(), "EC") && bits > 256)
        return bits > 384 ? EVP_sha512() : EVP_sha384();
    return EVP_sha256();
}

// The signature algorithm named in a signer info.
int signatureNid(const Identity& id)
{
    if (isSm2(id))
        return NID_SM2_with_SM3;
    if (EVP_PKEY_is_a(id.key.get(), "ED25519"))
        return NID_ED25519;
    if (EVP_PKEY_is_a(id.key.get(), "ED448"))
        return NID_ED448;
    if (EVP_PKEY_is_a(id.key.get(), "EC"))
        return NID_X9_62_id_ecPublicKey;
    return NID_rsaEncryption;
}

Bytes signBytes(const Identity& id, const EVP_MD* md, const unsigned char* data, size_t len)
{
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    const EVP_MD* signMd = isEdDsa(id) ? nullptr : md;
    check(ctx && EVP_DigestSignInit(ctx.get(), &pctx, signMd, nullptr, id.key.get()) == 1, "sign init");
    if (isSm2(id))
        check(EVP_PKEY_CTX_set1_id(pctx, GM_SM2_ID, GM_SM2_ID_LEN) == 1, "sm2 id");
    size_t sigLen = 0;
    check(EVP_DigestSign(ctx.get(), nullptr, &sigLen, data, len) == 1, "sign size");
    Bytes sig(sigLen);
    check(EVP_DigestSign(ctx.get(), sig.data(), &sigLen, data, len) == 1, "sign");
    sig.resize(sigLen);
    return sig;
}

template<class T> Bytes encode(const T* object, int (*i2d)(const T*, unsigned char**))
{
    unsigned char* der = nullptr;
    const int len = i2d(object, &der);
    check(len > 0, "encode");
    OwnedBytes owner(der);
    return Bytes(der, der + len);
}

void addEmbeddedSeal(PKCS7_SIGNER_INFO* si, const Bytes& seal)
{
    ASN1_STRING* value = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
    ASN1_STRING_set(value, seal.data(), static_cast<int>(seal.size()));
    check(PKCS7_add_signed_attribute(si, gm_object_nid(GM_ATTR_EMBEDDED_SEAL), V_ASN1_SEQUENCE, value) == 1, "seal attr");
}

// A signer info with signed attributes over the content digest; an embedded
// seal signature (optional) joins them before they are signed.
PKCS7_SIGNER_INFO* addSigner(PKCS7* p7, const Identity& id, const Bytes& contentDigest, bool withCert,
    const Bytes& seal = Bytes())
{
    const EVP_MD* md = signerDigest(id);
    PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
    check(si && ASN1_INTEGER_set(si->version, 1) == 1
            && X509_NAME_set(&si->issuer_and_serial->issuer, X509_get_issuer_name(id.cert.get())) == 1, "signer info");
    ASN1_INTEGER_free(si->issuer_and_serial->serial);
    si->issuer_and_serial->serial = ASN1_INTEGER_dup(X509_get0_serialNumber(id.cert.get()));
    X509_ALGOR_set0(si->digest_alg, OBJ_nid2obj(EVP_MD_get_type(md)), V_ASN1_NULL, nullptr);
    X509_ALGOR_set0(si->digest_enc_alg, OBJ_nid2obj(signatureNid(id)), V_ASN1_NULL, nullptr);
    if (!seal.empty())
        addEmbeddedSeal(si, seal);
    check(PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data)) == 1, "attr");
    ASN1_UTCTIME* when = ASN1_UTCTIME_set(nullptr, kGenTime - 3600);
    check(when && PKCS7_add_signed_attribute(si, NID_pkcs9_signingTime, V_ASN1_UTCTIME, when) == 1, "time");
    check(PKCS7_add1_attrib_digest(si, contentDigest.data(), static_cast<int>(contentDigest.size())) == 1, "digest attr");
    unsigned char* der = nullptr;
    const int n = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(si->auth_attr), &der, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN));
    OwnedBytes owner(der);
    check(n > 0, "attributes");
    const Bytes sig = signBytes(id, md, der, static_cast<size_t>(n));
    check(ASN1_OCTET_STRING_set(si->enc_digest, sig.data(), static_cast<int>(sig.size())) == 1, "value");
    check(PKCS7_add_signer(p7, si) == 1, "add signer");
    if (withCert)
        check(PKCS7_add_certificate(p7, id.cert.get()) == 1, "add certificate");
    return si;
}

int fixedTime(TS_RESP_CTX*, void*, long* sec, long* usec)
{
    *sec = kGenTime;
    *usec = 0;
    return 1;
}

// An RFC 3161 token from a TSA over the SHA-256 imprint; withCert puts the
// TSA's certificate into the token.
Bytes timeStampToken(const Identity& tsa, Bytes imprint, bool withCert)
{
    std::unique_ptr<TS_REQ, decltype(&TS_REQ_free)> req(TS_REQ_new(), TS_REQ_free);
    TS_MSG_IMPRINT* mi = TS_MSG_IMPRINT_new();
    X509_ALGOR* alg = X509_ALGOR_new();
    X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(mi, alg);
    TS_MSG_IMPRINT_set_msg(mi, imprint.data(), static_cast<int>(imprint.size()));
    TS_REQ_set_version(req.get(), 1);
    TS_REQ_set_msg_imprint(req.get(), mi);
    TS_REQ_set_cert_req(req.get(), withCert ? 1 : 0);
    TS_MSG_IMPRINT_free(mi);
    X509_ALGOR_free(alg);
    const Bytes reqDer = encode<TS_REQ>(req.get(), i2d_TS_REQ);

    TS_RESP_CTX* ctx = TS_RESP_CTX_new();
    check(ctx && TS_RESP_CTX_set_signer_cert(ctx, tsa.cert.get()) == 1
            && TS_RESP_CTX_set_signer_key(ctx, tsa.key.get()) == 1, "tsa");
    ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
    TS_RESP_CTX_set_def_policy(ctx, policy);
    ASN1_OBJECT_free(policy);
    TS_RESP_CTX_add_md(ctx, EVP_sha256());
    TS_RESP_CTX_set_time_cb(ctx, fixedTime, nullptr);
    Owned<BIO> reqBio(BIO_new_mem_buf(reqDer.data(), static_cast<int>(reqDer.size())));
    TS_RESP* resp = TS_RESP_create_response(ctx, reqBio.get());
    TS_RESP_CTX_free(ctx);
    check(resp && TS_RESP_get_token(resp), "time-stamp response");
    const Bytes token = encode<PKCS7>(TS_RESP_get_token(resp), i2d_PKCS7);
    TS_RESP_free(resp);
    return token;
}

void addTimeStamp(PKCS7_SIGNER_INFO* si, const Identity& tsa, bool forged)
{
    const std::string signature(reinterpret_cast<const char*>(si->enc_digest->data),
        static_cast<size_t>(si->enc_digest->length));
    const Bytes token = timeStampToken(tsa, digest(signature + (forged ? "x" : ""), EVP_sha256()), true);
    ASN1_STRING* value = ASN1_STRING_type_new(V_ASN1_SEQUENCE);
    ASN1_STRING_set(value, token.data(), static_cast<int>(token.size()));
    check(PKCS7_add_attribute(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, value) == 1, "token attr");
}

void forge(PKCS7_SIGNER_INFO* si)
{
    si->enc_digest->data[si->enc_digest->length / 2] ^= 0x5A;
}

struct Variant {
    const char* name;
    const char* signer;
    const char* second; // nullptr: one signer
    bool secondCert;
    bool forged;
    const char* tsa; // nullptr, "good", "forged" or "rogue" (a token of the self-made authority)
};

const Variant kVariants[] = {
    { "rsa", "rsa-signer", nullptr, false, false, nullptr },
    { "rsa-forged", "rsa-signer", nullptr, false, true, nullptr },
    { "rsa-two", "rsa-signer", "rsa-second", true, false, nullptr },
    { "rsa-two-nocert", "rsa-signer", "rsa-second", false, false, nullptr },
    { "sm2", "sm2-signer", nullptr, false, false, nullptr },
    { "sm2-forged", "sm2-signer", nullptr, false, true, nullptr },
    { "rsa-ts", "rsa-signer", nullptr, false, false, "good" },
    { "rsa-ts-forged", "rsa-signer", nullptr, false, false, "forged" },
    { "rsa-ts-rogue", "rsa-signer", nullptr, false, false, "rogue" },
    { "rsa-old-ts", "rsa-old-signer", nullptr, false, false, "good" },
    { "rsa-old-ts-rogue", "rsa-old-signer", nullptr, false, false, "rogue" },
    { "rsa-seal", "rsa-signer", nullptr, false, false, nullptr },
    { "ec256", "ec256-signer", nullptr, false, false, nullptr },
    { "ec384", "ec384-signer", nullptr, false, false, nullptr },
    { "ec521", "ec521-signer", nullptr, false, false, nullptr },
    { "ec256-forged", "ec256-signer", nullptr, false, true, nullptr },
    { "ed25519", "ed25519-signer", nullptr, false, false, nullptr },
    { "ed448", "ed448-signer", nullptr, false, false, nullptr },
};

const Variant& variant(const std::string& name)
{
    for (const Variant& v : kVariants)
        if (name == v.name)
            return v;
    throw std::runtime_error("unknown variant " + name);
}

// A detached PKCS#7 over the signed bytes; SM2 signatures get GM content types.
Bytes detachedPkcs7(const std::string& data, const std::string& pki, const Variant& v, const Bytes& seal)
{
    const Identity signer = loadIdentity(pki, v.signer);
    Owned<PKCS7> p7(PKCS7_new());
    check(p7 && PKCS7_set_type(p7.get(), NID_pkcs7_signed) == 1 && PKCS7_content_new(p7.get(), NID_pkcs7_data) == 1,
        "signed data");
    PKCS7_set_detached(p7.get(), 1);
    const bool sm2 = isSm2(signer);
    const Bytes contentDigest = digest(data, signerDigest(signer));
    PKCS7_SIGNER_INFO* si = addSigner(p7.get(), signer, contentDigest, true, seal);
    if (v.forged)
        forge(si);
    if (v.tsa)
        addTimeStamp(si, loadIdentity(pki, std::strcmp(v.tsa, "rogue") == 0 ? "rogue-tsa" : "rsa-tsa"),
            std::strcmp(v.tsa, "forged") == 0);
    if (v.second)
        addSigner(p7.get(), loadIdentity(pki, v.second), contentDigest, v.secondCert);
    Bytes der = encode<PKCS7>(p7.get(), i2d_PKCS7);
    if (!sm2)
        return der;
    unsigned char* out = nullptr;
    size_t outLen = 0;
    check(gm_retype_content_info(der.data(), der.size(), GM_FROM_PKCS7, &out, &outLen) == GM_RETYPE_CHANGED, "retype");
    OwnedBytes owner(out);
    return Bytes(out, out + outLen);
}

// ---- incremental updates ----

// Validation data for the signature: a /VRI entry keyed by its hash.
std::string appendDss(const std::string& pdf)
{
    const Placeholder p = findPlaceholder(pdf);
    Bytes contents;
    for (size_t i = p.open + 1; i + 1 < p.close - 1; i += 2)
        contents.push_back(static_cast<unsigned char>(std::stoi(pdf.substr(i, 2), nullptr, 16)));
    // The key is taken over the DER signature alone, without the zero padding.
    size_t derLen = contents.size();
    while (derLen > 0 && contents[derLen - 1] == 0)
        derLen--;
    const Bytes sha1 = digest(std::string(contents.begin(), contents.begin() + static_cast<long>(derLen)), EVP_sha1());
    const std::string key = hex(sha1.data(), sha1.size());
    const std::string root = newestObject(pdf, 1);
    return appendUpdate(pdf, { { 1, root.substr(0, root.rfind(">>")) + "/DSS << /VRI << /" + key + " << /TS 20 0 R >> >> >> >>" },
        { 20, "<< /Length 12 >>\nstream\nvri-ts-bytes\nendstream" } });
}

Bytes toBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

int run(int argc, char** argv)
{
    gm_crypto_init();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "skeleton" && argc == 4) {
        const std::string name = argv[3];
        std::string pdf = name == "changes-stm-after"
            ? streamAfterEnd(layout(name))
            : writePdf(layout(name), name.rfind("changes-info", 0) == 0 ? " /Info 10 0 R" : "");
        if (name == "changes-hidden")
            pdf = hideSection(pdf);
        writeFile(argv[2], pdf.find(kRangePlaceholder) == std::string::npos ? pdf : fillRanges(pdf));
        return 0;
    }
    if (command == "digest" && argc == 5) {
        const EVP_MD* md = std::strcmp(argv[3], "sm3") == 0 ? EVP_sm3() : EVP_sha256();
        const Bytes d = digest(signedBytes(readFile(argv[2])), md);
        writeFile(argv[4], std::string(d.begin(), d.end()));
        return 0;
    }
    if (command == "embed" && argc == 5) {
        writeFile(argv[4], embed(readFile(argv[2]), toBytes(readFile(argv[3]))));
        return 0;
    }
    if (command == "p7der" && argc == 6) {
        const Bytes der = detachedPkcs7(signedBytes(readFile(argv[2])), argv[4], variant(argv[5]), Bytes());
        writeFile(argv[3], std::string(der.begin(), der.end()));
        return 0;
    }
    if (command == "trailing" && argc == 5) {
        writeFile(argv[3], embedTrailing(readFile(argv[2]), toBytes(readFile(argv[4]))));
        return 0;
    }
    if (command == "pkcs7" && (argc == 6 || argc == 7)) {
        const std::string pdf = readFile(argv[2]);
        const Bytes seal = argc == 7 ? toBytes(readFile(argv[6])) : Bytes();
        writeFile(argv[3], embed(pdf, detachedPkcs7(signedBytes(pdf), argv[4], variant(argv[5]), seal)));
        return 0;
    }
    if (command == "doc-ts" && argc == 5) { // the token carries no certificate
        const std::string pdf = readFile(argv[2]);
        const Bytes imprint = digest(signedBytes(pdf), EVP_sha256());
        writeFile(argv[3], embed(pdf, timeStampToken(loadIdentity(argv[4], "rsa-tsa"), imprint, false)));
        return 0;
    }
    if (command == "tamper" && argc == 4) {
        std::string pdf = readFile(argv[2]);
        pdf[pdf.find("%tamper-me 0") + 11] = '1';
        writeFile(argv[3], pdf);
        return 0;
    }
    if (command == "update" && argc == 5) {
        const std::string kind = argv[4];
        writeFile(argv[3], kind == "dss" ? appendDss(readFile(argv[2])) : appendChange(readFile(argv[2]), kind));
        return 0;
    }
    if (command == "dss" && argc == 4) {
        writeFile(argv[3], appendDss(readFile(argv[2])));
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of pdf_fixture.cpp\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdf_fixture: %s\n", e.what());
        return 1;
    }
}
