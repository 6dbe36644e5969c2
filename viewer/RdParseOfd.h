#pragma once

#include "OfdDrawData.h"
#include "PageInfo.h"
#include "RdPkiDelegate.h"

#include "OFD.h"
#include "OFDParser.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class CT_SealData;
class QThread;
class RdFileDigests;
class RdSealCollector;

// Loads one OFD package on a worker thread of its own: unpacks and parses it,
// hands over the model and the signatures, then sends each page's drawing
// records as soon as they are ready. The signatures are checked once the
// first page is out; a page's checked seal records follow that page. Signals,
// in order: sigDocumentReady, sigSendSign, then per page sigPageFinish (with
// sigProgress for documents of more than 30 pages) and, when it has seals,
// sigPageSeals, last sigSealsChecked; or sigLoadFailed alone.
class RdParseOfd : public QObject
{
    Q_OBJECT
public:
    static constexpr int kProgressPageCount = 30;
    // Pages sent and not yet taken over; the load waits for its receiver beyond that.
    static constexpr size_t kPagesInFlight = 64;
    // certVerifyResult of a signature whose certificate was not checked.
    static constexpr int kNotVerified = -100;

    // Why a load failed: the package cannot be read, or its document has
    // more than PageInfo::kMaxPageCount pages.
    enum class LoadFailure { Unreadable, TooManyPages };

    RdParseOfd();
    // Stops a running load before its next page and waits for the thread.
    ~RdParseOfd() override;

    // Queues the load of the package; it runs on the loader's thread.
    void startParse(const QString& filePath);
    // Ends a running load before its next page (the document is closed).
    void stop();
    // Pages wanted says false for (asked on other threads) go out without
    // drawing records: their receiver builds them when it needs them. Set
    // before startParse; without it every page comes with its records.
    void setRecordsWanted(std::function<bool(int page)> wanted);
    // A page sent by sigPageFinish, or a seal list sent by sigPageSeals,
    // stays the loader's until its receiver says it took it over; one whose
    // queued call was dropped with a receiver that went is freed with the
    // loader. The load waits while kPagesInFlight pages are not taken.
    void taken(const PageInfo* page);
    void taken(const RdPkiDelegate* seals);

    // Checks the package, parses it from its private folder (claimed for
    // this document; the claim ends when the last holder of the model lets
    // go) and leaves the files nobody read yet to be unpacked on demand or
    // in the background (ZipTool::openUnpack), which stops with the model.
    // Null with a reason when there is no such file, the package is open
    // already, or it does not unpack, parse or hold a page, or holds more
    // than PageInfo::kMaxPageCount. The signatures' own files are read as
    // signatureFiles says (OFDParser).
    static QSharedPointer<OFD> unzipFile(const QString& filePath, QString& tempPath, QString* error = nullptr,
                                         LoadFailure* failure = nullptr,
                                         OFDParser::SignatureFiles signatureFiles = OFDParser::SignatureFiles::Now);

    // Checks a seal or signature record of the document that signatures
    // belongs to: every reference digest (the document's own signature list
    // excepted when its root is ofd:Signatures and the document neither
    // draws it nor reads it as Document.xml; a file outside the package
    // counts as changed), the signature itself (a seal's signature, signer,
    // certificate, validity period and maker; a "Sign" signature's PKCS#7 and
    // its chain at its trusted time stamp's time, else now) and that the
    // references cover the document shown and every page the stamps stand
    // on. Sets docModified (a digest, the data hash or the signature value
    // differs, the seal maker's signature is wrong, or the document shown or
    // a page stamped is not covered), certVerifyResult (non-zero: certificate
    // not valid or not trusted, signer not a user of the seal, certificate
    // not valid at signing time, seal outside its validity period, seal maker
    // not trusted; kNotVerified when nothing was checked), unverifiable with
    // its reason (unknown digest method, a signature value that cannot be
    // checked, entries of different types naming its Signature.xml), the
    // signing time and the algorithm name. Returns docModified.
    // drawn: DrawnFiles of the signatures' document when the caller has it
    // (it reads every page), else read when needed. digests: the check's
    // cache when the caller checks several signatures, else one of its own.
    static bool VerifySeal(CT_SealData* sealData, const Signatures* signatures,
                           const QStringList* drawn = nullptr, RdFileDigests* digests = nullptr);
    // The files VerifySeal compares for the signature, with their digest
    // method: every reference's file but the signature list it may skip
    // (drawn as for VerifySeal); none when the method is unknown.
    static QList<QPair<QString, int>> ComparedFiles(const CT_SignedInfo* info, const Signatures* signatures,
                                                    const QStringList* drawn);
    // The files the pages of the document draw from, each once: page and
    // template contents, document and page resource files, the annotation
    // list and the pages' annotation files, then the image and font files of
    // the objects the page walk that draws them visits (RdPageWalker:
    // template layers, annotations, composite units and pattern cells
    // included). Reads every page.
    static QStringList DrawnFiles(const Document* document);
    // The package-relative paths of the drawn files (DrawnFiles of document)
    // that no reference of info covers, in that order; empty without a document.
    static QStringList UnprotectedFiles(const CT_SignedInfo* info, const Document* document,
                                        const QStringList& drawn);
    // The digest code of an OFD check method, by name or object identifier
    // (Stampel::DigestAlgorithmOf); an absent method is MD5; -1 when unknown.
    static int GetHashAlgorithm(const QString& method);

signals:
    void sigOfdToDoc(QString filePath);
    // The receiver takes the page, its (empty) seal list and the records over.
    void sigPageFinish(PageInfo* page, QList<OfdDrawData*> dataList);
    // The checked seal records of a page already sent, with their pictures;
    // the receiver takes them over.
    void sigPageSeals(int pageIndex, RdPkiDelegate* seals);
    // Every signature is checked and every page is out with its seals: the
    // load's last signal.
    void sigSealsChecked();
    void sigProgress(double value);
    // The model the records refer to; whoever shows the document keeps it.
    void sigDocumentReady(QSharedPointer<OFD> ofd);
    // The signature list before the first page; the loader reads its
    // entries' files after that page, so the receiver reads the entries only
    // once sigSealsChecked came.
    void sigSendSign(Signatures* sign, QString qsTempPath);
    void sigLoadFailed(QString reason, RdParseOfd::LoadFailure failure);

public slots:
    void onStartOfdToDoc(const QString& filePath);

private:
    struct Sent
    {
        PageInfo* page = nullptr;
        QList<OfdDrawData*> records;
        RdPkiDelegate* seals = nullptr;
    };

    // False when the load failed or was stopped before its end.
    bool load(const QString& filePath);
    bool loadPages(const QSharedPointer<OFD>& ofd, const QString& filePath, const QString& tempPath);
    // After the first page: the rest of the package unpacks in the
    // background, the signatures' files are read and every signature is
    // checked (the checks fetch the files they read). Null when stopped.
    std::unique_ptr<RdSealCollector> checkSeals(const Document* document, Signatures* signatures,
                                                const QString& tempPath);
    // Waits while the receiver is behind; false when stopped meanwhile (the
    // page is freed with the loader).
    bool sendPage(PageInfo* page, const QList<OfdDrawData*>& records);
    // Sends the page's checked seal records, their signers' details read
    // here, when it has any.
    void sendSeals(RdSealCollector& seals, int pageIndex);
    void release(const std::function<bool(const Sent&)>& matches);
    bool stopRequested() const;

    QThread* thread = nullptr;
    std::function<bool(int)> recordsWanted;
    std::atomic_bool stopping{false};
    std::mutex sentLock;
    std::condition_variable pageTaken;
    std::deque<Sent> sent;
};

Q_DECLARE_METATYPE(QSharedPointer<OFD>)
Q_DECLARE_METATYPE(Signatures*)
Q_DECLARE_METATYPE(RdParseOfd::LoadFailure)
