/*
 * Stamps one open document, PDF or OFD, with the seal, certificate and PIN set on the delegate.
 * stampFile checks the material through SigningMaterial, takes the OFD path when the temporary
 * path is a folder and the PDF path otherwise, and wipes the PIN whichever way it ends. The PDF
 * path writes a temporary seal picture, signs currentPath into a copy named with a "temp" prefix
 * beside the temporary file and makes that copy the newest state. The OFD path signs the unpacked
 * folder through OfdSigner, adds the signature to the document's list or to one of its own, and
 * emits a record for the receiver.
 */
#include "DocDataDelegate.h"

#include "DocPageDelegate.h"
#include "OfdSigner.h"
#include "PdfSigner.h"
#include "SigningMaterial.h"

#include "BoundedImage.h"
#include "CT_SealData.h"
#include "Lexifold.h"
#include "Stampel.h"
#include "UnitTool.h"
#include "WipedBytes.h"

#include <QDebug>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// The resolution a seal's picture is signed into a PDF with.
const int kPicturePixelsPerMillimetre = 8;

// The seal's own picture when it is a JPEG that decodes: a PDF takes it as
// it stands. Empty otherwise.
QByteArray sealJpeg(const QString& sealPath)
{
    Stampel stampel;
    long length = 0;
    // The first call, with a null buffer, only reports the picture's length; the second fills a
    // buffer one byte longer, and that extra byte is chopped afterwards.
    stampel.GetGMSealImgData(sealPath, nullptr, &length);
    if (length <= 0)
        return QByteArray();
    QByteArray bytes(static_cast<int>(length) + 1, '\0');
    stampel.GetGMSealImgData(sealPath, bytes.data(), &length);
    bytes.chop(1);
    // Only bytes starting with the JPEG start-of-image marker FF D8 FF that BoundedImage also
    // decodes are returned; any other picture goes the PNG way in writeSealPicture.
    const bool jpeg = bytes.startsWith("\xFF\xD8\xFF") && !TCommon::BoundedImage::fromData(bytes).isNull();
    return jpeg ? bytes : QByteArray();
}

// The seal's picture for a PDF: the seal's own JPEG as it stands, else the
// picture (the one placed, drawn from the seal's own, else the seal's own)
// in the seal's proportions as a PNG. The signature gives it the seal's size.
void writeSealPicture(const QString& path, const QString& placedPicture, const QString& sealPath)
{
    // A path that is no seal leaves nothing written at path.
    const QSizeF millimetres = DocPageDelegate::sealSize(sealPath);
    if (millimetres.isEmpty())
        return;
    const QByteArray jpeg = sealJpeg(sealPath);
    if (!jpeg.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qWarning() << "DocDataDelegate::stampFile" << "cannot write the seal's picture";
        return;
    }
    // getSealImagePath writes the seal's own picture to path and returns path, so the PNG saved
    // below replaces that same file with the scaled picture.
    const QString source = placedPicture.isEmpty() ? DocPageDelegate::getSealImagePath(path, sealPath) : placedPicture;
    const QImage picture = TCommon::BoundedImage::fromFile(source);
    if (picture.isNull())
        return;
    // Eight pixels per millimetre with the aspect ignored: a 40 × 30 mm seal becomes a 320 × 240
    // PNG.
    picture.scaled((millimetres * kPicturePixelsPerMillimetre).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(path, "PNG");
}

} // namespace

DocDataDelegate::DocDataDelegate(QObject* parent)
    : QObject(parent)
{
}

DocDataDelegate::~DocDataDelegate()
{
    // Covers a PIN set for a stamping that never came.
    TCommon::wipe(m_pin);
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
    // The old PIN is wiped before it is replaced, so its text is not left behind.
    TCommon::wipe(m_pin);
    m_pin = pin;
}

void DocDataDelegate::wipeStampPin()
{
    TCommon::wipe(m_pin);
}

void DocDataDelegate::setSealPicture(const QString& path)
{
    m_sealPicture = path;
}

long DocDataDelegate::stampFile(int pageIndex, QPointF& point)
{
    // The PIN is wiped after every stamping, whether or not it succeeded, so each stampFile needs
    // a new setStampPin.
    const long result = stamp(pageIndex, point);
    wipeStampPin();
    return result;
}

long DocDataDelegate::stamp(int pageIndex, const QPointF& point)
{
    // Every stamping starts by checking the seal, certificate and PIN; a problem text fails the
    // call with kMaterialNotValid and stays for errorText, and no problem clears any earlier
    // error.
    m_error = SigningMaterial(m_sealPath, m_certPath, m_pin).problems();
    if (!m_error.isEmpty()) {
        qWarning() << "DocDataDelegate::stampFile" << m_error;
        return kMaterialNotValid;
    }
    // An OFD is signed in its unpacked folder, so a folder path selects the OFD path and anything
    // else is treated as a PDF.
    const long result = QFileInfo(m_tempPath).isDir() ? stampOfd(pageIndex, point) : stampPdf(pageIndex, point);
    if (result == kWrongPin)
        m_error = tr("The PIN does not open the certificate file.");
    return result;
}

QString DocDataDelegate::errorText() const
{
    return m_error;
}

long DocDataDelegate::stampPdf(int pageIndex, const QPointF& point)
{
    // Any path containing ".esl" counts as a seal file; any other is a picture signed as it
    // stands, with no temporary file.
    const bool sealFile = m_sealPath.lastIndexOf(QLatin1String(".esl")) >= 0;
    const QString picturePath = sealFile ? Stampel::CreateTempPath() : m_sealPath;
    if (sealFile)
        writeSealPicture(picturePath, m_sealPicture, m_sealPath);
    // A seal is shown at its own size; a picture at the size its resolution gives it.
    const PdfSignPicture picture(picturePath, sealFile ? DocPageDelegate::pdfSealSize(m_sealPath) : QSizeF());
    const QFileInfo copy(m_tempPath);
    // The target is the temporary copy's name prefixed with "temp" in the same folder, e.g.
    // /tmp/a.pdf gives /tmp/tempa.pdf; after the first seal currentPath is that same file.
    const QString target = copy.dir().filePath(QStringLiteral("temp") + copy.fileName());
    QString error;
    // A seal file of the 2018 form signs with its seal signature; the
    // library's own form, which carries none a PDF reader knows, and a
    // picture sign a PKCS#7.
    long result = PdfSigner::NoSealSignature;
    if (sealFile) {
        Stampel seal;
        // giveTo loads the seal and signing material into seal before signWithSeal uses it.
        SigningMaterial::giveTo(seal, m_sealPath, m_certPath, m_pin);
        result = PdfSigner::signWithSeal(currentPath(), target, pageIndex, point, m_certPath, m_pin, seal, picture,
                                         &error);
    }
    // NoSealSignature, whether preset for a picture or returned by signWithSeal, selects the plain
    // PKCS#7 signing.
    if (result == PdfSigner::NoSealSignature)
        result = PdfSigner::sign(currentPath(), target, pageIndex, point, m_certPath, m_pin, picture, &error);
    // The temporary picture is removed whatever the outcome.
    if (sealFile && !picturePath.isEmpty())
        QFile::remove(picturePath);
    if (result != 0) {
        qWarning() << "DocDataDelegate::stampFile" << "signing failed:" << error;
        if (result == PdfSigner::ErrorSealTooLarge)
            m_error = tr("The seal is too large to sign a PDF: its signature would need more than %1 KB.")
                          .arg(PdfSigner::kMaxSealSignature / 1024);
        // PdfSigner's PIN error becomes kWrongPin, so stamp sets the PIN message; other codes pass
        // through unchanged.
        return result == PdfSigner::ErrorPin ? kWrongPin : result;
    }
    // The signed copy only changes on success, so a failed stamping leaves the previous newest
    // state in place.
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
    // A package read without a signature list gets one owned by this delegate, so the entries of
    // this and later signings collect in it.
    if (!m_signatures) {
        m_ownSignatures = std::make_unique<Signatures>();
        m_ownSignatures->isList = true;
        m_signatures = m_ownSignatures.get();
    }
    const QString ofdXml = m_tempPath + QStringLiteral("/OFD.xml");
    // The location is set only once, from the list path OfdSigner used; a list that already has
    // one keeps it.
    if (m_signatures->location.isNull())
        m_signatures->location = ST_Loc::resolve(m_tempPath, ofdXml, signed_.signaturesLoc);
    m_signatures->maxSignId = signed_.id;
    Signatures::Entry entry;
    entry.id = signed_.id;
    entry.baseLoc = ST_Loc::resolve(m_tempPath, ofdXml, signed_.baseLoc);
    // The signed info is fetched before the signature is moved into the list.
    CT_SignedInfo* info = signed_.signature->getSignedInfo();
    m_signatures->add(entry, std::move(signed_.signature));

    const CT_SignedInfo::StampAnnot* annot = info->getStampAnnot();
    record->setSignedInfo(info);
    record->docFormat = 2;
    record->pageIndex = pageIndex;
    // The stamp boundary is in millimetres; the record keeps pixels, the position as floating
    // values and the size as whole pixels.
    record->sealX = UnitTool::mmToPixelF(annot->boundary.x());
    record->sealY = UnitTool::mmToPixelF(annot->boundary.y());
    record->sealPicWidth = UnitTool::mmToPixel(annot->boundary.width());
    record->sealPicHeigth = UnitTool::mmToPixel(annot->boundary.height());
    const Signatures::Entry& added = m_signatures->entries.last();
    // CheckSealRecord compares the record with the new signed value file and Signature.xml; its
    // result is stored as docModified.
    record->docModified = Stampel::CheckSealRecord(record.get(), added.signatures.value(0)->getSignedValue().getPath(),
                                                   added.baseLoc.getPath());
    // The record is released, not copied, when it is emitted.
    emit signals_SignOFDFinsh(record.release(), pageIndex);
    return 0;
}
