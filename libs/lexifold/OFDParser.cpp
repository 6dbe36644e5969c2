/*
 * Parses a package's OFD.xml into an OFD tree. The constructor reads each DocBody: readDocument
 * takes in the page list as written, reads CommonData (resources into the document's ID table, and
 * template pages), then the annotation list. readSignatures reads the signature list and, when
 * asked to, reads each signature file in parallel through readSignatureFiles, readSignature and
 * readSignedInfo. A DocBody that fails is skipped and its message kept. takeData hands the tree
 * out only when at least one document was read, and getError is then empty.
 */
#include "OFDParser.h"

#include "ParallelEach.h"
#include "ResourceReader.h"
#include "XmlElement.h"
#include "XmlValues.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// An attribute by its name without prefix, as XmlElement::attribute finds
// it; a null string when absent.
QString attributeOf(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        // Compares the name without prefix, so a prefixed attribute still matches.
        if (attribute.name() == name)
            return attribute.value().toString();
    }
    return QString();
}

} // namespace

OFDParser::OFDParser(const QString& ofdXmlPath, const QStringList& entries, SignatureFiles signatureFiles)
    : OFDParser(ofdXmlPath, entries.isEmpty() ? nullptr : std::make_shared<const PackageEntries>(entries),
                signatureFiles)
{
}

OFDParser::OFDParser(const QString& ofdXmlPath, std::shared_ptr<const PackageEntries> parts,
                     SignatureFiles signatureFiles)
    : m_signatureFiles(signatureFiles)
    , m_parts(std::move(parts))
{
    const QFileInfo info(ofdXmlPath);
    // The package root is the cleaned folder that holds OFD.xml.
    m_root = QDir::cleanPath(info.absolutePath());
    const auto root = XmlElement::parseFile(info.absoluteFilePath(), &m_error);
    if (!root)
        return;
    if (root->name() != QLatin1String("OFD")) {
        m_error = QStringLiteral("%1 is not an OFD entry file").arg(ofdXmlPath);
        return;
    }
    auto ofd = std::make_unique<OFD>();
    ofd->version = root->attribute(QStringLiteral("Version"));
    ofd->docType = root->attribute(QStringLiteral("DocType"));
    ofd->rootPath = m_root;
    for (const XmlElement* body : root->children(QStringLiteral("DocBody"))) {
        QString error;
        const ST_Loc loc = ST_Loc::resolve(m_root, info.absoluteFilePath(), body->childText(QStringLiteral("DocRoot")));
        auto document = readDocument(loc, &error);
        if (!document) {
            qWarning() << "OFDParser::OFDParser" << error;
            // Each failing DocBody overwrites m_error, and parsing goes on with the next.
            m_error = error;
            continue;
        }
        const QString signatures = body->childText(QStringLiteral("Signatures"));
        if (!signatures.isNull())
            document->signatures = readSignatures(ST_Loc::resolve(m_root, info.absoluteFilePath(), signatures));
        // The back references are set only when signatures were read.
        if (document->signatures) {
            document->signatures->document = loc;
            document->signatures->owner = document.get();
        }
        ofd->documents.push_back(std::move(document));
    }
    // With no document read, the last DocBody error is kept, or a message naming the file when
    // there was none.
    if (ofd->documents.empty()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 names no document").arg(ofdXmlPath);
        return;
    }
    // At least one document was read, so earlier DocBody errors are dropped; a partly read package
    // counts as success, with warnings logged.
    m_error.clear();
    m_ofd = std::move(ofd);
}

OFDParser::~OFDParser() = default;

std::unique_ptr<OFD> OFDParser::takeData()
{
    // Moves the tree out, so a second call returns null.
    return std::move(m_ofd);
}

QString OFDParser::getError() const
{
    return m_error;
}

std::unique_ptr<Document> OFDParser::readDocument(const ST_Loc& loc, QString* error) const
{
    auto document = std::make_unique<Document>();
    document->rootPath = m_root;
    document->location = loc;
    document->parts = m_parts;
    // The page list is kept as written; a page's location is resolved when
    // the page is first used.
    const QString folder = QFileInfo(loc.getPath()).absolutePath();
    // Each Page element's attributes reach this callback during parsing and become a page entry,
    // with ID and BaseLoc as written.
    const XmlStreamed pages{QStringLiteral("Pages"), QStringLiteral("Page"),
                            [&document, &folder](const QXmlStreamAttributes& page) {
                                document->addPage(XmlValues::integer(attributeOf(page, QLatin1String("ID"))),
                                                  attributeOf(page, QLatin1String("BaseLoc")), folder);
                            }};
    const auto root = XmlElement::parseLocation(loc, error, {}, &pages);
    if (!root)
        return nullptr;
    if (const XmlElement* common = root->child(QStringLiteral("CommonData")))
        readCommonData(*common, document.get());
    // Must follow the page list: resolvePageRef builds the ID index once, on its first use.
    readAnnotations(*root, document.get());
    return document;
}

void OFDParser::readCommonData(const XmlElement& common, Document* document) const
{
    // Resources and template pages resolve relative to Document.xml.
    const QString file = document->location.getPath();
    document->maxUnitID = XmlValues::integer(common.childText(QStringLiteral("MaxUnitID")));
    if (const XmlElement* area = common.child(QStringLiteral("PageArea")))
        document->pageArea.physicalBox = XmlValues::box(area->childText(QStringLiteral("PhysicalBox")));
    const ResourceReader resources(m_root, document->getIdTable(), m_parts.get());
    // PublicRes and DocumentRes are read in file order into the one ID table. A file that fails is
    // still listed in resourceFiles.
    for (const XmlElement* res : common.children()) {
        if (res->name() != QLatin1String("PublicRes") && res->name() != QLatin1String("DocumentRes"))
            continue;
        QString error;
        const ST_Loc loc = ST_Loc::resolve(m_root, file, res->text(), m_parts.get());
        document->resourceFiles.append(loc);
        if (!resources.readFile(loc, &error))
            qWarning() << "OFDParser::readCommonData" << error;
    }
    for (const XmlElement* tpl : common.children(QStringLiteral("TemplatePage"))) {
        document->addTemplate(XmlValues::integer(tpl->attribute(QStringLiteral("ID"))),
                              ST_Loc::resolve(m_root, file, tpl->attribute(QStringLiteral("BaseLoc")), m_parts.get()),
                              tpl->attribute(QStringLiteral("ZOrder")));
    }
}

// The annotation list the document names gives each page its PageAnnot
// files; a Page element naming no page of the document is skipped.
void OFDParser::readAnnotations(const XmlElement& root, Document* document) const
{
    const QString list = root.childText(QStringLiteral("Annotations"));
    if (list.isNull())
        return;
    document->annotations = ST_Loc::resolve(m_root, document->location.getPath(), list, m_parts.get());
    QString error;
    const auto annotations = XmlElement::parseLocation(document->annotations, &error);
    if (!annotations) {
        qWarning() << "OFDParser::readAnnotations" << "cannot read" << list << error;
        return;
    }
    const QString file = document->annotations.getPath();
    for (const XmlElement* page : annotations->children(QStringLiteral("Page"))) {
        // PageID is tried as a page ID first, then as a 1-based page number.
        const int index = document->resolvePageRef(XmlValues::integer(page->attribute(QStringLiteral("PageID"))));
        if (index < 0) {
            qWarning() << "OFDParser::readAnnotations" << "no page" << page->attribute(QStringLiteral("PageID"));
            continue;
        }
        for (const XmlElement* loc : page->children(QStringLiteral("FileLoc")))
            document->page(index)->addAnnotationFile(ST_Loc::resolve(m_root, file, loc->text(), m_parts.get()));
    }
}

std::unique_ptr<Signatures> OFDParser::readSignatures(const ST_Loc& loc) const
{
    QString error;
    // Reads at most kMaxEntries Signature children; skippedChildren counts the rest.
    const auto root = XmlElement::parseLocation(loc, &error, {QStringLiteral("Signature"), Signatures::kMaxEntries});
    if (!root) {
        qWarning() << "OFDParser::readSignatures" << "cannot read" << loc.getLoc() << error;
        return nullptr;
    }
    auto signatures = std::make_unique<Signatures>();
    signatures->maxSignId = root->childText(QStringLiteral("MaxSignId"));
    signatures->location = loc;
    // isList is true when the root is a Signatures list, and false for any other root name.
    signatures->isList = root->name() == QLatin1String("Signatures");
    signatures->omitted = root->skippedChildren();
    if (signatures->omitted > 0)
        qWarning() << "OFDParser::readSignatures" << signatures->omitted << "entries beyond the first"
                   << Signatures::kMaxEntries << "not read";
    for (const XmlElement* element : root->children(QStringLiteral("Signature"))) {
        Signatures::Entry entry;
        entry.id = element->attribute(QStringLiteral("ID"));
        const QString type = element->attribute(QStringLiteral("Type"));
        // Type is set only when non-empty, so the entry's default type stays.
        if (!type.isEmpty())
            entry.type = type;
        entry.baseLoc = ST_Loc::resolve(m_root, loc.getPath(), element->attribute(QStringLiteral("BaseLoc")));
        signatures->entries.append(entry);
    }
    // Unless SignatureFiles::Now was asked for, the entries only name their files.
    if (m_signatureFiles == SignatureFiles::Now)
        readSignatureFiles(signatures.get(), m_root);
    return signatures;
}

void OFDParser::readSignatureFiles(Signatures* signatures, const QString& root)
{
    // Each Signature.xml is read once, however many entries name it; the
    // files are read several at a time.
    QHash<QString, int> firstNaming;
    QList<int> reading;
    for (int i = 0; i < signatures->entries.size(); ++i) {
        const QString path = signatures->entries.at(i).baseLoc.getPath();
        if (!firstNaming.contains(path)) {
            firstNaming.insert(path, i);
            reading.append(i);
        }
    }
    // One slot per entry, so each task writes only its own slot, without a lock.
    std::vector<std::unique_ptr<Signature>> read(static_cast<size_t>(signatures->entries.size()));
    // Shared by all tasks, so each FileRef string is resolved once.
    FileRefs fileRefs;
    TCommon::parallelEach(reading.size(), [&](int r) {
        const int entry = reading.at(r);
        read[size_t(entry)] = readSignature(root, signatures->entries.at(entry).baseLoc, fileRefs);
    });
    for (int i = 0; i < signatures->entries.size(); ++i) {
        const int first = firstNaming.value(signatures->entries.at(i).baseLoc.getPath());
        // The first entry is always handled before the entries that share it, since first is at
        // most i.
        if (first == i)
            signatures->setSignature(i, std::move(read[size_t(i)]));
        else
            signatures->shareSignature(i, signatures->entries.at(first).signatures.value(0));
    }
}

// Looks up under a shared lock first. Under the exclusive lock it looks again, because another
// thread may have inserted the reference between the two locks.
ST_Loc OFDParser::FileRefs::resolve(const QString& root, const QString& fileRef)
{
    {
        const std::shared_lock<std::shared_mutex> reading(m_lock);
        const auto known = m_resolved.constFind(fileRef);
        if (known != m_resolved.constEnd())
            return known.value();
    }
    const std::lock_guard<std::shared_mutex> writing(m_lock);
    auto resolved = m_resolved.find(fileRef);
    if (resolved == m_resolved.end())
        resolved = m_resolved.insert(fileRef, ST_Loc::resolveIn(root, root, fileRef));
    return resolved.value();
}

std::unique_ptr<Signature> OFDParser::readSignature(const QString& root, const ST_Loc& loc, FileRefs& fileRefs)
{
    QString error;
    const auto element = XmlElement::parseLocation(loc, &error);
    if (!element) {
        qWarning() << "OFDParser::readSignature" << "cannot read" << loc.getLoc() << error;
        return nullptr;
    }
    auto signature = std::make_unique<Signature>();
    if (const XmlElement* info = element->child(QStringLiteral("SignedInfo")))
        readSignedInfo(root, *info, loc.getPath(), signature->signedInfo.get(), fileRefs);
    // SignedValue resolves relative to the signature file.
    signature->signedValue = ST_Loc::resolve(root, loc.getPath(), element->childText(QStringLiteral("SignedValue")));
    return signature;
}

void OFDParser::readSignedInfo(const QString& root, const XmlElement& element, const QString& file,
                               CT_SignedInfo* info, FileRefs& fileRefs)
{
    if (const XmlElement* provider = element.child(QStringLiteral("Provider"))) {
        info->provider.providerName = provider->attribute(QStringLiteral("ProviderName"));
        info->provider.version = provider->attribute(QStringLiteral("Version"));
        info->provider.company = provider->attribute(QStringLiteral("Company"));
    }
    info->signatureMethod = element.childText(QStringLiteral("SignatureMethod")).trimmed();
    info->signatureDateTime = element.childText(QStringLiteral("SignatureDateTime")).trimmed();
    if (const XmlElement* references = element.child(QStringLiteral("References"))) {
        const QString method = references->attribute(QStringLiteral("CheckMethod"));
        // CheckMethod is set only when non-empty, so the default stays otherwise.
        if (!method.isEmpty())
            info->references.checkMethod = method;
        for (const XmlElement* reference : references->children(QStringLiteral("Reference"))) {
            CT_Reference ref;
            // A signed file is named from the package root, with or without a leading "/".
            ref.fileRef = fileRefs.resolve(root, reference->attribute(QStringLiteral("FileRef")));
            ref.checkValue = reference->childText(QStringLiteral("CheckValue")).trimmed();
            info->references.references.append(ref);
        }
    }
    for (const XmlElement* annot : element.children(QStringLiteral("StampAnnot"))) {
        CT_SignedInfo::StampAnnot stamp;
        stamp.id = annot->attribute(QStringLiteral("ID"));
        stamp.pageRef = XmlValues::integer(annot->attribute(QStringLiteral("PageRef")));
        stamp.boundary = XmlValues::box(annot->attribute(QStringLiteral("Boundary")));
        stamp.clip = XmlValues::box(annot->attribute(QStringLiteral("Clip")));
        info->stampAnnots.append(stamp);
    }
    if (const XmlElement* seal = element.child(QStringLiteral("Seal")))
        info->seal = ST_Loc::resolve(root, file, seal->childText(QStringLiteral("BaseLoc")));
}
