#include "DocPageDelegate.h"

#include "CT_SealData.h"
#include "Stampel.h"

#include <QDebug>
#include <QFile>
#include <QImage>

namespace {

// The seal's width in millimetres with its picture written to picPath (a new
// temporary file when empty); 0 when the file is no seal.
int readSeal(const QString& sealPath, QString& picPath)
{
    CT_SealData seal;
    seal.picPath = picPath;
    const long read = Stampel().GetSealFilePath(sealPath, &seal);
    picPath = seal.picPath;
    return read == 0 ? seal.sealPicWidth : 0;
}

} // namespace

bool DocPageDelegate::sealLogin(QString& pin, QString& sealPath, QString& certPath)
{
    Stampel stampel;
    stampel.setSignCertPathFile(certPath);
    const long logon = stampel.Logon(pin);
    if (logon != 0) {
        qWarning() << "DocPageDelegate::sealLogin" << "logon failed" << logon;
        return true;
    }
    QString picture;
    const bool seal = readSeal(sealPath, picture) > 0;
    if (!picture.isEmpty())
        QFile::remove(picture);
    if (seal || !QImage(sealPath).isNull())
        return false;
    qWarning() << "DocPageDelegate::sealLogin" << "neither a seal nor a picture:" << sealPath;
    return true;
}

QString DocPageDelegate::getSealImagePath(const QString& pngPath, const QString& sealPath)
{
    QString picture = pngPath;
    if (readSeal(sealPath, picture) <= 0 || QImage(pngPath).isNull()) {
        qWarning() << "DocPageDelegate::getSealImagePath" << "no picture in" << sealPath;
        return QString();
    }
    return pngPath;
}
