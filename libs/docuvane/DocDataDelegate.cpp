#include "DocDataDelegate.h"

#include "DocPageDelegate.h"
#include "OfdSigner.h"
#include "PdfSigner.h"

#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"
#include "UnitTool.h"

#include <QDebug>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

void wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

// The verification members of a record just signed, as the loader sets them.
void verifyRecord(CT_SealData* record, const Signatures::Entry& entry)
{
    Stampel stampel;
    record->certVerifyResult = stampel.VerifyCertsValidity(QString::fromLatin1(record->signCert.constData()));
    const long result = stampel.VerifySignData(entry.signatures.value(0)->getSignedValue().getPath(),
                                               entry.baseLoc.getPath());
    if (Stampel::IsCertificateResult(result))
        record->certVerifyResult = int(result);
    record->docModified = result != 0 && !Stampel::IsCertificateResult(result);
}

// The seal's picture as a PNG whose resolution gives it the seal's size.
void writeSealPicture(const QString& pngPath, const QString& sealPath)
{
    const QSizeF millimetres = DocPageDelegate::sealSize(sealPath);
    QImage picture(DocPageDelegate::getSealImagePath(pngPath, sealPath));
    if (picture.isNull() || millimetres.isEmpty())
        return;
    picture.setDotsPerMeterX(qRound(picture.width() * 1000.0 / millimetres.width()));
    picture.setDotsPerMeterY(qRound(picture.height() * 1000.0 / millimetres.height()));
    picture.save(pngPath, "PNG");
}

} // namespace

DocDataDelegate::DocDataDelegate(QObject* parent)
    : QObject(parent)
{
}

DocDataDelegate::~DocDataDelegate()
{
    wipe(m_pin);
}

void DocDataDelegate::addSignatures(Signatures* signatures)
{
    m_signatures = signatures;
}

Signatures* DocDataDelegate::getSignatures() const
{
    return m_signatures;
}

void DocDataDelegate::setTempPath(const QString& path)
{
    m_tempPath = path;
}

QString DocDataDelegate::getTempPath() const
{
    return m_tempPath;
}

QString DocDataDelegate::signedCopy() const
{
    return m_signedCopy;
}

QString DocDataDelegate::currentPath() const
{
    return m_signedCopy.isEmpty() ? m_tempPath : m_signedCopy;
}

void DocDataDelegate::setPageHeight(int height)
{
    m_pageHeight = height;
}

int DocDataDelegate::pageHeight() const
{
    return m_pageHeight;
}

void DocDataDelegate::setCerDataPath(const QString& path)
{
    m_certPath = path;
}

void DocDataDelegate::setSealDataPath(const QString& path)
{
    m_sealPath = path;
}

void DocDataDelegate::setStampPin(const QString& pin)
{
    wipe(m_pin);
    m_pin = pin;
}

long DocDataDelegate::stampFile(int pageIndex, QPointF& point)
{
    return QFileInfo(m_tempPath).isDir() ? stampOfd(pageIndex, point) : stampPdf(pageIndex, point);
}

long DocDataDelegate::stampPdf(int pageIndex, const QPointF& point)
{
    const bool sealFile = m_sealPath.lastIndexOf(QLatin1String(".esl")) >= 0;
    const QString picturePath = sealFile ? Stampel::CreateTempPath() : m_sealPath;
    if (sealFile)
        writeSealPicture(picturePath, m_sealPath);
    const QFileInfo copy(m_tempPath);
    const QString target = copy.dir().filePath(QStringLiteral("temp") + copy.fileName());
    QString error;
    const long result = PdfSigner::sign(currentPath(), target, pageIndex, point, m_certPath, m_pin, picturePath, &error);
    if (sealFile && !picturePath.isEmpty())
        QFile::remove(picturePath);
    if (result != 0) {
        qWarning() << "DocDataDelegate::stampFile" << "signing failed:" << error;
        return result == PdfSigner::ErrorPin ? kWrongPin : result;
    }
    m_signedCopy = target;
    return 0;
}

long DocDataDelegate::stampOfd(int pageIndex, const QPointF& point)
{
    const OfdSigner::Material material{m_certPath, m_sealPath, m_pin};
    auto record = std::make_unique<CT_SealData>();
    OfdSigner::Signed signed_;
    const long result = OfdSigner(m_tempPath).sign(material, pageIndex, point, record.get(), signed_);
    if (result != 0) {
        qWarning() << "DocDataDelegate::stampFile" << "signing failed" << result;
        return result;
    }
    if (!m_signatures) {
        m_ownSignatures = std::make_unique<Signatures>();
        m_signatures = m_ownSignatures.get();
    }
    const QString ofdXml = m_tempPath + QStringLiteral("/OFD.xml");
    if (m_signatures->location.isNull())
        m_signatures->location = ST_Loc::resolve(m_tempPath, ofdXml, signed_.signaturesLoc);
    m_signatures->maxSignId = signed_.id;
    Signatures::Entry entry;
    entry.id = signed_.id;
    entry.baseLoc = ST_Loc::resolve(m_tempPath, ofdXml, signed_.baseLoc);
    CT_SignedInfo* info = signed_.signature->getSignedInfo();
    m_signatures->add(entry, std::move(signed_.signature));

    const CT_SignedInfo::StampAnnot* annot = info->getStampAnnot();
    record->setSignedInfo(info);
    record->docFormat = 2;
    record->pageIndex = pageIndex;
    record->sealX = UnitTool::mmToPixelF(annot->boundary.x());
    record->sealY = UnitTool::mmToPixelF(annot->boundary.y());
    record->sealPicWidth = UnitTool::mmToPixel(annot->boundary.width());
    record->sealPicHeigth = UnitTool::mmToPixel(annot->boundary.height());
    verifyRecord(record.get(), m_signatures->entries.last());
    emit signals_SignOFDFinsh(record.release(), pageIndex);
    return 0;
}
