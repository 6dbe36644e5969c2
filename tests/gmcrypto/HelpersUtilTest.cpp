// Helper routines: ASN.1 times, dates, Base64, object identifiers, string
// lists and rings, PEM export, memory copies and the per-user cache paths.

#include "PkiFiles.h"
#include "cert-chain-ossl.h"
#include "download-curl.h"
#include "gm_crypto.h"
#include "util-ossl.h"

#include <gtest/gtest.h>

#include <openssl/objects.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Deleter that passes the pointer to std::free, so CString can own the char buffers that the
// helpers below hand back for the caller to free.
struct FreeC { void operator()(void* p) const { std::free(p); } };
using CString = std::unique_ptr<char, FreeC>;

// The tag is set apart from the content, so a row can pass a well-formed time that is tagged as
// IA5String; an empty text gives a zero-length string.
GmCrypto::Owned<ASN1_STRING> asn1Text(int type, const char* text)
{
    GmCrypto::Owned<ASN1_STRING> s(ASN1_STRING_type_new(type));
    ASN1_STRING_set(s.get(), text, static_cast<int>(std::strlen(text)));
    return s;
}

// Each row holds a raw ASN.1 time and either the expected epoch seconds with ASN1_TIME_OK, or 0
// with the expected error code. The two-digit UTCTime rows fix the century split: 49 maps to 2049
// and 50 to 1950. Zone offsets are subtracted to reach UTC, so 00:00 at -0130 lands 5400 seconds
// after 00:00Z (1704072600 − 1704067200). An impossible day such as 29 February 2023 rolls over to
// the next day, but month 13 is rejected.
TEST(Asn1Time, ToTime64)
{
    struct {
        const char* name;
        int type;
        const char* text;
        time64 want;
        int wantError;
    } const kTests[] = {
        {"utc year 49 is 2049", V_ASN1_UTCTIME, "491231235959Z", 2524607999, ASN1_TIME_OK},
        {"utc year 50 is 1950", V_ASN1_UTCTIME, "500101000000Z", -631152000, ASN1_TIME_OK},
        {"leap day with +0800", V_ASN1_GENERALIZEDTIME, "20240229120000+0800", 1709179200, ASN1_TIME_OK},
        {"29 February 2023 lands on 1 March", V_ASN1_GENERALIZEDTIME, "20230229120000Z", 1677672000, ASN1_TIME_OK},
        {"fraction skipped", V_ASN1_GENERALIZEDTIME, "20240101000000.123Z", 1704067200, ASN1_TIME_OK},
        {"no seconds", V_ASN1_UTCTIME, "2401010000Z", 1704067200, ASN1_TIME_OK},
        {"negative zone", V_ASN1_GENERALIZEDTIME, "20240101000000-0130", 1704072600, ASN1_TIME_OK},
        {"last second of 1969", V_ASN1_GENERALIZEDTIME, "19691231235959Z", -1, ASN1_TIME_OK},
        {"utc with a fraction", V_ASN1_UTCTIME, "240101000000.5Z", 0, ASN1_TIME_FORMAT},
        {"1970 with +0100 is before 1970", V_ASN1_GENERALIZEDTIME, "19700101000000+0100", 0, ASN1_TIME_RANGE},
        {"zone hours above 12", V_ASN1_GENERALIZEDTIME, "20240101000000+1300", 0, ASN1_TIME_FORMAT},
        {"month 13", V_ASN1_GENERALIZEDTIME, "20241301000000Z", 0, ASN1_TIME_FORMAT},
        {"text after the zone", V_ASN1_GENERALIZEDTIME, "20240101000000Z1", 0, ASN1_TIME_FORMAT},
        {"short", V_ASN1_GENERALIZEDTIME, "202401", 0, ASN1_TIME_FORMAT},
        {"empty", V_ASN1_GENERALIZEDTIME, "", 0, ASN1_TIME_FORMAT},
        {"wrong type", V_ASN1_IA5STRING, "20240101000000Z", 0, ASN1_TIME_FORMAT},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        auto time = asn1Text(t.type, t.text);
        // The error code starts at -1, so each row proves the function writes the code, on success
        // as well.
        int error = -1;
        EXPECT_EQ(asn1_time_to_time64(time.get(), &error), t.want);
        EXPECT_EQ(error, t.wantError);
    }
    // A null time with a null error pointer must simply return 0.
    EXPECT_EQ(asn1_time_to_time64(nullptr, nullptr), 0);
}

// GeneralizedTime without a zone is read in the process's local zone. In POSIX TZ syntax CST-8 is
// eight hours ahead of UTC, so 08:00 local is the same instant, 1704067200, as the 00:00Z in the
// "fraction skipped" row.
TEST(Asn1Time, GeneralizedTimeWithoutZoneIsLocal)
{
    // TZ is copied before setenv because getenv's pointer may not survive setenv. The checks use
    // EXPECT rather than ASSERT, so the restore below always runs and later tests see the original
    // zone.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "CST-8", 1);
    // tzset makes the C library reread TZ; without it the conversion could keep using the previous
    // zone.
    tzset();
    auto time = asn1Text(V_ASN1_GENERALIZEDTIME, "20240101080000");
    int error = -1;
    EXPECT_EQ(asn1_time_to_time64(time.get(), &error), 1704067200);
    EXPECT_EQ(error, ASN1_TIME_OK);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The format argument is the scanf-style layout of the date fields. An optional D: prefix comes
// before them and an optional zone (Z, +HH, +HHMM or +HH'MM') after them. A positive zone is
// subtracted: 03:04:05+08'00' gives 1577934245 − 28800 = 1577905445, and −05'30' adds 19800 to
// give 1577954045. Any rejected input returns 0.
TEST(PdfDate, ToTime64)
{
    const char* const kPdf = "%04d%02d%02d%02d%02d%02d";
    const char* const kSeal = "%d/%d/%d %d:%d:%d";
    struct {
        const char* name;
        const char* text;
        const char* format;
        time64 want;
    } const kTests[] = {
        {"zone +08'00' applied", "D:20200102030405+08'00'", kPdf, 1577905445},
        {"zone -05'30' applied", "D:20200102030405-05'30'", kPdf, 1577954045},
        {"zone +0800", "D:20200102030405+0800", kPdf, 1577905445},
        {"zone +08 without minutes", "D:20200102030405+08", kPdf, 1577905445},
        {"Z", "D:20200102030405Z", kPdf, 1577934245},
        {"Z00'00'", "D:20200102030405Z00'00'", kPdf, 1577934245},
        {"no zone is UTC", "D:20200102030405", kPdf, 1577934245},
        {"without D:", "20200102030405Z", kPdf, 1577934245},
        {"seal format", "2020/1/2 3:4:5", kSeal, 1577934245},
        {"seal format with zone", "2020/1/2 3:4:5+08'00'", kSeal, 1577905445},
        {"year only", "D:2020", kPdf, 0},
        {"month 13", "D:20201302030405Z", kPdf, 0},
        {"hour 24", "D:20200102240405Z", kPdf, 0},
        {"text after the zone", "D:20200102030405+08'00'x", kPdf, 0},
        {"zone hours 24", "D:20200102030405+24'00'", kPdf, 0},
        {"one character", "D", kPdf, 0},
        {"empty", "", kPdf, 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(pdf_date_to_time64(t.text, t.format), t.want);
    }
    // Null text also returns 0, so a result of 0 cannot be told apart from the epoch itself.
    EXPECT_EQ(pdf_date_to_time64(nullptr, kPdf), 0);
}

// On entry the length holds the room in out, and on return it holds the decoded size. A final lone
// character cannot form a byte and is dropped. CR and LF are skipped. The first character outside
// the standard alphabet ends decoding, so in the url-safe row only "Tml" is read, giving 2 bytes.
// If the room is too small, the first capacity bytes are zeroed and the length still reports the 6
// bytes needed.
TEST(Base64, Decode)
{
    struct {
        const char* name;
        std::string text;
        size_t capacity;
        std::string want;
        size_t wantLength;
    } const kTests[] = {
        {"plain", "TmltYnJh", 16, "Nimbra", 6},
        {"padding", "TmltYnI=", 16, "Nimbr", 5},
        {"two left", "TQ", 16, "M", 1},
        {"one left gives nothing", "TmltYnJhT", 16, "Nimbra", 6},
        {"line breaks", "Tmlt\r\nYnJh\n", 16, "Nimbra", 6},
        {"foreign character stops", "TmltYnJh!Zm9v", 16, "Nimbra", 6},
        {"url-safe is foreign", "Tml-YnJh", 16, "Ni", 2},
        {"too small is zeroed", "TmltYnJh", 3, std::string(3, '\0'), 6},
        {"empty", "", 16, "", 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.name);
        unsigned char out[16];
        // Filling with 0x55 shows which bytes the decoder actually wrote.
        std::memset(out, 0x55, sizeof out);
        size_t length = t.capacity;
        EXPECT_EQ(base64_decode(t.text.data(), t.text.size(), out, &length), out);
        EXPECT_EQ(length, t.wantLength);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), t.want.size()), t.want);
    }
}

// 200 bytes encode to 268 characters, which split into four 64-character lines and one of 12, each
// ending in CRLF. Decoding must skip every line break and give back the original bytes.
TEST(Base64, LinesOf64Characters)
{
    std::string data(200, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    unsigned char encoded[400];
    const int n = EVP_EncodeBlock(encoded, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    std::string text;
    for (int i = 0; i < n; i += 64)
        text += std::string(reinterpret_cast<char*>(encoded) + i, std::min(64, n - i)) + "\r\n";
    unsigned char out[300];
    size_t length = sizeof out;
    base64_decode(text.data(), text.size(), out, &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), data);
}

// oid_to_nid maps dotted text to a NID, both for objects OpenSSL has built in and for objects
// registered through gm_object_nid. Empty text, and an identifier outside the set it handles, give
// 0.
TEST(ObjectIdentifiers, ToNid)
{
    struct {
        const char* oid;
        int want;
    } const kTests[] = {
        {"1.2.840.113549.1.9.3", NID_pkcs9_contentType},
        {"1.2.840.113549.1.9.4", NID_pkcs9_messageDigest},
        {"1.2.840.113549.1.1.11", NID_sha256WithRSAEncryption},
        {"1.2.840.113549.1.9.16.2.14", NID_id_smime_aa_timeStampToken},
        {"1.2.156.163852.2.2.1", gm_object_nid(GM_ATTR_EMBEDDED_SEAL)},
        {"1.2.156.163852.2.2.2", gm_object_nid(GM_ATTR_TIME_STAMP)},
        {"1.2.840.113583.1.1.8", gm_object_nid(GM_ATTR_CERT_REVOCATION)},
        {"1.2.840.113549.1.7.2", 0},
        {"", 0},
    };
    for (const auto& t : kTests) {
        SCOPED_TRACE(t.oid);
        EXPECT_EQ(oid_to_nid(t.oid), t.want);
    }
    // Without this check, the first registered row could pass with both sides equal to 0.
    EXPECT_NE(oid_to_nid("1.2.156.163852.2.2.1"), 0);
    EXPECT_STREQ(OBJ_nid2sn(oid_to_nid("1.2.840.113583.1.1.8")), "pdfcertrevoke");
}

// Only IA5String values are added. The UTF8String still returns 1 but leaves the list null, so the
// stack is created with its first accepted entry. Duplicates and the empty string also return 1
// without being added, which leaves 2 entries from the three URLs.
TEST(StringStack, AddsEachIa5TextOnce)
{
    STACK_OF(OPENSSL_STRING)* list = nullptr;
    auto utf8 = asn1Text(V_ASN1_UTF8STRING, "http://a.example/ca.cer");
    EXPECT_EQ(ossl_string_stack_add_unique(&list, utf8.get()), 1);
    EXPECT_EQ(list, nullptr);
    for (const char* url : {"http://b.example/ca.cer", "http://a.example/ca.cer", "http://b.example/ca.cer"}) {
        auto text = asn1Text(V_ASN1_IA5STRING, url);
        EXPECT_EQ(ossl_string_stack_add_unique(&list, text.get()), 1);
    }
    auto empty = asn1Text(V_ASN1_IA5STRING, "");
    EXPECT_EQ(ossl_string_stack_add_unique(&list, empty.get()), 1);
    EXPECT_EQ(sk_OPENSSL_STRING_num(list), 2);
    ossl_string_stack_free(list);
}

TEST(StringRing, OverwritesTheOldest)
{
    // All slots start null. Adding STRING_RING_MAX_SLOTS + 1 entries wraps once, so url-0 is
    // overwritten and url-1 survives. Lookups are case-sensitive, and the slots hold heap copies
    // that the test frees with free.
    string_ring ring = {{nullptr}, STRING_RING_MAX_SLOTS, 0};
    EXPECT_EQ(string_ring_find(&ring, "url-0"), 0);
    for (int i = 0; i <= STRING_RING_MAX_SLOTS; ++i)
        string_ring_add(&ring, ("url-" + std::to_string(i)).c_str());
    EXPECT_EQ(string_ring_find(&ring, "url-0"), 0);
    EXPECT_EQ(string_ring_find(&ring, "url-1"), 1);
    EXPECT_EQ(string_ring_find(&ring, "url-50"), 1);
    EXPECT_EQ(string_ring_find(&ring, "URL-1"), 0);
    for (char*& slot : ring.slots)
        std::free(slot);
}

TEST(PemExport, CertificateList)
{
    // The sentinel pointer 0x1 and the length 7 show that a rejected stack leaves both outputs
    // untouched.
    char* text = reinterpret_cast<char*>(0x1);
    size_t length = 7;
    GmCrypto::Owned<STACK_OF(X509)> empty(sk_X509_new_null());
    EXPECT_EQ(cert_stack_to_pem(empty.get(), &text, &length), 0);
    EXPECT_EQ(cert_stack_to_pem(nullptr, &text, &length), 0);
    EXPECT_EQ(text, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(length, 7u);

    auto chain = PkiFiles::certs({"rsa-leaf", "rsa-inter"});
    // On success the buffer is NUL-terminated and must be freed with free, and the length leaves
    // out the terminator. Loading the text back must give both certificates in their original
    // order.
    ASSERT_EQ(cert_stack_to_pem(chain.get(), &text, &length), 1);
    CString owner(text);
    EXPECT_EQ(std::strlen(text), length);
    GmCrypto::Owned<STACK_OF(X509)> back(cert_load_stack(text, length));
    ASSERT_EQ(sk_X509_num(back.get()), 2);
    EXPECT_EQ(X509_cmp(sk_X509_value(back.get(), 1), sk_X509_value(chain.get(), 1)), 0);
}

TEST(MemoryCopy, BioToBuffer)
{
    // Here 0 means success and 1 means failure; a null BIO and an empty BIO both fail.
    size_t length = 0;
    unsigned char* out = nullptr;
    EXPECT_EQ(bio_mem_to_buffer(nullptr, &out, &length), 1);
    GmCrypto::Owned<BIO> bio(BIO_new(BIO_s_mem()));
    EXPECT_EQ(bio_mem_to_buffer(bio.get(), &out, &length), 1);
    BIO_write(bio.get(), "abc\0def", 7);
    // A null out pointer only asks for the size. The reported 7 includes the embedded NUL, which
    // shows the copy is byte-exact rather than string-based.
    EXPECT_EQ(bio_mem_to_buffer(bio.get(), nullptr, &length), 0);
    EXPECT_EQ(length, 7u);
    ASSERT_EQ(bio_mem_to_buffer(bio.get(), &out, &length), 0);
    CString owner(reinterpret_cast<char*>(out));
    EXPECT_EQ(std::memcmp(out, "abc\0def", 7), 0);
}

TEST(CacheFolder, BelowTheUserCacheHome)
{
    // The path must be XDG_CACHE_HOME plus fixed folders and must end in a slash. Each level it
    // creates gets mode 0700. An empty suffix, or one containing a slash or "..", gives null.
    CString folder(config_subfolder_path(CACHE_SUFFIX_CRL));
    ASSERT_TRUE(folder);
    const std::string path = folder.get();
    const std::string home = std::getenv("XDG_CACHE_HOME");
    EXPECT_EQ(path, home + "/Lumvard/Config/Crls/");
    for (const std::string& level : {home + "/Lumvard", home + "/Lumvard/Config", path}) {
        SCOPED_TRACE(level);
        struct stat info;
        ASSERT_EQ(stat(level.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    for (const char* bad : {"", "../x", "a/b", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(config_subfolder_path(bad), nullptr);
    }
}

TEST(CacheFolder, FileNamesAreHashesOfTheKey)
{
    // Both would sanitise to the same name.
    CString a(cache_file_path(CACHE_SUFFIX_AIA, "http://ca.example/a?b"));
    CString b(cache_file_path(CACHE_SUFFIX_AIA, "http://ca.example/a_b"));
    CString folder(config_subfolder_path(CACHE_SUFFIX_AIA));
    ASSERT_TRUE(a && b && folder);
    EXPECT_STRNE(a.get(), b.get());
    const std::string name = std::string(a.get()).substr(std::strlen(folder.get()));
    EXPECT_EQ(name.size(), 64u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string longUrl = "http://ca.example/" + std::string(400, 'x');
    CString longPath(cache_file_path(CACHE_SUFFIX_AIA, longUrl.c_str()));
    ASSERT_TRUE(longPath);
    EXPECT_EQ(std::strlen(longPath.get()), std::strlen(folder.get()) + 64);
}

} // namespace
