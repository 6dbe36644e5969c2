/*
 * Adds one seal signature to an unpacked OFD package on disk. sign parses OFD.xml, takes the first
 * document and the page, and lets layoutOf choose where the signature list and a new Sign_N folder
 * go. readPackage then collects every file of the package, and Signature.xml is written with an
 * SM3 digest of each file and the stamp's boundary. Stampel writes the signed value, and publish
 * rewrites the signature list and, for a package that had none, OFD.xml. Undo removes the folders
 * made when a later step fails, and Signed carries the id, locations and Signature object back to
 * the caller's model.
 */
#include "OfdSigner.h"

#include "CT_SealData.h"
#include "DocPageDelegate.h"
#include "Lexifold.h"
#include "Stampel.h"
#include "UnitTool.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <openssl/evp.h>

#include <map>

namespace {

const char kNamespace[] = "http://www.ofdspec.org/2016";
const char kSm2WithSm3[] = "1.2.156.10197.1.501";
const char kCheckMethod[] = "SM3";
const char kSealFile[] = "Seal.esl";
const char kSignedValueFile[] = "SignedValue.dat";

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QByteArray sm3Base64(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    size_t length = 0;
    // EVP_Q_digest fetches SM3 from the default library context; an empty result comes back when
    // it cannot digest.
    if (!EVP_Q_digest(nullptr, "SM3", nullptr, bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toBase64();
}

// The location of a file of the package as written from the root ("/Doc_0/...").
QString rootLoc(const QString& root, const QString& path)
{
    // E.g. root /tmp/x and path /tmp/x/Doc_0/Document.xml give /Doc_0/Document.xml.
    return QLatin1Char('/') + QDir(root).relativeFilePath(path);
}

bool inside(const QString& folder, const QString& path)
{
    // The slash keeps a sibling such as Sign_10 from counting as inside Sign_1.
    return path.startsWith(folder + QLatin1Char('/'));
}

// A short write cancels the QSaveFile, so the target keeps its old content; only commit replaces
// it.
bool commit(QSaveFile& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Starts a file of the package: the declaration, the OFD namespace and the root element.
void startFile(QXmlStreamWriter& xml, const QString& root)
{
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeNamespace(kNamespace, QStringLiteral("ofd"));
    xml.writeStartElement(kNamespace, root);
}

// The signed info, then SignedValue naming the value file that lies beside Signature.xml.
QByteArray signatureXml(const CT_SignedInfo& info)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startFile(xml, QStringLiteral("Signature"));
    xml.writeStartElement(kNamespace, QStringLiteral("SignedInfo"));
    xml.writeEmptyElement(kNamespace, QStringLiteral("Provider"));
    xml.writeAttribute(QStringLiteral("ProviderName"), info.provider.providerName);
    xml.writeAttribute(QStringLiteral("Version"), info.provider.version);
    xml.writeAttribute(QStringLiteral("Company"), info.provider.company);
    xml.writeTextElement(kNamespace, QStringLiteral("SignatureMethod"), info.signatureMethod);
    xml.writeTextElement(kNamespace, QStringLiteral("SignatureDateTime"), info.signatureDateTime);
    xml.writeStartElement(kNamespace, QStringLiteral("References"));
    xml.writeAttribute(QStringLiteral("CheckMethod"), info.references.checkMethod);
    for (const CT_Reference& reference : info.references.references) {
        xml.writeStartElement(kNamespace, QStringLiteral("Reference"));
        xml.writeAttribute(QStringLiteral("FileRef"), reference.fileRef.getLoc());
        xml.writeTextElement(kNamespace, QStringLiteral("CheckValue"), reference.checkValue);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    for (const CT_SignedInfo::StampAnnot& annot : info.stampAnnots) {
        const QRectF& box = annot.boundary;
        xml.writeEmptyElement(kNamespace, QStringLiteral("StampAnnot"));
        xml.writeAttribute(QStringLiteral("ID"), annot.id);
        xml.writeAttribute(QStringLiteral("PageRef"), QString::number(annot.pageRef));
        // x y width height in millimetres with three decimals, e.g. "80.000 130.000 40.000
        // 40.000".
        xml.writeAttribute(QStringLiteral("Boundary"), QStringLiteral("%1 %2 %3 %4")
                                                           .arg(box.x(), 0, 'f', 3)
                                                           .arg(box.y(), 0, 'f', 3)
                                                           .arg(box.width(), 0, 'f', 3)
                                                           .arg(box.height(), 0, 'f', 3));
    }
    xml.writeStartElement(kNamespace, QStringLiteral("Seal"));
    xml.writeTextElement(kNamespace, QStringLiteral("BaseLoc"), info.seal.getLoc());
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeTextElement(kNamespace, QStringLiteral("SignedValue"), QString::fromLatin1(kSignedValueFile));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

struct ListEntry
{
    QString id;
    QString type;
    QString baseLoc;
};

// MaxSignId holds the given id, followed by one Signature element per entry in list order.
QByteArray signaturesXml(const QString& maxSignId, const QList<ListEntry>& entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    startFile(xml, QStringLiteral("Signatures"));
    xml.writeTextElement(kNamespace, QStringLiteral("MaxSignId"), maxSignId);
    for (const ListEntry& entry : entries) {
        xml.writeEmptyElement(kNamespace, QStringLiteral("Signature"));
        xml.writeAttribute(QStringLiteral("ID"), entry.id);
        xml.writeAttribute(QStringLiteral("Type"), entry.type);
        xml.writeAttribute(QStringLiteral("BaseLoc"), entry.baseLoc);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// OFD.xml with the signature list named in its first DocBody; empty when it has none.
QByteArray withSignaturesLoc(const QByteArray& ofdXml, const QString& loc)
{
    QString text = QString::fromUtf8(ofdXml);
    // The first closing DocBody tag is found with or without a prefix, and its prefix is reused,
    // so "</ofd:DocBody>" gets "<ofd:Signatures>loc</ofd:Signatures>" inserted just before it.
    const QRegularExpressionMatch end = QRegularExpression(QStringLiteral("</(\\w+:)?DocBody>")).match(text);
    if (!end.hasMatch())
        return QByteArray();
    const QString prefix = end.captured(1);
    text.insert(end.capturedStart(),
                QStringLiteral("<%1Signatures>%2</%1Signatures>").arg(prefix, loc.toHtmlEscaped()));
    return text.toUtf8();
}

// One past the highest of MaxSignId and every entry's id, where non-numeric ids count as 0:
// MaxSignId 3 with entries 1, 2 and 5 gives 6.
int nextSignId(const Signatures* signatures)
{
    if (!signatures)
        return 1;
    int highest = signatures->maxSignId.toInt();
    for (const Signatures::Entry& entry : signatures->entries)
        highest = std::max(highest, entry.id.toInt());
    return highest + 1;
}

// The outermost folder of the path that does not exist yet.
QString firstMissing(const QString& folder)
{
    // Walks up while the parent is missing: for /a/b/c/d with only /a existing the result is /a/b,
    // so Undo removes exactly what mkpath creates.
    QString missing = folder;
    for (QFileInfo parent(folderOf(missing)); !parent.exists(); parent.setFile(folderOf(missing)))
        missing = parent.absoluteFilePath();
    return missing;
}

// Removes the folder made for a signing that failed.
class Undo
{
public:
    explicit Undo(const QString& folder)
        : m_folder(folder)
    {
    }
    ~Undo()
    {
        // Unless done was called, the whole folder and everything in it are removed.
        if (!m_done)
            QDir(m_folder).removeRecursively();
    }
    void done() { m_done = true; }

private:
    QString m_folder;
    bool m_done = false;
};


// What a signature describes before its value exists: provider, method,
// time, a digest of every file and the seal's place on the page.
void describe(CT_SignedInfo& info, const std::map<QString, QByteArray>& files, const QString& root, const QString& signatureXmlPath)
{
    info.provider = {QStringLiteral("NimbraTool"), QStringLiteral("1.0"), QStringLiteral("Lumvard")};
    info.signatureMethod = QString::fromLatin1(kSm2WithSm3);
    // UTC time as fourteen digits from year to second followed by Z.
    info.signatureDateTime = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss'Z'"));
    info.references.checkMethod = QString::fromLatin1(kCheckMethod);
    // files is a std::map, so the references come out sorted by absolute path; each FileRef is the
    // file's root location resolved with the root and Signature.xml's path.
    for (const auto& file : files) {
        CT_Reference reference;
        reference.fileRef = ST_Loc::resolve(root, signatureXmlPath, rootLoc(root, file.first));
        // The digest covers the bytes each file holds once signed, so a new OFD.xml is digested
        // with its Signatures element already in.
        reference.checkValue = QString::fromLatin1(sm3Base64(file.second));
        info.references.references.append(reference);
    }
    info.seal = ST_Loc::resolve(root, signatureXmlPath, QString::fromLatin1(kSealFile));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces path only when commit succeeds.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && commit(file, bytes);
}

} // namespace

// The root is made absolute so the package paths and rootLoc results built from it agree.
OfdSigner::OfdSigner(const QString& root)
    : m_root(QFileInfo(root).absoluteFilePath())
{
}

long OfdSigner::sign(const Material& material, int pageIndex, const QPointF& centre, CT_SealData* record,
                     Signed& signed_)
{
    OFDParser parser(m_root + QStringLiteral("/OFD.xml"));
    const std::unique_ptr<OFD> ofd = parser.takeData();
    const Document* document = ofd && !ofd->documents.empty() ? ofd->documents.front().get() : nullptr;
    // Only the first document is signed; a null record or a page outside 0 to pageCount - 1 fails
    // with kBadDocument.
    if (!record || !document || pageIndex < 0 || pageIndex >= document->pageCount()) {
        qWarning() << "OfdSigner::sign" << "no page" << pageIndex << parser.getError();
        return kBadDocument;
    }
    // The list is written anew with the new entry: entries beyond those read would be lost.
    if (document->getSignatures() && document->getSignatures()->omitted > 0) {
        qWarning() << "OfdSigner::sign" << "the signature list holds more entries than are read";
        return kBadDocument;
    }
    // The size is in millimetres; a path that is no seal fails with -1 before anything is written.
    const QSizeF size = DocPageDelegate::sealSize(material.sealPath);
    if (size.isEmpty()) {
        qWarning() << "OfdSigner::sign" << "no seal in" << material.sealPath;
        return -1;
    }
    Layout layout = layoutOf(*document);
    // Undo is armed before mkpath, so every return from here up to undo.done removes the new
    // Sign_N folder and any folders made above it.
    Undo undo(firstMissing(layout.signFolder));
    Contents files;
    if (!QDir().mkpath(layout.signFolder) || !readPackage(layout, files))
        return kWriteFailed;

    auto signature = std::make_unique<Signature>();
    const QString signatureXmlPath = layout.signFolder + QStringLiteral("/Signature.xml");
    CT_SignedInfo& info = *signature->signedInfo;
    describe(info, files, m_root, signatureXmlPath);
    CT_SignedInfo::StampAnnot annot;
    annot.id = QStringLiteral("1");
    annot.pageRef = document->page(pageIndex)->getID();
    // The centre is in pixels at 100 %; dividing by the pixels in one millimetre gives
    // millimetres, and half the size is taken off. E.g. a 40 × 40 mm seal centred at 100 mm, 150
    // mm gets the box 80, 130, 40, 40.
    annot.boundary = QRectF(centre / UnitTool::mmToPixelF(1.0) - QPointF(size.width() / 2, size.height() / 2), size);
    info.stampAnnots.append(annot);
    signature->signedValue = ST_Loc::resolve(m_root, signatureXmlPath, QString::fromLatin1(kSignedValueFile));
    if (!writeFile(signatureXmlPath, signatureXml(info)))
        return kWriteFailed;

    Stampel stampel;
    stampel.setSealPathFile(material.sealPath);
    stampel.setSignCertPathFile(material.certPath);
    stampel.setPin(material.pin);
    // SignDatas writes the value to the path of SignedValue.dat and fills record; a nonzero code
    // is returned as it stands and the folder is removed.
    const long result = stampel.SignDatas(signature->signedValue.getPath(), record);
    if (result != 0) {
        qWarning() << "OfdSigner::sign" << "SignDatas" << result;
        return result;
    }
    signed_.id = QString::number(layout.id);
    signed_.baseLoc = rootLoc(m_root, signatureXmlPath);
    signed_.signaturesLoc = rootLoc(m_root, layout.signaturesPath);
    // Only after publish succeeds is the folder kept and the Signature handed over; on any failure
    // signed_.signature stays empty.
    if (!publish(layout, document->getSignatures(), signed_))
        return kWriteFailed;
    undo.done();
    signed_.signature = std::move(signature);
    return 0;
}

OfdSigner::Layout OfdSigner::layoutOf(const Document& document) const
{
    Layout layout;
    const Signatures* existing = document.getSignatures();
    layout.ofdXmlPath = m_root + QStringLiteral("/OFD.xml");
    // A list counts as new when the document has none or its location has no path; it then goes to
    // Signs/Signatures.xml beside the document's own XML.
    layout.newList = !existing || existing->location.getPath().isEmpty();
    layout.signaturesPath = layout.newList
        ? folderOf(document.location.getPath()) + QStringLiteral("/Signs/Signatures.xml")
        : existing->location.getPath();
    layout.id = nextSignId(existing);
    // The id is raised past Sign_N folders already on disk: next id 3 with Sign_3 and Sign_4
    // present gives 5, so an existing folder is not reused.
    while (QFileInfo::exists(folderOf(layout.signaturesPath) + QStringLiteral("/Sign_%1").arg(layout.id)))
        ++layout.id;
    layout.signFolder = folderOf(layout.signaturesPath) + QStringLiteral("/Sign_%1").arg(layout.id);
    return layout;
}

// Every file of the package with the bytes it holds once signed (OFD.xml
// naming a new signature list); the list and the new folder are left out.
bool OfdSigner::readPackage(Layout& layout, Contents& files) const
{
    // For a new list OFD.xml is read and given the Signatures element first; those edited bytes
    // are digested and later written by publish.
    if (layout.newList) {
        QFile ofdXml(layout.ofdXmlPath);
        layout.newOfdXml = ofdXml.open(QIODevice::ReadOnly)
            ? withSignaturesLoc(ofdXml.readAll(), rootLoc(m_root, layout.signaturesPath))
            : QByteArray();
        if (layout.newOfdXml.isEmpty())
            return false;
        files[layout.ofdXmlPath] = layout.newOfdXml;
    }
    // Hidden and system files are included as well.
    QDirIterator it(m_root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The list and the new folder change with this signing and are skipped; a path already in
        // files, the edited OFD.xml, keeps its edited bytes.
        if (path == layout.signaturesPath || inside(layout.signFolder, path) || files.count(path))
            continue;
        QFile file(path);
        // A symbolic link or an unreadable file fails the whole signing.
        if (it.fileInfo().isSymLink() || !file.open(QIODevice::ReadOnly)) {
            qWarning() << "OfdSigner::readPackage" << "cannot digest" << path;
            return false;
        }
        files[path] = file.readAll();
    }
    return true;
}

// Puts the new signature list in place, then OFD.xml when it names a new list.
bool OfdSigner::publish(const Layout& layout, const Signatures* existing, const Signed& signed_) const
{
    // Existing entries keep their order and the new one is appended with type Seal; MaxSignId
    // becomes the new id.
    QList<ListEntry> entries;
    if (existing) {
        for (const Signatures::Entry& entry : existing->entries)
            entries.append({entry.id, entry.type, entry.baseLoc.getLoc()});
    }
    entries.append({signed_.id, QStringLiteral("Seal"), signed_.baseLoc});
    if (!writeFile(layout.signaturesPath, signaturesXml(signed_.id, entries)))
        return false;
    // An existing list leaves OFD.xml as it is; for a new list OFD.xml is written second, and when
    // that fails the new list is removed so the two files do not disagree.
    if (!layout.newList || writeFile(layout.ofdXmlPath, layout.newOfdXml))
        return true;
    QFile::remove(layout.signaturesPath);
    return false;
}
