/*
 * Two public entry points, sign and signWithSeal, sign a PDF through the MuPDF signer in
 * pdf-signer. Both run prepare first: it checks the arguments, opens the PKCS#12 file with the
 * PIN, requires an RSA or SM2 certificate and takes the signer's name. They then fill a
 * docuvane_pdf_signing record whose opaque pointer, reserved size, filter and callback decide how
 * the signature bytes are made. write copies the source next to the target, lets the engine sign
 * that copy in place and renames it over the target. The Signing record and the seal must outlive
 * write, because the engine calls back into them.
 */
#include "PdfSigner.h"

#include "CertDetails.h"
#include "GmSignedData.h"
#include "Pkcs12Key.h"
#include "Stampel.h"
#include "WipedBytes.h"
#include "pdf-signer.h"

#include <openssl/err.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <cstring>

using GmCrypto::Bytes;
using GmCrypto::Owned;

namespace {

// Room in the signature for what is not the certificate or the signature value.
constexpr size_t kSignedDataOverhead = 1024;
// The filter of a seal signature of the 2018 form.
const char kSealFilter[] = "GM.PKILite";

// The signing material while MuPDF writes the document.
struct Signing
{
    // Stays open for the whole write: signWithKey signs the attributes with it while the engine
    // saves.
    Pkcs12Key key;
    Owned<X509> cert;
    // Its constData is handed to the engine as the signer name, so it must live as long as the
    // callbacks.
    QByteArray name;
};

// Falls back to "Signer" when the subject has no common name.
QByteArray commonName(X509* cert)
{
    const std::string name = CertDetails::nameEntry(X509_get_subject_name(cert), NID_commonName);
    return name.empty() ? QByteArray("Signer") : QByteArray::fromStdString(name);
}

// A detached signed-data over the signed byte ranges. The key signs only the attributes, through
// the lambda. A key failure gives empty bytes in place of a signature.
Bytes signedData(const Signing& signing, const unsigned char* content, size_t length)
{
    const GmCrypto::AttributeSigner signAttributes = [&signing](const Bytes& attributes) {
        Bytes signature;
        const CertoriaResult rc = signing.key.sign(attributes.data(), static_cast<long>(attributes.size()), signature);
        return rc == CERTORIA_OK ? signature : Bytes();
    };
    return GmCrypto::detachedSignedData(signing.cert.get(), content, length, signAttributes);
}

// The seal signature over the SM3 digest of the signed bytes.
Bytes sealSignature(Stampel& seal, const unsigned char* content, size_t length)
{
    // EVP_MAX_MD_SIZE is room for any digest; SM3 fills 32 bytes of it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(content, length, digest, &digestLength, EVP_sm3(), nullptr) != 1) {
        // Drops the queued OpenSSL error so that it is not reported by a later, unrelated call.
        ERR_clear_error();
        return {};
    }
    QByteArray der;
    long size = 0;
    const long result = seal.SignSealDigest(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(digestLength)), der, size);
    if (result != 0) {
        qWarning() << "PdfSigner::signWithSeal: the seal signature failed:" << result;
        return {};
    }
    return Bytes(der.cbegin(), der.cend());
}

// The signature that make gives, copied to out. Called from the engine's C
// code: no exception may leave it.
template <class Make>
size_t deliver(Make make, unsigned char* out, size_t outSize)
{
    try {
        const Bytes der = make();
        // Returning 0 makes create_digest in the engine throw, so an empty or oversized signature
        // fails the whole signing.
        if (der.empty() || der.size() > outSize)
            return 0;
        std::memcpy(out, der.data(), der.size());
        return der.size();
    } catch (const std::exception& e) {
        qWarning() << "PdfSigner::sign:" << e.what();
        return 0;
    }
}

// opaque is the Signing that sign puts first in its callbacks.
size_t signWithKey(void* opaque, const unsigned char* data, size_t len, unsigned char* out, size_t outSize)
{
    return deliver([&] { return signedData(*static_cast<const Signing*>(opaque), data, len); }, out, outSize);
}

// opaque is the Stampel that signWithSeal puts first in its callbacks.
size_t signWithSealFile(void* opaque, const unsigned char* data, size_t len, unsigned char* out, size_t outSize)
{
    return deliver([&] { return sealSignature(*static_cast<Stampel*>(opaque), data, len); }, out, outSize);
}

// Returns result so that callers can write return fail(...) in one step.
PdfSigner::Result fail(PdfSigner::Result result, const QString& message, QString* error)
{
    qWarning() << "PdfSigner::sign:" << message;
    if (error)
        *error = message;
    return result;
}

PdfSigner::Result openKey(Pkcs12Key& key, const QString& pfxPath, const QString& pin)
{
    const TCommon::WipedBytes secret(pin);
    switch (key.openFile(QFile::encodeName(pfxPath).constData(), secret.data())) {
    case CERTORIA_OK:
        return PdfSigner::Ok;
    case CERTORIA_ERR_PIN:
        return PdfSigner::ErrorPin;
    case CERTORIA_ERR_FILE:
        return PdfSigner::ErrorFile;
    // Any other code from the key library counts as a file that is not usable PKCS#12.
    default:
        return PdfSigner::ErrorPfx;
    }
}

QString keyMessage(PdfSigner::Result result, const QString& pfxPath)
{
    switch (result) {
    case PdfSigner::ErrorPin:
        return QStringLiteral("the PIN does not open %1").arg(pfxPath);
    case PdfSigner::ErrorFile:
        return QStringLiteral("cannot read %1").arg(pfxPath);
    default:
        return QStringLiteral("%1 is not a PKCS#12 file with a key and its certificate").arg(pfxPath);
    }
}

bool signableKey(X509* cert)
{
    EVP_PKEY* key = X509_get0_pubkey(cert);
    // RSA is recognised by its type name, SM2 through GmCrypto; the error queue is cleared
    // afterwards because these lookups may leave entries behind.
    const bool ok = key && (EVP_PKEY_is_a(key, "RSA") || GmCrypto::hasSm2Key(cert));
    ERR_clear_error();
    return ok;
}

// A copy of the document beside the target, signed there and renamed when done.
bool stage(const QString& sourcePath, QTemporaryFile& staged)
{
    QFile source(sourcePath);
    // QTemporaryFile::open creates the file under a unique name made from the template.
    if (!source.open(QIODevice::ReadOnly) || !staged.open())
        return false;
    const QByteArray content = source.readAll();
    // The copy counts as written only when every byte was written and the flush succeeded.
    const bool written = staged.write(content) == content.size() && staged.flush();
    // Closed so that the engine can open the file by its name; the file itself is kept until
    // staged is destroyed.
    staged.close();
    return written;
}

// Renames the signed file over the target in one step: the target is never missing.
bool publish(QTemporaryFile& staged, const QString& target)
{
    // staged lies in the target's folder, so the rename stays on one file system.
    if (std::rename(QFile::encodeName(staged.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The file now exists only under the target's name, so staged must not try to remove it.
    staged.setAutoRemove(false);
    return true;
}

// Checks the arguments, opens the PKCS#12 file and takes the signer's
// certificate and name.
PdfSigner::Result prepare(Signing& signing, const QString& sourcePath, const QString& targetPath, int page,
    const QString& pfxPath, const QString& pin, const PdfSignPicture& picture, QString* error)
{
    // Only the lower bound of page is checked here; a page past the end is rejected by the engine
    // and comes back as ErrorDocument.
    if (sourcePath.isEmpty() || targetPath.isEmpty() || pfxPath.isEmpty() || picture.path.isEmpty() || page < 0)
        return fail(PdfSigner::ErrorArgument,
            QStringLiteral("a document, a page, a PKCS#12 file and a picture are needed"), error);
    const PdfSigner::Result opened = openKey(signing.key, pfxPath, pin);
    if (opened != PdfSigner::Ok)
        return fail(opened, keyMessage(opened, pfxPath), error);
    signing.cert = signing.key.certificate();
    if (!signing.cert || !signableKey(signing.cert.get()))
        return fail(PdfSigner::ErrorKey, QStringLiteral("only RSA and SM2 keys can sign"), error);
    signing.name = commonName(signing.cert.get());
    return PdfSigner::Ok;
}

// Signs a staged copy of the source with the callbacks and puts it in place of the target.
PdfSigner::Result write(const QString& sourcePath, const QString& targetPath, int page, QPointF point,
    const PdfSignPicture& picture, const docuvane_pdf_signing& callbacks, QString* error)
{
    // The XXXXXX part is replaced with a unique name. If anything below fails, the copy is removed
    // when staged goes out of scope and the target stays untouched.
    QTemporaryFile staged(QFileInfo(targetPath).dir().filePath(QStringLiteral("signing-XXXXXX.pdf")));
    if (!stage(sourcePath, staged))
        return fail(PdfSigner::ErrorFile, QStringLiteral("cannot copy %1 for signing").arg(sourcePath), error);
    // The engine truncates its message to this buffer.
    char message[512];
    const QByteArray picturePath = QFile::encodeName(picture.path);
    // PdfSignPicture's default QSizeF() is -1 by -1, which picture_rect reads as "no size given"
    // and sizes the picture from its resolution.
    const docuvane_pdf_picture shown{picturePath.constData(), static_cast<float>(picture.size.width()),
        static_cast<float>(picture.size.height())};
    if (docuvane_pdf_sign(QFile::encodeName(staged.fileName()).constData(), page, static_cast<float>(point.x()),
            static_cast<float>(point.y()), &shown, &callbacks, message, sizeof message) != 0)
        return fail(PdfSigner::ErrorDocument, QString::fromUtf8(message), error);
    if (!publish(staged, targetPath))
        return fail(PdfSigner::ErrorFile, QStringLiteral("cannot write %1").arg(targetPath), error);
    return PdfSigner::Ok;
}

} // namespace

long PdfSigner::sign(const QString& sourcePath, const QString& targetPath, int page, QPointF point,
    const QString& pfxPath, const QString& pin, const PdfSignPicture& picture, QString* error)
{
    Signing signing;
    const Result prepared = prepare(signing, sourcePath, targetPath, page, pfxPath, pin, picture, error);
    if (prepared != Ok)
        return prepared;
    // Room reserved for the signature: the DER certificate, plus the key's largest signature, plus
    // the overhead. For example, a 1,200-byte certificate with a 2048-bit RSA key (256 bytes)
    // reserves 1,200 + 256 + 1,024 = 2,480 bytes.
    const int certSize = i2d_X509(signing.cert.get(), nullptr);
    // A null filter keeps the engine's own PKCS#7 /Filter and /SubFilter.
    const docuvane_pdf_signing callbacks{&signing, signing.name.constData(),
        static_cast<size_t>(certSize + EVP_PKEY_get_size(X509_get0_pubkey(signing.cert.get()))) + kSignedDataOverhead,
        nullptr, signWithKey};
    return write(sourcePath, targetPath, page, point, picture, callbacks, error);
}

long PdfSigner::signWithSeal(const QString& sourcePath, const QString& targetPath, int page, QPointF point,
    const QString& pfxPath, const QString& pin, Stampel& seal, const PdfSignPicture& picture, QString* error)
{
    Signing signing;
    const Result prepared = prepare(signing, sourcePath, targetPath, page, pfxPath, pin, picture, error);
    if (prepared != Ok)
        return prepared;
    QByteArray none;
    long size = 0;
    // Called with an empty digest, this only asks for the size of the seal signature; -1 means the
    // seal cannot make one.
    const long sized = seal.SignSealDigest(QByteArray(), none, size);
    if (sized == -1)
        return NoSealSignature;
    if (sized != 0)
        return fail(ErrorSeal, QStringLiteral("the seal signature cannot be made (%1)").arg(sized), error);
    // For example, a 300,000-byte signature is refused because it exceeds 256 × 1024 = 262,144.
    if (size > kMaxSealSignature)
        return fail(ErrorSealTooLarge,
            QStringLiteral("the seal signature needs %1 bytes, more than the %2 a PDF signature takes")
                .arg(size).arg(kMaxSealSignature), error);
    // The reserved room is exactly the announced size, and kSealFilter makes set_filter replace
    // /Filter and delete /SubFilter.
    const docuvane_pdf_signing callbacks{&seal, signing.name.constData(), static_cast<size_t>(size), kSealFilter,
        signWithSealFile};
    return write(sourcePath, targetPath, page, point, picture, callbacks, error);
}
