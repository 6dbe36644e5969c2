/*
 * Reads seal files for their size and picture and turns sizes into PDF points, without an open
 * document. readSeal is the one place asking Stampel for a seal's data; sealSize, getSealImagePath
 * and pdfSealSize build on it. sealLogin first checks the PIN with Stampel, then that the file
 * reads as a seal or as a picture.
 */
#include "DocPageDelegate.h"

#include "BoundedImage.h"
#include "CT_SealData.h"
#include "Stampel.h"

#include <QDebug>
#include <QFile>
#include <QImage>

namespace {

// 72 points per inch over 25.4 mm per inch, about 2.835 points per millimetre.
const double kPointsPerMillimetre = 72.0 / 25.4;
// 96 dots per inch in dots per metre, about 3779.5, used when an image names no resolution.
const double kDefaultDotsPerMetre = 96.0 / 0.0254;

// The seal's size in millimetres with its picture written to picPath (a new
// temporary file when empty); empty when the file is no seal.
QSizeF readSeal(const QString& sealPath, QString& picPath)
{
    CT_SealData seal;
    // The caller's picPath goes in so it can choose where the picture is written; the path
    // GetSealFilePath leaves is handed back.
    seal.picPath = picPath;
    const long read = Stampel().GetSealFilePath(sealPath, &seal);
    picPath = seal.picPath;
    return read == 0 ? QSizeF(seal.sealPicWidth, seal.sealPicHeigth) : QSizeF();
}

double dotsPerMetre(int dots)
{
    return dots > 0 ? dots : kDefaultDotsPerMetre;
}

} // namespace

bool DocPageDelegate::sealLogin(QString& pin, QString& sealPath, QString& certPath)
{
    Stampel stampel;
    stampel.setSignCertPathFile(certPath);
    const long logon = stampel.Logon(pin);
    if (logon != 0) {
        qWarning() << "DocPageDelegate::sealLogin" << "logon failed" << logon;
        // True here means the login failed.
        return true;
    }
    if (!sealSize(sealPath).isEmpty() || !TCommon::BoundedImage::fromFile(sealPath).isNull())
        return false;
    qWarning() << "DocPageDelegate::sealLogin" << "neither a seal nor a picture:" << sealPath;
    return true;
}

QString DocPageDelegate::getSealImagePath(const QString& pngPath, const QString& sealPath)
{
    QString picture = pngPath;
    if (readSeal(sealPath, picture).isEmpty() || TCommon::BoundedImage::fromFile(pngPath).isNull()) {
        qWarning() << "DocPageDelegate::getSealImagePath" << "no picture in" << sealPath;
        return QString();
    }
    return pngPath;
}

QSizeF DocPageDelegate::sealSize(const QString& sealPath)
{
    QString picture;
    const QSizeF size = readSeal(sealPath, picture);
    // Only the size is wanted, so the picture readSeal wrote is deleted.
    if (!picture.isEmpty())
        QFile::remove(picture);
    return size;
}

QSizeF DocPageDelegate::pdfSealSize(const QString& sealPath)
{
    const QSizeF seal = sealSize(sealPath);
    if (!seal.isEmpty())
        return seal * kPointsPerMillimetre;
    const QImage picture = TCommon::BoundedImage::fromFile(sealPath);
    if (picture.isNull())
        return QSizeF();
    // Pixels over dots per metre give metres, times 1000 millimetres: 300 pixels at 96 dpi are 300
    // / 3779.5 × 1000 ≈ 79.4 mm, about 225 points.
    return QSizeF(picture.width() / dotsPerMetre(picture.dotsPerMeterX()),
                  picture.height() / dotsPerMetre(picture.dotsPerMeterY()))
        * 1000.0 * kPointsPerMillimetre;
}
