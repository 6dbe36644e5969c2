#pragma once

#include "OsslOwned.h"
#include "rd-pdf-document.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

class QWidget;

// The user's certificates with private keys that open certificate-encrypted
// PDF documents: every PKCS#12 file of the per-user certificate folder and
// the signing certificate of the current tab. Before the engine opens such a
// document, the passphrases of the files that may hold one of its recipients
// are asked for, once per file in a run, until a key of one of its
// recipients is held; a wrong passphrase is said so and asked for again. The
// opened keys stay in memory only and are freed (and so wiped) at exit. The engine finds them through the key
// lookup registered with the C layer, which shows nothing.
class RdRecipientKeys
{
    Q_DECLARE_TR_FUNCTIONS(RdRecipientKeys)
public:
    static RdRecipientKeys& instance();

    // $XDG_CONFIG_HOME/Lumvard/Certificates, created with mode 0700.
    static QString folder();

    // The recipients a PDF file names, read by the engine on the caller's
    // thread; none for a file that is not certificate-encrypted.
    class Recipients
    {
    public:
        Recipients() = default;
        ~Recipients();
        Recipients(const Recipients&) = delete;
        Recipients& operator=(const Recipients&) = delete;

        void read(fz_context* ctx, const QByteArray& pdfPath);
        const std::vector<pdf_pubsec_recipient_id>& ids() const { return m_ids; }

    private:
        pdf_pubsec_recipient_id* m_read = nullptr;
        std::vector<pdf_pubsec_recipient_id> m_ids;
    };

    // Asks for the passphrases that may open one of the recipients. Returns
    // the recipients as "issuer, serial" lines.
    QStringList prepare(QWidget* parent, const Recipients& recipients, const QString& signingCertificate);

    // A DER certificate as "subject (issuer, serial number)"; empty when it does not decode.
    static QString describe(const QByteArray& der);

    // Forgets every key and every answer (tests of a new run).
    void clear();

    RdRecipientKeys(const RdRecipientKeys&) = delete;
    RdRecipientKeys& operator=(const RdRecipientKeys&) = delete;

private:
    RdRecipientKeys();
    ~RdRecipientKeys();

    struct Key
    {
        GmCrypto::Owned<X509> certificate;
        GmCrypto::Owned<EVP_PKEY> key;
    };

    // What a passphrase prompt ended with.
    enum class Answer { Opened, Wrong, Withheld };

    void offer(QWidget* parent, const QString& path, const std::vector<pdf_pubsec_recipient_id>& recipients);
    Answer askPassphrase(QWidget* parent, const QString& path, const QByteArray& pfx);
    // A key of one of the recipients is held already.
    bool holdsKeyFor(const std::vector<pdf_pubsec_recipient_id>& recipients) const;
    bool open(const QByteArray& pfx, const char* passphrase);
    static int lookup(void* opaque, const X509_NAME* issuer, const ASN1_INTEGER* serial, X509** cert, EVP_PKEY** key);

    // The page renderer looks keys up on its own thread.
    mutable std::mutex m_mutex;
    std::vector<Key> m_keys;
    QSet<QString> m_asked;
};
