/*
 * Drives seal placement: begin gets a PIN, logs into the seal, makes its picture and hands paths,
 * PIN and picture to a document delegate; stamp signs at a point; endPlacing, also run by the
 * destructor, removes the temporary picture and wipes the PIN. The PIN is kept across begin calls
 * until a failed login, a missing picture, a wrong-PIN signing or endPlacing forgets it, and only
 * then is it asked again.
 */
#include "RdSealSigning.h"

#include "DocDataDelegate.h"
#include "DocPageDelegate.h"
#include "RdAppSettings.h"
#include "RdPrompt.h"
#include "RdSealPicture.h"
#include "TempFolder.h"
#include "UnitTool.h"
#include "WipedBytes.h"

#include <QDebug>
#include <QFile>
#include <QSettings>

RdSealSigning::~RdSealSigning()
{
    endPlacing();
}

QString RdSealSigning::begin(QWidget* parent, DocDataDelegate* delegate)
{
    if (m_pin.isEmpty() && !askPin(parent))
        return QString();
    // A true result from sealLogin is taken as failure; forgetting the PIN makes the next begin
    // ask again.
    if (DocPageDelegate::sealLogin(m_pin, m_sealPath, m_certPath)) {
        forgetPin();
        RdPrompt::instance()->warning(parent, QStringLiteral("提示"),
                                      tr("The PIN is wrong, or the certificate or the seal cannot be read."));
        return QString();
    }
    const QString picture = makePicture();
    if (picture.isEmpty()) {
        forgetPin();
        RdPrompt::instance()->warning(parent, QStringLiteral("提示"), tr("The seal has no picture."));
        return QString();
    }
    // m_delegate is kept so forgetPin can also wipe the delegate's copy of the PIN.
    if (delegate) {
        m_delegate = delegate;
        delegate->setCerDataPath(m_certPath);
        delegate->setSealDataPath(m_sealPath);
        delegate->setStampPin(m_pin);
        delegate->setSealPicture(picture);
    }
    return picture;
}

QSizeF RdSealSigning::placingSize(int docType) const
{
    // For docType 1 the seal size is in millimetres, converted to pixels; other types take
    // pdfSealSize as it comes.
    if (docType == 1)
        return DocPageDelegate::sealSize(m_sealPath) * UnitTool::mmToPixelF(1.0);
    return DocPageDelegate::pdfSealSize(m_sealPath);
}

bool RdSealSigning::stamp(DocDataDelegate* delegate, int page, QPointF point, QString* failure)
{
    if (!delegate)
        return false;
    const long result = delegate->stampFile(page, point);
    if (result == 0)
        return true;
    qWarning() << "RdSealSigning::stamp" << "signing failed" << result;
    // Only the wrong-PIN code drops the PIN; other failures keep it for a retry.
    if (result == DocDataDelegate::kWrongPin)
        forgetPin();
    const QString reason = delegate->errorText();
    const QString text = tr("The seal could not be signed into the document.");
    *failure = reason.isEmpty() ? text : text + "\n" + reason;
    return false;
}

void RdSealSigning::endPlacing()
{
    removePicture();
    forgetPin();
}

void RdSealSigning::removePicture()
{
    if (!m_picture.isEmpty())
        QFile::remove(m_picture);
    m_picture.clear();
}

// Asks for the PIN, pre-filled with the "Sign/defaultPin" setting; false
// when the user cancelled or left it empty.
bool RdSealSigning::askPin(QWidget* parent)
{
    QString pin = QSettings(RdAppSettings::filePath(), QSettings::IniFormat).value("Sign/defaultPin").toString();
    if (!RdPrompt::instance()->getPin(parent, QStringLiteral("PIN码输入"), QStringLiteral("请输入证书PIN码"), pin))
        return false;
    if (pin.isEmpty()) {
        RdPrompt::instance()->information(parent, QStringLiteral("错误提示"), QStringLiteral("证书PIN码为空！"));
        return false;
    }
    m_pin = pin;
    // The local copy is wiped once m_pin holds the PIN.
    TCommon::wipe(pin);
    return true;
}

void RdSealSigning::forgetPin()
{
    TCommon::wipe(m_pin);
    if (m_delegate)
        m_delegate->wipeStampPin();
    // With the pointer dropped, a later forgetPin leaves that delegate alone.
    m_delegate = nullptr;
}

QString RdSealSigning::makePicture()
{
    // A seal path without ".esl" serves as the picture itself, and no temporary file is made.
    if (m_sealPath.lastIndexOf(QLatin1String(".esl")) < 0)
        return m_sealPath;
    removePicture();
    m_picture = TCommon::TempFolder::createFile(QStringLiteral("seal-XXXXXX.png"));
    if (m_picture.isEmpty())
        return QString();
    const QString picture = DocPageDelegate::getSealImagePath(m_picture, m_sealPath);
    // A path from getSealImagePath is returned as is; an empty one is a failure unless the
    // temporary file holds an "ofd" picture, which toPng then turns into a PNG at m_picture.
    if (!picture.isEmpty() || !RdSealPicture::isOfdPicture(m_picture))
        return picture;
    // A picture of type "ofd", drawn at the seal's size.
    const QSize size = placingSize(1).toSize();
    return RdSealPicture::toPng(m_picture, size) ? m_picture : QString();
}
