/*
 * Loads an OFD file on its own thread. It unpacks and parses the package, emits the document and
 * its signature list, then emits each page's info and records as the page pipeline delivers them.
 * After page 0 is sent it checks every seal once and sends each page's seal records. Items sent
 * but not yet taken sit in sent under sentLock. sendPage blocks while kPagesInFlight pages are
 * outstanding, taken() releases entries, and the destructor frees whatever receivers never took.
 * Static helpers verify a seal from its reference digests, its signature value by entry type, and
 * whether its references cover Document.xml and its stamp pages.
 */
#include "RdParseOfd.h"

#include "RdFileDigests.h"
#include "RdPageConverter.h"
#include "RdPageWalker.h"
#include "RdPagePipeline.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"
#include "RdSignCheck.h"

#include "Lexifold.h"
#include "Stampel.h"
#include "seal-reason.h"

#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// Progress runs to 20 after parsing, spreads the pages over the next 75, and ends at 100.
const double kProgressParsed = 20.0;
const double kProgressPages = 75.0;
const double kProgressDone = 100.0;
// Signature values and Signature.xml files are read up to this size.
const qint64 kMaxSignatureFile = 16 * 1024 * 1024;

void registerTypes()
{
    // A function-local static is initialized once even with several loaders on several threads.
    // The registrations let these types travel through queued signals.
    static const bool registered = [] {
        OfdDrawData::registerMetaType();
        qRegisterMetaType<PageInfo*>("PageInfo*");
        qRegisterMetaType<RdPkiDelegate*>("RdPkiDelegate*");
        qRegisterMetaType<Signatures*>("Signatures*");
        qRegisterMetaType<QSharedPointer<OFD>>("QSharedPointer<OFD>");
        qRegisterMetaType<RdParseOfd::LoadFailure>("RdParseOfd::LoadFailure");
        return true;
    }();
    Q_UNUSED(registered);
}

const Signatures::Entry* findEntry(const Signatures* signatures, const CT_SignedInfo* info)
{
    if (!signatures)
        return nullptr;
    for (const Signatures::Entry& entry : signatures->entries) {
        const Signature* signature = entry.signatures.value(0);
        if (signature && signature->getSignedInfo() == info)
            return &entry;
    }
    return nullptr;
}

// True when another entry names the entry's Signature.xml with another Type.
bool typesDisagree(const Signatures* signatures, const Signatures::Entry& entry)
{
    // The entry itself never matches, because its type equals its own.
    const QString file = entry.baseLoc.getPath();
    return std::any_of(signatures->entries.cbegin(), signatures->entries.cend(), [&](const Signatures::Entry& other) {
        return other.baseLoc.getPath() == file && other.type != entry.type;
    });
}

// Lists the image and font files of the objects a page walk visits, the
// fonts of their clip texts included, decoding nothing.
class FileLister : public RdPageWalker::Visitor
{
public:
    FileLister(const Document* document, std::function<void(const QString&)> add)
        : m_document(document), m_add(std::move(add))
    {
    }

    void object(const CT_PageBlock::Object& object) override
    {
        // Empty paths from an unresolved image or font are dropped by add.
        if (object.image)
            m_add(RdPageConverter::imageFile(m_document, object.image->resourceID));
        if (object.text)
            m_add(RdPageConverter::fontFile(m_document, object.text->font));
        // object() is only called for path, text and image objects, so these three cases cover
        // every unit reported here.
        const CT_GraphicUnit* unit = object.path ? static_cast<const CT_GraphicUnit*>(object.path)
            : object.text                        ? static_cast<const CT_GraphicUnit*>(object.text)
                                                 : object.image;
        if (!unit)
            return;
        // Clip areas can draw text, so their fonts count as drawn files too.
        for (const CT_Clip& clip : unit->clips) {
            for (const CT_Clip::Area& area : clip.areas) {
                if (area.text)
                    m_add(RdPageConverter::fontFile(m_document, area.text->font));
            }
        }
    }

private:
    const Document* m_document;
    std::function<void(const QString&)> m_add;
};

}

// Lists, without repeats and in first-seen order: page and template files, document resources,
// page resources, the annotation list, each page's annotation files, and then the image and font
// files that the page walks reach. Pages are walked with the converter's object budget, so the
// list stops where drawing stops.
QStringList RdParseOfd::DrawnFiles(const Document* document)
{
    if (!document)
        return {};
    QStringList files;
    QSet<QString> seen;
    const auto add = [&](const QString& path) {
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    };
    QList<const Page*> pages;
    for (const Page* page : document->getPages())
        pages.append(page);
    // Template pages are listed for their files and resources only; only document pages are
    // walked.
    pages += document->getTemplatePages();
    for (const Page* page : pages)
        add(page->getBaseLoc().getPath());
    for (const ST_Loc& file : document->resourceFiles)
        add(file.getPath());
    for (const Page* page : pages) {
        for (const ST_Loc& file : page->getResourceFiles())
            add(file.getPath());
    }
    // An empty annotation path is ignored by add.
    add(document->annotations.getPath());
    for (const Page* page : document->getPages()) {
        for (const ST_Loc& file : page->getAnnotationFiles())
            add(file.getPath());
    }
    for (const Page* page : document->getPages()) {
        // Held: a release meanwhile frees nothing in use, and the page keeps nothing after.
        const std::shared_ptr<const PageContent> held = page->hold();
        FileLister lister(document, add);
        RdPageWalker(document, lister, RdPageConverter::kMaxObjectsPerPage).walkPage(page);
    }
    return files;
}

namespace {

// The signature list's own file when it may go uncompared (it changes
// whenever a signature is added): its root is ofd:Signatures and the
// document neither draws it (drawn, when known) nor reads it as its
// Document.xml. Empty otherwise.
QString skippableList(const Signatures* signatures, const QStringList* drawn)
{
    // Without a signature list there is nothing to skip.
    if (!signatures || !signatures->isList)
        return QString();
    const QString path = signatures->location.getPath();
    // A list file that doubles as Document.xml must always be compared.
    if (path == signatures->document.getPath())
        return QString();
    // Without an owning document nothing can show that the file is drawn, so it may be skipped.
    if (!signatures->owner)
        return path;
    // Passing drawn avoids a full DrawnFiles walk for each seal.
    const bool isDrawn = drawn ? drawn->contains(path) : RdParseOfd::DrawnFiles(signatures->owner).contains(path);
    return isDrawn ? QString() : path;
}

// A file of the package, written first when the package is still being
// unpacked and has not reached it.
QString packageFile(const QString& path)
{
    // Returns the path unchanged, so it can wrap a path argument in place.
    ZipTool::fetchFile(path);
    return path;
}

enum class Digests { Intact, Modified, UnknownMethod };

// Compares every reference but the skipped file; changed receives the
// first file that differs.
Digests checkReferences(const CT_SignedInfo* info, const QString& skipped, RdFileDigests& digests,
                        QString* changed)
{
    const References& references = info->getReferences();
    qDebug() << "RdParseOfd::VerifySeal" << "DigestFile qsMethod " << references.getCheckMethod();
    const int algorithm = RdParseOfd::GetHashAlgorithm(references.getCheckMethod());
    // An unknown method is reported before any file is hashed.
    if (algorithm < 0)
        return Digests::UnknownMethod;
    // Const, so the walk shares the list instead of copying it.
    const QList<CT_Reference> list = references.getReferences();
    for (const CT_Reference& reference : list) {
        const QString path = reference.getFileRef().getPath();
        // A reference with no package path makes the record modified at once, without naming a
        // changed file.
        if (path.isEmpty()) {
            qWarning() << "RdParseOfd::VerifySeal" << "reference outside the package:" << reference.getFileRef().getLoc();
            return Digests::Modified;
        }
        if (path == skipped)
            continue;
        // The walk stops at the first differing file, so changed names at most one.
        if (digests.digest(path, algorithm) != reference.getCheckValue().toLatin1()) {
            qDebug() << "RdParseOfd::VerifySeal" << "DigestFile filename " << path << "differs";
            *changed = path;
            return Digests::Modified;
        }
    }
    return Digests::Intact;
}

// True when a reference covers the file (an empty path counts as covered).
bool referencesCover(const CT_SignedInfo* info, const QString& path)
{
    // An empty path counts as covered, so a signature list without a Document.xml does not count
    // against a seal.
    if (path.isEmpty())
        return true;
    const QList<CT_Reference> references = info->getReferences().getReferences();
    return std::any_of(references.cbegin(), references.cend(),
                       [&path](const CT_Reference& reference) { return reference.getFileRef().getPath() == path; });
}

// True when a reference covers the content of every page the signature's
// stamps stand on.
bool coversStampPages(const CT_SignedInfo* info, const Document* document)
{
    const QList<CT_SignedInfo::StampAnnot> annots = info->getStampAnnots();
    // With no stamps all_of returns true. A page reference that does not resolve (below 0) also
    // counts as covered.
    return std::all_of(annots.cbegin(), annots.cend(), [&](const CT_SignedInfo::StampAnnot& annot) {
        const int page = RdSealCollector::resolvePageRef(document, annot.pageRef);
        return page < 0 || referencesCover(info, document->page(page)->getBaseLoc().getPath());
    });
}

// The package-relative form ("/Doc_0/...") of a file in the unpacked package.
QString packagePath(const Document* document, const QString& path)
{
    // For example, with root R, the file R/Doc_0/Pages/Page_0/Content.xml becomes
    // /Doc_0/Pages/Page_0/Content.xml.
    return QDir(document->getRootPath()).relativeFilePath(path).prepend(QLatin1Char('/'));
}

void markUnverifiable(CT_SealData* record, int reason, const QString& value = QString())
{
    record->unverifiable = true;
    record->setReason(reason, value);
}

QByteArray readAll(const QString& path)
{
    QFile file(packageFile(path));
    // A file that cannot be opened reads as empty, and a larger file is cut at kMaxSignatureFile
    // bytes.
    return file.open(QIODevice::ReadOnly) ? file.read(kMaxSignatureFile) : QByteArray();
}

// The signature value of a signature of type "Sign"; true when it shows
// the document changed.
bool checkSign(CT_SealData* record, const Signatures::Entry& entry)
{
    // Only the entry's first signature is checked against Signature.xml and the declared signing
    // time.
    const Signature* signature = entry.signatures.value(0);
    const RdSignCheck::Result result = RdSignCheck::check(readAll(signature->getSignedValue().getPath()),
                                                          readAll(entry.baseLoc.getPath()),
                                                          signature->getSignedInfo()->getSignatureDateTime());
    // The algorithm from the check replaces the one VerifySeal took from the SignedInfo only when
    // the check names one.
    if (!result.algorithm.isEmpty())
        record->signAlgorithm = result.algorithm;
    if (result.state == RdSignCheck::State::Unverifiable)
        markUnverifiable(record, result.reason);
    // Only Modified counts as a change. Unverifiable and other non-intact states leave the
    // record's certificate details unset.
    if (result.state != RdSignCheck::State::Intact)
        return result.state == RdSignCheck::State::Modified;
    // Certificate result, signer certificate (base64) and signing time are filled in only for an
    // intact value.
    record->certVerifyResult = result.certResult;
    record->signCert = result.signerCert.toBase64();
    record->signTime = RdSignCheck::localTimeText(result.signTime);
    return false;
}

QSharedPointer<OFD> failed(QString* error, const QString& reason)
{
    // Logs the reason, copies it to error when one is given, and returns a null model.
    qWarning() << "RdParseOfd::unzipFile" << reason;
    if (error)
        *error = reason;
    return QSharedPointer<OFD>();
}

} // namespace

RdParseOfd::RdParseOfd()
    : thread(new QThread)
{
    registerTypes();
    // The object lives on its own thread. The self-connection is therefore queued when startParse
    // emits from another thread, and onStartOfdToDoc runs on the loader thread.
    moveToThread(thread);
    connect(this, &RdParseOfd::sigOfdToDoc, this, &RdParseOfd::onStartOfdToDoc);
    thread->start(QThread::InheritPriority);
}

RdParseOfd::~RdParseOfd()
{
    // stop comes first so that a sendPage blocked on pageTaken wakes before the thread is asked to
    // end.
    stop();
    thread->requestInterruption();
    thread->quit();
    thread->wait();
    delete thread;
    const std::lock_guard<std::mutex> guard(sentLock);
    // Entries still here were never taken. A page entry owns its info, the info's delegate and its
    // records, and a seal entry owns its delegate.
    for (const Sent& untaken : sent) {
        if (untaken.page)
            delete untaken.page->pkiDelegate;
        delete untaken.page;
        qDeleteAll(untaken.records);
        delete untaken.seals;
    }
}

void RdParseOfd::taken(const PageInfo* page)
{
    // Removes the first entry for this page info.
    release([page](const Sent& s) { return s.page == page; });
}

void RdParseOfd::taken(const RdPkiDelegate* seals)
{
    // Matches only seal entries (no page), so a delegate inside a page info is never released
    // here.
    release([seals](const Sent& s) { return !s.page && s.seals == seals; });
}

void RdParseOfd::release(const std::function<bool(const Sent&)>& matches)
{
    const std::lock_guard<std::mutex> guard(sentLock);
    const auto it = std::find_if(sent.begin(), sent.end(), matches);
    if (it != sent.end())
        sent.erase(it);
    // Waiters are woken even when nothing matched; they recount outstanding pages themselves.
    pageTaken.notify_all();
}

void RdParseOfd::startParse(const QString& filePath)
{
    emit sigOfdToDoc(filePath);
}

void RdParseOfd::setRecordsWanted(std::function<bool(int)> wanted)
{
    recordsWanted = std::move(wanted);
}

void RdParseOfd::stop()
{
    {
        const std::lock_guard<std::mutex> guard(sentLock);
        // Set under the lock so that sendPage's wait predicate cannot miss it.
        stopping = true;
    }
    pageTaken.notify_all();
}

bool RdParseOfd::stopRequested() const
{
    // Asked by the seal check's helper threads too: the loader's own thread.
    return stopping || thread->isInterruptionRequested();
}

// failure stays Unreadable except when there are too many pages. A file already open elsewhere, or
// one with no folder to unpack into, is refused before any unpacking. The unpack can still be
// running in the background when the model is returned.
QSharedPointer<OFD> RdParseOfd::unzipFile(const QString& filePath, QString& tempPath, QString* error,
                                          LoadFailure* failure, OFDParser::SignatureFiles signatureFiles)
{
    if (failure)
        *failure = LoadFailure::Unreadable;
    if (!QFileInfo(filePath).isFile())
        return failed(error, QStringLiteral("no file %1").arg(filePath));
    const ZipTool::FolderClaim claim = ZipTool::acquireFolder(filePath);
    if (claim.claim == ZipTool::Claim::AlreadyOpen)
        return failed(error, QStringLiteral("%1 is open already").arg(filePath));
    if (claim.claim != ZipTool::Claim::Acquired)
        return failed(error, QStringLiteral("no folder to unpack %1 into").arg(filePath));
    const QString folder = claim.folder;
    qDebug() << "RdParseOfd::unzipFile" << "Temp path is :" << folder;
    ZipTool::Result checked;
    std::shared_ptr<BackgroundUnpack> unpack = ZipTool::openUnpack(filePath, folder, &checked);
    std::unique_ptr<OFD> root;
    QString reason = checked.message;
    if (unpack) {
        // The parser works from the part list the package check produced.
        OFDParser parser(folder + QStringLiteral("/OFD.xml"), checked.parts, signatureFiles);
        root = parser.takeData();
        reason = parser.getError();
    }
    const int pages = root && !root->getDocuments().isEmpty() ? root->getDocuments().first()->pageCount() : -1;
    // A document with no pages is refused like an unreadable one.
    if (pages == 0) {
        root.reset();
        reason = QStringLiteral("the document has no pages");
    }
    if (pages > PageInfo::kMaxPageCount) {
        root.reset();
        reason = QStringLiteral("the document has more than %1 pages").arg(PageInfo::kMaxPageCount);
        if (failure)
            *failure = LoadFailure::TooManyPages;
    }
    if (!root) {
        // On failure the unpack is stopped first, then the folder is released and deleted.
        unpack.reset();
        ZipTool::releaseFolder(folder);
        ZipTool::deleteFolder(folder);
        return failed(error, QStringLiteral("cannot open %1: %2").arg(filePath, reason));
    }
    tempPath = folder;
    // The unpack stops before the folder is given up.
    return QSharedPointer<OFD>(root.release(), [folder, unpack](OFD* ofd) mutable {
        unpack.reset();
        delete ofd;
        ZipTool::releaseFolder(folder);
    });
}

void RdParseOfd::onStartOfdToDoc(const QString& filePath)
{
    // Sent once the load's converters and checks are gone.
    if (load(filePath))
        emit sigSealsChecked();
    // The destructor takes this lock after the thread ended: everything the
    // load did is ordered before it, also for checkers that cannot see
    // QThread::wait.
    const std::lock_guard<std::mutex> guard(sentLock);
}

// A failed unpack or parse emits sigLoadFailed. A stop requested right after unpacking ends the
// load without that signal and without sigSealsChecked.
bool RdParseOfd::load(const QString& filePath)
{
    QElapsedTimer timer;
    timer.start();
    QString tempPath;
    QString error;
    LoadFailure failure = LoadFailure::Unreadable;
    const QSharedPointer<OFD> ofd = unzipFile(filePath, tempPath, &error, &failure, OFDParser::SignatureFiles::Later);
    qDebug() << "RdParseOfd::onStartOfdToDoc" << "time:" << timer.elapsed();
    if (!ofd) {
        emit sigLoadFailed(error, failure);
        return false;
    }
    return !stopRequested() && loadPages(ofd, filePath, tempPath);
}

bool RdParseOfd::loadPages(const QSharedPointer<OFD>& ofd, const QString& filePath, const QString& tempPath)
{
    const Document* document = ofd->getDocuments().first();
    const int count = document->pageCount();
    // The receiver gets the model and the signature list before any page.
    emit sigDocumentReady(ofd);
    // Progress is reported only for documents longer than kProgressPageCount pages.
    if (count > kProgressPageCount)
        emit sigProgress(kProgressParsed);
    Signatures* signatures = ofd->getSignatures().first();
    emit sigSendSign(signatures, tempPath);

    const RdPageConverter converter(document);
    // When the loop returns early, the pipeline's destructor stops its workers and frees records
    // that were never taken.
    RdPagePipeline pipeline(document, 0, recordsWanted);
    std::unique_ptr<RdSealCollector> seals;
    for (int i = 0; i < count; ++i) {
        if (stopRequested()) {
            qDebug() << "RdParseOfd::loadPages" << "stopped before page" << i;
            return false;
        }
        // The info stays owned here until release hands it to sendPage, which records it in sent.
        auto info = std::make_unique<PageInfo>();
        info->pageIndex = i;
        info->pageCount = count;
        info->size = QSizeF(converter.pageSize(document->page(i)));
        info->filePath = filePath;
        info->tempPath = tempPath;
        info->pkiDelegate = new RdPkiDelegate;
        // take blocks until page i is converted, and pages are taken strictly in order.
        if (!sendPage(info.release(), pipeline.take(i)))
            return false;
        // The seals are checked once, after page 0 is sent and before its seals. A stop during the
        // check ends the load.
        if (i == 0 && !(seals = checkSeals(document, signatures, tempPath)))
            return false;
        sendSeals(*seals, i);
        if (i > kProgressPageCount)
            emit sigProgress(kProgressPages * i / count + kProgressParsed);
    }
    if (count > kProgressPageCount)
        emit sigProgress(kProgressDone);
    return true;
}

std::unique_ptr<RdSealCollector> RdParseOfd::checkSeals(const Document* document, Signatures* signatures,
                                                        const QString& tempPath)
{
    if (stopRequested())
        return nullptr;
    // The whole package must be unpacked before the signature files, deferred by
    // SignatureFiles::Later, are read.
    ZipTool::finishUnpack(tempPath);
    if (signatures)
        OFDParser::readSignatureFiles(signatures, document->getRootPath());
    // The collector polls the same stop state, so a stop ends the check early and checkAll returns
    // false.
    auto seals = std::make_unique<RdSealCollector>(document, signatures, [this] { return stopRequested(); });
    if (!seals->checkAll()) {
        qDebug() << "RdParseOfd::checkSeals" << "stopped checking the seals";
        return nullptr;
    }
    return seals;
}

bool RdParseOfd::sendPage(PageInfo* page, const QList<OfdDrawData*>& records)
{
    {
        // Pages wait here, not in the receiver's queue, while it is behind.
        std::unique_lock<std::mutex> guard(sentLock);
        // Only page entries count toward kPagesInFlight; seal entries never hold pages back.
        pageTaken.wait(guard, [this] {
            const auto pages = std::count_if(sent.cbegin(), sent.cend(), [](const Sent& s) { return s.page; });
            return size_t(pages) < kPagesInFlight || stopping;
        });
        // The entry is recorded before the emit, so a receiver that takes the page at once always
        // finds it.
        sent.push_back(Sent{page, records, nullptr});
    }
    // A page not sent is freed with the loader.
    if (stopRequested())
        return false;
    emit sigPageFinish(page, records);
    return true;
}

void RdParseOfd::sendSeals(RdSealCollector& seals, int pageIndex)
{
    // Pages without seal records send nothing.
    if (!seals.hasRecords(pageIndex))
        return;
    auto* delegate = new RdPkiDelegate;
    seals.takeRecords(pageIndex, delegate);
    delegate->readSignerDetails();
    {
        const std::lock_guard<std::mutex> guard(sentLock);
        // A seal entry has no page and is released by taken(const RdPkiDelegate*).
        sent.push_back(Sent{nullptr, {}, delegate});
    }
    emit sigPageSeals(pageIndex, delegate);
}

bool RdParseOfd::VerifySeal(CT_SealData* sealData, const Signatures* signatures, const QStringList* drawn,
                            RdFileDigests* digests)
{
    qDebug() << "RdParseOfd::VerifySeal" << "VerifySeal start......";
    const CT_SignedInfo* info = sealData->getSignedInfo();
    // The record starts as not verified and modified, so a seal without SignedInfo returns true.
    sealData->certVerifyResult = kNotVerified;
    sealData->docModified = true;
    sealData->unverifiable = false;
    sealData->setReason(SEAL_REASON_NONE);
    if (!info)
        return true;
    // The declared algorithm and signing time are shown unless checkSign later replaces them with
    // what it found.
    sealData->signAlgorithm = RdSignCheck::algorithmName(info->getSignatureMethod());
    sealData->signTime = RdSignCheck::localTimeText(RdSignCheck::declaredTime(info->getSignatureDateTime()));
    QString changed;
    RdFileDigests ownDigests;
    // A caller's digest cache lets several seals hash each file once; otherwise a cache for this
    // call is used.
    RdFileDigests& fileDigests = digests ? *digests : ownDigests;
    const Digests digested = checkReferences(info, skippableList(signatures, drawn), fileDigests, &changed);
    bool modified = digested == Digests::Modified;
    const Signatures::Entry* entry = findEntry(signatures, info);
    if (entry && typesDisagree(signatures, *entry)) {
        // When two entries name one Signature.xml with different types, the value is not checked
        // at all.
        markUnverifiable(sealData, SEAL_REASON_ENTRY_TYPES_DISAGREE);
    } else if (entry && entry->type == QLatin1String("Sign")) {
        modified = checkSign(sealData, *entry) || modified;
    } else if (entry) {
        // Other entry types go to Stampel with the signed value file. The SM3 digest of
        // Signature.xml is computed only if that check asks for it.
        const QString signedValue = entry->signatures.value(0)->getSignedValue().getPath();
        const QString signatureXml = entry->baseLoc.getPath();
        const auto signatureXmlDigest = [&] {
            return fileDigests.digest(signatureXml, GetHashAlgorithm(QStringLiteral("SM3")));
        };
        modified = Stampel::CheckSealRecord(sealData, packageFile(signedValue), signatureXml, signatureXmlDigest)
                   || modified;
    } else {
        // A SignedInfo that no entry's first signature carries has no signature value to check.
        markUnverifiable(sealData, SEAL_REASON_NO_SIGNATURE_VALUE);
    }
    // A changed file is the reason a record is invalid, whatever its seal says.
    if (digested == Digests::Modified)
        sealData->setReason(SEAL_REASON_NONE);
    // An unknown digest method makes the seal unverifiable only when nothing else shows a change.
    if (!modified && digested == Digests::UnknownMethod)
        markUnverifiable(sealData, SEAL_REASON_UNKNOWN_DIGEST_METHOD, info->getReferences().getCheckMethod());
    // A changed file that is the signature file, when it is not a signature list, gets that reason
    // instead.
    if (modified && signatures && !signatures->isList && changed == signatures->location.getPath())
        sealData->setReason(SEAL_REASON_NOT_A_SIGNATURE_LIST);
    // Example: digests intact and the value intact, but no reference covers Document.xml, so the
    // seal becomes modified with DOCUMENT_UNPROTECTED.
    if (!modified && signatures && !referencesCover(info, signatures->document.getPath())) {
        modified = true;
        sealData->setReason(SEAL_REASON_DOCUMENT_UNPROTECTED);
    }
    if (!modified && signatures && signatures->owner && !coversStampPages(info, signatures->owner)) {
        modified = true;
        sealData->setReason(SEAL_REASON_PAGE_UNPROTECTED);
    }
    // A modified record is reported as invalid, never as unverifiable.
    if (modified)
        sealData->unverifiable = false;
    sealData->docModified = modified;
    return modified;
}

QList<QPair<QString, int>> RdParseOfd::ComparedFiles(const CT_SignedInfo* info, const Signatures* signatures,
                                                     const QStringList* drawn)
{
    // A missing SignedInfo or an unknown method lists no files.
    const int algorithm = info ? GetHashAlgorithm(info->getReferences().getCheckMethod()) : -1;
    if (algorithm < 0)
        return {};
    const QString skipped = skippableList(signatures, drawn);
    QList<QPair<QString, int>> files;
    const QList<CT_Reference> references = info->getReferences().getReferences();
    for (const CT_Reference& reference : references) {
        const QString path = reference.getFileRef().getPath();
        // Uses the same skip as checkReferences, but drops references with no path instead of
        // failing on them.
        if (!path.isEmpty() && path != skipped)
            files.append({path, algorithm});
    }
    return files;
}

// Returns, in drawn order and in package-relative form, the drawn files that no reference of the
// signature covers.
QStringList RdParseOfd::UnprotectedFiles(const CT_SignedInfo* info, const Document* document,
                                         const QStringList& drawn)
{
    if (!info || !document)
        return {};
    QSet<QString> covered;
    const QList<CT_Reference> references = info->getReferences().getReferences();
    for (const CT_Reference& reference : references)
        covered.insert(reference.getFileRef().getPath());
    QStringList out;
    for (const QString& path : drawn) {
        if (!covered.contains(path))
            out.append(packagePath(document, path));
    }
    return out;
}

int RdParseOfd::GetHashAlgorithm(const QString& method)
{
    // A blank method maps to algorithm 1 instead of failing; any other method is looked up by
    // Stampel, which may give a negative value for unknown ones.
    return method.trimmed().isEmpty() ? 1 : Stampel::DigestAlgorithmOf(method);
}
