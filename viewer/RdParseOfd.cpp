#include "RdParseOfd.h"

#include "RdPageConverter.h"
#include "RdPagePipeline.h"
#include "RdPkiDelegate.h"
#include "RdSealCollector.h"

#include "Lexifold.h"
#include "Stampel.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

const double kProgressParsed = 20.0;
const double kProgressPages = 75.0;
const double kProgressDone = 100.0;

void registerTypes()
{
    static const bool registered = [] {
        OfdDrawData::registerMetaType();
        qRegisterMetaType<PageInfo*>("PageInfo*");
        qRegisterMetaType<Signatures*>("Signatures*");
        qRegisterMetaType<QSharedPointer<OFD>>("QSharedPointer<OFD>");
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

bool referencesModified(const CT_SignedInfo* info, const QString& ownSignaturesFile)
{
    const References& references = info->getReferences();
    qDebug() << "RdParseOfd::VerifySeal" << "DigestFile qsMethod " << references.getCheckMethod();
    const int algorithm = RdParseOfd::GetHashAlgorithm(references.getCheckMethod());
    Stampel stampel;
    for (const CT_Reference& reference : references.getReferences()) {
        const QString path = reference.getFileRef().getPath();
        if (path.isEmpty()) {
            qWarning() << "RdParseOfd::VerifySeal" << "reference outside the package:" << reference.getFileRef().getLoc();
            return true;
        }
        if (path == ownSignaturesFile)
            continue;
        const QByteArray digest = stampel.DigestFile(path, algorithm);
        if (digest != reference.getCheckValue().toLatin1()) {
            qDebug() << "RdParseOfd::VerifySeal" << "DigestFile filename " << path << "differs";
            return true;
        }
    }
    return false;
}

QSharedPointer<OFD> failed(QString* error, const QString& reason)
{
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
    moveToThread(thread);
    connect(this, &RdParseOfd::sigOfdToDoc, this, &RdParseOfd::onStartOfdToDoc);
    thread->start(QThread::InheritPriority);
}

RdParseOfd::~RdParseOfd()
{
    stopping = true;
    thread->requestInterruption();
    thread->quit();
    thread->wait();
    delete thread;
}

void RdParseOfd::startParse(const QString& filePath)
{
    emit sigOfdToDoc(filePath);
}

bool RdParseOfd::stopRequested() const
{
    return stopping || QThread::currentThread()->isInterruptionRequested();
}

QSharedPointer<OFD> RdParseOfd::unzipFile(const QString& filePath, QString& tempPath, QString* error)
{
    if (!QFileInfo(filePath).isFile())
        return failed(error, QStringLiteral("no file %1").arg(filePath));
    const ZipTool::FolderClaim claim = ZipTool::acquireFolder(filePath);
    if (claim.claim == ZipTool::Claim::AlreadyOpen)
        return failed(error, QStringLiteral("%1 is open already").arg(filePath));
    if (claim.claim != ZipTool::Claim::Acquired)
        return failed(error, QStringLiteral("no folder to unpack %1 into").arg(filePath));
    const QString folder = claim.folder;
    qDebug() << "RdParseOfd::unzipFile" << "Temp path is :" << folder;
    const ZipTool::Result unpacked = ZipTool::extractDir(filePath, folder);
    std::unique_ptr<OFD> root;
    QString reason = unpacked.message;
    if (unpacked.ok()) {
        OFDParser parser(folder + QStringLiteral("/OFD.xml"));
        root = parser.takeData();
        reason = parser.getError();
    }
    if (root && !root->getDocuments().isEmpty() && root->getDocuments().first()->getPages().isEmpty()) {
        root.reset();
        reason = QStringLiteral("the document has no pages");
    }
    if (!root) {
        ZipTool::releaseFolder(folder);
        ZipTool::deleteFolder(folder);
        return failed(error, QStringLiteral("cannot open %1: %2").arg(filePath, reason));
    }
    tempPath = folder;
    return QSharedPointer<OFD>(root.release(), [folder](OFD* ofd) {
        delete ofd;
        ZipTool::releaseFolder(folder);
    });
}

void RdParseOfd::onStartOfdToDoc(const QString& filePath)
{
    QElapsedTimer timer;
    timer.start();
    QString tempPath;
    QString error;
    const QSharedPointer<OFD> ofd = unzipFile(filePath, tempPath, &error);
    qDebug() << "RdParseOfd::onStartOfdToDoc" << "time:" << timer.elapsed();
    if (!ofd) {
        emit sigLoadFailed(error);
        return;
    }
    if (stopRequested())
        return;
    loadPages(ofd, filePath, tempPath);
}

void RdParseOfd::loadPages(const QSharedPointer<OFD>& ofd, const QString& filePath, const QString& tempPath)
{
    const Document* document = ofd->getDocuments().first();
    const QList<Page*> pages = document->getPages();
    const int count = pages.size();
    emit sigDocumentReady(ofd);
    if (count > kProgressPageCount)
        emit sigProgress(kProgressParsed);
    Signatures* signatures = ofd->getSignatures().first();
    emit sigSendSign(signatures, tempPath);

    const RdPageConverter converter(document);
    RdPagePipeline pipeline(document, pages);
    RdSealCollector seals(document, signatures);
    for (int i = 0; i < count; ++i) {
        if (stopRequested()) {
            qDebug() << "RdParseOfd::loadPages" << "stopped before page" << i;
            return;
        }
        auto* info = new PageInfo;
        info->pageIndex = i;
        info->pageCount = count;
        info->size = QSizeF(converter.pageSize(pages.at(i)));
        info->filePath = filePath;
        info->tempPath = tempPath;
        info->pkiDelegate = new RdPkiDelegate;
        seals.fillPage(i, info->pkiDelegate);
        emit sigPageFinish(info, pipeline.take(i));
        if (i > kProgressPageCount)
            emit sigProgress(kProgressPages * i / count + kProgressParsed);
    }
    if (count > kProgressPageCount)
        emit sigProgress(kProgressDone);
}

bool RdParseOfd::VerifySeal(CT_SealData* sealData, const Signatures* signatures)
{
    qDebug() << "RdParseOfd::VerifySeal" << "VerifySeal start......";
    const CT_SignedInfo* info = sealData->getSignedInfo();
    sealData->certVerifyResult = kNotVerified;
    sealData->docModified = true;
    if (!info)
        return true;
    bool modified = referencesModified(info, signatures ? signatures->location.getPath() : QString());
    const Signatures::Entry* entry = findEntry(signatures, info);
    if (entry && entry->type != QLatin1String("Sign")) {
        Stampel stampel;
        sealData->certVerifyResult = stampel.VerifyCertsValidity(QString::fromLatin1(sealData->signCert.constData()));
        const long result = stampel.VerifySignData(entry->signatures.value(0)->getSignedValue().getPath(),
                                                   entry->baseLoc.getPath());
        qDebug() << "RdParseOfd::VerifySeal" << "VerifySignData" << result;
        if (Stampel::IsCertificateResult(result))
            sealData->certVerifyResult = int(result);
        else if (result != 0)
            modified = true;
    }
    sealData->docModified = modified;
    return modified;
}

int RdParseOfd::GetHashAlgorithm(const QString& method)
{
    if (method == QLatin1String("SM3") || method == QLatin1String("1.2.156.10197.1.401"))
        return 0;
    if (method.isEmpty() || method == QLatin1String("MD5") || method == QLatin1String("1.2.840.113549.2.5"))
        return 1;
    if (method == QLatin1String("SHA256") || method == QLatin1String("2.16.840.1.101.3.4.2.1"))
        return 3;
    if (method == QLatin1String("SHA244") || method == QLatin1String("SHA224"))
        return 4;
    return 2;
}
