/*
 * Keeps private keys opened from PKCS#12 files in one process-wide object and serves them to the
 * engine through a lookup callback registered in the constructor. prepare runs before a document
 * is opened: it lists the document's recipients, then offers candidate files one at a time,
 * stopping as soon as a held key matches a recipient. offer judges a file by the certificates it
 * shows without a passphrase, tries an empty passphrase, then prompts until the key opens or the
 * user declines. m_keys is shared with lookup, which may run on the renderer's thread, so it is
 * read and written under m_mutex.
 */
#include "RdRecipientKeys.h"

#include "Pkcs12File.h"
#include "RdPrompt.h"
#include "UserFolders.h"
#include "WipedBytes.h"
#include "gm_crypto.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using GmCrypto::Owned;

namespace {

// A certificate matches when both its issuer name and its serial number equal a recipient's; the
// subject is not compared.
bool isRecipient(X509* certificate, const std::vector<pdf_pubsec_recipient_id>& recipients)
{
    for (const pdf_pubsec_recipient_id& recipient : recipients) {
        if (X509_NAME_cmp(X509_get_issuer_name(certificate), recipient.issuer) == 0
            && ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), recipient.serial) == 0)
            return true;
    }
    return false;
}

void addBagCertificates(PKCS7* safe, std::vector<Owned<X509>>& out)
{
    // Only certificate bags holding an X.509 certificate add an entry, each a new reference owned
    // by the vector; the unpacked bag stack is freed afterwards.
    STACK_OF(PKCS12_SAFEBAG)* bags = PKCS12_unpack_p7data(safe);
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        if (PKCS12_SAFEBAG_get_nid(bag) == NID_certBag && PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
            if (X509* certificate = PKCS12_SAFEBAG_get1_cert(bag))
                out.emplace_back(certificate);
    }
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

// The certificates a PKCS#12 shows without its passphrase: those of its
// unencrypted safes. Most files encrypt them, and then none are shown.
std::vector<Owned<X509>> openCertificates(const QByteArray& pfx)
{
    std::vector<Owned<X509>> certificates;
    unsigned char* retyped = nullptr;
    size_t retypedLength = 0;
    const auto* der = reinterpret_cast<const unsigned char*>(pfx.constData());
    size_t length = static_cast<size_t>(pfx.size());
    // When the retype reports a change, the retyped encoding is parsed instead of the input;
    // otherwise the input bytes are used as they are.
    if (gm_retype_pkcs12(der, length, GM_TO_PKCS7, GM_PKCS12_SAFES, &retyped, &retypedLength) == GM_RETYPE_CHANGED) {
        der = retyped;
        length = retypedLength;
    }
    // Declared here so the retyped buffer, which der may point into, lasts past the parse below.
    GmCrypto::OwnedBytes retypedOwner(retyped);
    const unsigned char* p = der;
    Owned<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(length)));
    Owned<STACK_OF(PKCS7)> safes(p12 ? PKCS12_unpack_authsafes(p12.get()) : nullptr);
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        // Only plain data safes are read; an encrypted safe would need the passphrase and is
        // skipped.
        if (OBJ_obj2nid(safe->type) == NID_pkcs7_data)
            addBagCertificates(safe, certificates);
    }
    // Failed parses leave entries on OpenSSL's error queue; clearing them keeps a later, unrelated
    // call from reporting them.
    ERR_clear_error();
    return certificates;
}

QString nameText(const X509_NAME* name)
{
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    // RFC 2253 form without ASN1_STRFLGS_ESC_MSB keeps bytes above 0x7f as they are, so UTF-8
    // names decode below instead of showing escapes.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return QString();
    char* data = nullptr;
    // The memory BIO's data is not terminated, so its length is passed on.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QString::fromUtf8(data, static_cast<int>(length));
}

QString serialText(const ASN1_INTEGER* serial)
{
    // Serial bytes become upper-case hex pairs joined by colons: bytes 0x0a 0xbc give "0A:BC".
    const QByteArray bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

} // namespace

RdRecipientKeys& RdRecipientKeys::instance()
{
    // Built on first use; its constructor registers the lookup, so keys opened here serve every
    // later open and render.
    static RdRecipientKeys keys;
    return keys;
}

RdRecipientKeys::RdRecipientKeys()
{
    // The crypto library is set up before any PKCS#12 is parsed or the engine can call lookup.
    gm_crypto_init();
    pdf_pubsec_set_key_lookup(&RdRecipientKeys::lookup, this);
}

RdRecipientKeys::~RdRecipientKeys()
{
    // Unregistered so the engine cannot call back into the destroyed object at exit.
    pdf_pubsec_set_key_lookup(nullptr, nullptr);
}

QString RdRecipientKeys::folder()
{
    return TCommon::UserFolders::ensurePrivate(TCommon::UserFolders::configHome() + "/Lumvard/Certificates");
}

QString RdRecipientKeys::describe(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    Owned<X509> certificate(d2i_X509(nullptr, &p, der.size()));
    ERR_clear_error();
    if (!certificate)
        return QString();
    return tr("%1 (issuer: %2, serial number: %3)")
        .arg(nameText(X509_get_subject_name(certificate.get())), nameText(X509_get_issuer_name(certificate.get())),
             serialText(X509_get0_serialNumber(certificate.get())));
}

void RdRecipientKeys::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_keys.clear();
    m_asked.clear();
}

RdRecipientKeys::Recipients::~Recipients()
{
    // m_ids holds copies of the structures in m_read, so the engine's array is dropped with m_ids'
    // count.
    pdf_pubsec_drop_recipient_ids(m_read, int(m_ids.size()));
}

void RdRecipientKeys::Recipients::read(fz_context* ctx, const QByteArray& pdfPath)
{
    // A second read first drops the previous array; when loading fails the count is 0 and m_ids
    // ends empty.
    pdf_pubsec_drop_recipient_ids(m_read, int(m_ids.size()));
    m_read = nullptr;
    const int count = rd_pdf_load_recipient_ids(ctx, pdfPath.constData(), &m_read);
    m_ids.assign(m_read, m_read + count);
}

QStringList RdRecipientKeys::prepare(QWidget* parent, const Recipients& read, const QString& signingCertificate)
{
    // The lines are built for every recipient, whether or not a key is found, for the refusal
    // message.
    const std::vector<pdf_pubsec_recipient_id>& recipients = read.ids();
    QStringList lines;
    for (const pdf_pubsec_recipient_id& recipient : recipients)
        lines << tr("Issuer: %1, serial number: %2").arg(nameText(recipient.issuer), serialText(recipient.serial));
    if (!recipients.empty()) {
        QStringList files;
        const QString certificates = folder();
        if (!certificates.isEmpty()) {
            // Candidates are the folder's regular files in name order, then the signing
            // certificate last; an empty folder path leaves only that certificate.
            for (const QFileInfo& info : QDir(certificates).entryInfoList(QDir::Files, QDir::Name))
                files << info.absoluteFilePath();
        }
        if (!signingCertificate.isEmpty())
            files << QFileInfo(signingCertificate).absoluteFilePath();
        for (const QString& file : files) {
            // Checked before each file, so a key held from an earlier document or just opened from
            // the previous file ends the prompts.
            if (holdsKeyFor(recipients))
                break;
            offer(parent, file, recipients);
        }
    }
    return lines;
}

// Asks for the passphrase of a PKCS#12 file that may hold a recipient's key;
// a file whose certificates show without it is asked for only when one of
// them is a recipient.
void RdRecipientKeys::offer(QWidget* parent, const QString& path, const std::vector<pdf_pubsec_recipient_id>& recipients)
{
    // A file whose key opened in this run, or whose prompt is still under way, is skipped.
    if (m_asked.contains(path))
        return;
    QFile file(path);
    // The size is checked before opening, so an oversized file is never read into memory.
    if (file.size() > TCommon::Pkcs12File::kMaxSize || !file.open(QIODevice::ReadOnly))
        return;
    const TCommon::WipedBytes pfx(file.readAll());
    if (!TCommon::Pkcs12File::isPkcs12(pfx.bytes()))
        return;
    const std::vector<Owned<X509>> shown = openCertificates(pfx.bytes());
    // With no certificate shown the file cannot be ruled out and is asked for; otherwise only when
    // a shown certificate is a recipient.
    bool named = shown.empty();
    for (const Owned<X509>& certificate : shown)
        named = named || isRecipient(certificate.get(), recipients);
    if (!named)
        return;
    // Marked before prompting; the empty passphrase is tried first, so a file without one opens
    // with no prompt.
    m_asked.insert(path);
    if (open(pfx.bytes(), ""))
        return;
    // A wrong passphrase is said so and asked for again; a withheld one may
    // be given at the next open.
    Answer answer = askPassphrase(parent, path, pfx.bytes());
    while (answer == Answer::Wrong) {
        RdPrompt::instance()->warning(parent, tr("Certificate passphrase"), tr("Wrong passphrase"));
        answer = askPassphrase(parent, path, pfx.bytes());
    }
    if (answer == Answer::Withheld) {
        // Only a withheld answer unmarks the file, so the next document open asks for it again.
        m_asked.remove(path);
        qWarning() << "RdRecipientKeys::offer" << "no key opened from" << path;
    }
}

RdRecipientKeys::Answer RdRecipientKeys::askPassphrase(QWidget* parent, const QString& path, const QByteArray& pfx)
{
    QString passphrase;
    const bool answered = RdPrompt::instance()->getPin(
        parent, tr("Certificate passphrase"),
        tr("The document is encrypted for a certificate. Passphrase of %1:").arg(QFileInfo(path).fileName()), passphrase);
    // The passphrase is copied into secret and the QString's buffer overwritten with null
    // characters, so only the copy remains.
    const TCommon::WipedBytes secret(passphrase);
    passphrase.fill(QChar());
    // A cancelled prompt is Withheld without trying to open the file.
    if (!answered)
        return Answer::Withheld;
    return open(pfx, secret.data()) ? Answer::Opened : Answer::Wrong;
}

bool RdRecipientKeys::holdsKeyFor(const std::vector<pdf_pubsec_recipient_id>& recipients) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Key& entry : m_keys) {
        if (isRecipient(entry.certificate.get(), recipients))
            return true;
    }
    return false;
}

bool RdRecipientKeys::open(const QByteArray& pfx, const char* passphrase)
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* others = nullptr;
    const gm_pkcs12_status status = gm_pkcs12_parse(reinterpret_cast<const unsigned char*>(pfx.constData()),
                                                    static_cast<size_t>(pfx.size()), passphrase, &key, &certificate, &others);
    // Wrapped at once so key and certificate are released on every path, a wrong passphrase
    // included; the other certificates are freed, not kept.
    Key opened{Owned<X509>(certificate), Owned<EVP_PKEY>(key)};
    GmCrypto::freeCertStack(others);
    // A key is kept only when the parse succeeded and it belongs to the certificate, since lookup
    // hands both out as a pair found by that certificate's issuer and serial.
    const bool fits = status == GM_PKCS12_OK && key && certificate && X509_check_private_key(certificate, key) == 1;
    ERR_clear_error();
    if (fits) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.push_back(std::move(opened));
    }
    return fits;
}

int RdRecipientKeys::lookup(void* opaque, const X509_NAME* issuer, const ASN1_INTEGER* serial, X509** cert,
                            EVP_PKEY** key)
{
    // The engine's C layer calls this, possibly on the renderer's thread, hence the lock.
    const auto* self = static_cast<const RdRecipientKeys*>(opaque);
    const std::lock_guard<std::mutex> lock(self->m_mutex);
    for (const Key& entry : self->m_keys) {
        if (X509_NAME_cmp(X509_get_issuer_name(entry.certificate.get()), issuer) != 0
            || ASN1_INTEGER_cmp(X509_get0_serialNumber(entry.certificate.get()), serial) != 0)
            continue;
        // Each output gets a reference of its own, so the caller releases what it receives while
        // m_keys keeps its entry; when nothing matches, the outputs are left untouched.
        X509_up_ref(entry.certificate.get());
        EVP_PKEY_up_ref(entry.key.get());
        *cert = entry.certificate.get();
        *key = entry.key.get();
        return 1;
    }
    return 0;
}
