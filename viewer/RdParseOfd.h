#pragma once

#include "OfdDrawData.h"
#include "PageInfo.h"

#include "OFD.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class CT_SealData;
class QThread;

// Loads one OFD package on a worker thread of its own: unpacks and parses it,
// hands over the model and the signatures, then sends each page's drawing
// records and seal records as soon as they are ready. Signals, in order:
// sigDocumentReady, sigSendSign, then per page sigPageFinish (with
// sigProgress for documents of more than 30 pages); or sigLoadFailed alone.
class RdParseOfd : public QObject
{
    Q_OBJECT
public:
    static constexpr int kProgressPageCount = 30;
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

    // Unpacks the package into its private folder (claimed for this
    // document; the claim ends when the last holder of the model lets go)
    // and parses it. Null with a reason when there is no such file, the
    // package is open already, or it does not unpack, parse or hold a page,
    // or holds more than PageInfo::kMaxPageCount.
    static QSharedPointer<OFD> unzipFile(const QString& filePath, QString& tempPath, QString* error = nullptr,
                                         LoadFailure* failure = nullptr);

    // Checks a seal or signature record of the document that signatures
    // belongs to: every reference digest (the document's own Signatures.xml
    // excepted, matched by its exact path; a file outside the package counts
    // as changed), the signature itself (a seal's signature, signer and
    // certificate; a "Sign" signature's PKCS#7 and its chain at the signing
    // time) and that the references cover the document shown. Sets
    // docModified (a digest, the data hash or the signature value differs,
    // or the document shown is not covered), certVerifyResult (non-zero:
    // certificate not valid or not trusted, seal maker's signature wrong,
    // signer not a user of the seal, certificate not valid at signing time;
    // kNotVerified when nothing was checked), unverifiable with its reason
    // (unknown digest method, a signature value that cannot be checked), the
    // signing time and the algorithm name. Returns docModified.
    static bool VerifySeal(CT_SealData* sealData, const Signatures* signatures);
    // The package-relative paths of the files the document's pages draw from
    // (page and template contents, resource files) that no reference of info
    // covers, in that order; empty without a document.
    static QStringList UnprotectedFiles(const CT_SignedInfo* info, const Document* document);
    // The digest code of an OFD check method, by name or object identifier
    // (Stampel::DigestAlgorithmOf); an absent method is MD5; -1 when unknown.
    static int GetHashAlgorithm(const QString& method);

signals:
    void sigOfdToDoc(QString filePath);
    // The receiver takes the page, its seal list and the records over.
    void sigPageFinish(PageInfo* page, QList<OfdDrawData*> dataList);
    void sigProgress(double value);
    // The model the records refer to; whoever shows the document keeps it.
    void sigDocumentReady(QSharedPointer<OFD> ofd);
    void sigSendSign(Signatures* sign, QString qsTempPath);
    void sigLoadFailed(QString reason, RdParseOfd::LoadFailure failure);

public slots:
    void onStartOfdToDoc(const QString& filePath);

private:
    void loadPages(const QSharedPointer<OFD>& ofd, const QString& filePath, const QString& tempPath);
    bool stopRequested() const;

    QThread* thread = nullptr;
    std::atomic_bool stopping{false};
};

Q_DECLARE_METATYPE(QSharedPointer<OFD>)
Q_DECLARE_METATYPE(Signatures*)
Q_DECLARE_METATYPE(RdParseOfd::LoadFailure)
