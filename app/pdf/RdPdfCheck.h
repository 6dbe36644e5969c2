#pragma once

#include "RdPdfHandles.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <mutex>
#include <thread>

class CT_SealData;
class RdPkiDelegate;

// Verifies the signatures of a PDF on a thread of its own, with a clone of
// the document's engine context; the verifier opens the file itself, so no
// other engine document is touched. The records of every page, with their
// signers' details, are made on that thread too. The result comes back
// queued: at open every page's seal records follow, page by page, after a
// signing the record of the signature just written; sigDone comes last.
class RdPdfCheck : public QObject
{
    Q_OBJECT
public:
    enum class Purpose { Opening, NewSignature };

    // context: the document's, which outlives the check. At open the records
    // of pages 0 to pageCount - 1 are listed; a new signature that is
    // invisible is listed on page.
    RdPdfCheck(fz_context* context, const QString& path, Purpose purpose, int pageCount, int page);
    // Waits for the verifier.
    ~RdPdfCheck() override;

    // Waits for the verifier; its result still comes.
    void wait();

signals:
    void sigRecipientCertificate(const QString& text);
    void sigUncheckedSignatures(int count);
    // A page's records, taken over by the receiver.
    void sigRecordsReady(int page, RdPkiDelegate* seals);
    void sigSignatureAdded(CT_SealData* record, const QImage& picture);
    // The verifier failed at open.
    void sigCheckFailed();
    void sigDone();
    // Emitted on the verifier's thread when it is done.
    void checked();

private:
    void run();
    // The seal lists of the pages that have signatures.
    void makeLists();
    void deliver();
    void startListing();
    void listNextPage();
    void finish();

    QByteArray m_path;
    Purpose m_purpose = Purpose::Opening;
    int m_pageCount = 0;
    int m_page = 0;
    int m_nextPage = 0;
    RdPdfContext m_context;
    std::mutex m_mutex;
    RdPdfInfo m_info;
    // Made by the verifier's thread, taken by the listing.
    QHash<int, RdPkiDelegate*> m_lists;
    int m_result = 0;
    QByteArray m_message;
    std::thread m_thread;
};
