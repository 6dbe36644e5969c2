/*
 * The constructor keeps the certificate from the PKCS#12 file, opened with the PIN. A sizing call
 * on a Stampel tells it whether the key cannot make a seal signature. problems runs the date, user
 * and key checks and joins the reasons that are not empty. Each check returns an empty reason when
 * it passes or when its file could not be read.
 */
#include "SigningMaterial.h"

#include "CertDetails.h"
#include "DocDataDelegate.h"
#include "Pkcs12Key.h"
#include "Stampel.h"
#include "WipedBytes.h"

#include "CT_SealData.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

namespace {

const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

QString timeText(const ASN1_TIME* time)
{
    return QString::fromStdString(CertDetails::localTimeText(time));
}

} // namespace

SigningMaterial::SigningMaterial(const QString& sealPath, const QString& certPath, const QString& pin)
    : m_sealPath(sealPath)
{
    Pkcs12Key key;
    const TCommon::WipedBytes secret(pin);
    // If the open fails, m_certificate stays empty, and certificateDates and sealUser then report
    // nothing.
    if (key.openFile(QFile::encodeName(certPath).constData(), secret.data()) == CERTORIA_OK)
        m_certificate = key.certificate();
    Stampel seal;
    giveTo(seal, sealPath, certPath, pin);
    QByteArray none;
    long size = 0;
    // This is the same empty-digest sizing call as in PdfSigner::signWithSeal; only
    // kSignerKeyNotSm2 sets the flag.
    m_keyNotSm2 = seal.SignSealDigest(QByteArray(), none, size) == Stampel::kSignerKeyNotSm2;
}

void SigningMaterial::giveTo(Stampel& seal, const QString& sealPath, const QString& certPath, const QString& pin)
{
    seal.setSealPathFile(sealPath);
    seal.setSignCertPathFile(certPath);
    seal.setPin(pin);
}

QString SigningMaterial::problems() const
{
    QStringList problems{sealDates(), certificateDates(), sealUser(), sealKey()};
    // Passing checks return empty strings, which are dropped. For example, if only the certificate
    // has expired, the result is that single line.
    problems.removeAll(QString());
    return problems.join(QLatin1Char('\n'));
}

QString SigningMaterial::sealDates() const
{
    CT_SealData seal;
    const long read = Stampel().GetSealFilePath(m_sealPath, &seal);
    // Reading the seal writes its picture to picPath; the picture is removed because only the
    // dates are needed, even when the read fails.
    if (!seal.picPath.isEmpty())
        QFile::remove(seal.picPath);
    if (read != 0)
        return QString();
    const QDateTime now = QDateTime::currentDateTime();
    const QString end = seal.getSealvaildEnd();
    const QString start = seal.getSealvaildStart();
    // A date that does not match kTimeFormat gives an invalid QDateTime, and that bound is
    // skipped.
    const QDateTime endTime = QDateTime::fromString(end, kTimeFormat);
    const QDateTime startTime = QDateTime::fromString(start, kTimeFormat);
    if (endTime.isValid() && endTime < now)
        return DocDataDelegate::tr("The seal expired on %1.").arg(end);
    if (startTime.isValid() && startTime > now)
        return DocDataDelegate::tr("The seal is valid only from %1.").arg(start);
    return QString();
}

QString SigningMaterial::certificateDates() const
{
    if (!m_certificate)
        return QString();
    const ASN1_TIME* notAfter = X509_get0_notAfter(m_certificate.get());
    const ASN1_TIME* notBefore = X509_get0_notBefore(m_certificate.get());
    // X509_cmp_current_time gives below 0 for a time before now, above 0 for one after now, and 0
    // on error, which passes.
    if (X509_cmp_current_time(notAfter) < 0)
        return DocDataDelegate::tr("The signing certificate expired on %1.").arg(timeText(notAfter));
    if (X509_cmp_current_time(notBefore) > 0)
        return DocDataDelegate::tr("The signing certificate is valid only from %1.").arg(timeText(notBefore));
    return QString();
}

QString SigningMaterial::sealUser() const
{
    if (!m_certificate)
        return QString();
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer; it is copied into certificate and then freed.
    const int length = i2d_X509(m_certificate.get(), &der);
    if (length <= 0)
        return QString();
    const QByteArray certificate(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    // Only kSignerNotInSeal produces a reason; every other result passes.
    if (Stampel::CheckSealUser(m_sealPath, certificate) != Stampel::kSignerNotInSeal)
        return QString();
    return QStringLiteral("此证书不是该印章的授权使用者");
}

QString SigningMaterial::sealKey() const
{
    // Set in the constructor by the sizing call.
    if (!m_keyNotSm2)
        return QString();
    return DocDataDelegate::tr("The signing certificate's key is not an SM2 key: it cannot make a seal signature.");
}
