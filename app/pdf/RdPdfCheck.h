#pragma once

#include "rd-pdf-document.h"

#include <QByteArray>
#include <QObject>

#include <mutex>
#include <thread>

class RdCenterWidget;

// Verifies the signatures of a tab's PDF on a thread of its own, with a
// clone of the tab's engine context; the verifier opens the document itself,
// so the tab's and the renderer's documents are never touched. The result
// comes back queued: at open the tab then gets every page's seal records and
// its summary, after a signing the signature just written.
class RdPdfCheck : public QObject
{
    Q_OBJECT
public:
    enum class Purpose { Opening, NewSignature };

    // A new signature is listed on the tab's current page as it is now.
    RdPdfCheck(RdCenterWidget* tab, const QString& path, Purpose purpose);
    // Waits for the verifier.
    ~RdPdfCheck() override;

    // Waits for the verifier; its result still reaches the tab.
    void wait();

signals:
    // Emitted on the verifier's thread when it is done.
    void checked();

private:
    void run();
    void deliver();
    void startListing();
    void listNextPage();
    void finish();

    RdCenterWidget* m_tab = nullptr;
    QByteArray m_path;
    Purpose m_purpose = Purpose::Opening;
    int m_page = 0;
    int m_nextPage = 0;
    fz_context* m_context = nullptr;
    std::mutex m_mutex;
    pdf_info m_info = {};
    int m_result = 0;
    QByteArray m_message;
    std::thread m_thread;
};
