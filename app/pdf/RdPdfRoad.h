#pragma once

#include "pdf-verify.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QSize>
#include <QVector>

#include <thread>

class QWidget;
class RdCenterWidget;

// The PDF road: a private copy of the file, opened by the engine, its first
// page measured and its page tree walked (on a worker, while the tab is made)
// before any tab shows it; the tab then gets the engine and the pages, and
// verifies the signatures in the background. After a signing the signed copy
// is verified again in the background, and saving puts it over the document.
class RdPdfRoad
{
    Q_DECLARE_TR_FUNCTIONS(RdPdfRoad)
public:
    // Prompts go to the parent.
    explicit RdPdfRoad(QWidget* parent);
    // Releases what no tab took over.
    ~RdPdfRoad();
    RdPdfRoad(const RdPdfRoad&) = delete;
    RdPdfRoad& operator=(const RdPdfRoad&) = delete;

    // Opens a private copy of the file and measures its first page; false,
    // with the user told why, when it does not open. The keys of a
    // certificate-encrypted file are asked for first, the signing
    // certificate's among them. The page tree is then walked on a worker.
    bool open(const QString& filePath, const QString& certPath);
    // Waits for the walk of the page tree; false, with the user told why,
    // when it found no page or too many, or the first page cannot be read.
    bool measurePages();
    // Hands the document over to the tab once the walk is done (it waits
    // for it when measurePages was not called): engine, delegate and the
    // first page, shown at once; the other pages follow, then the tab starts
    // checking the signatures.
    void fillTab(RdCenterWidget* tab);

    // A copy of the file in a private folder of its own; empty on failure.
    static QString CreateTempFile(const QString& filePath);
    // Verifies the tab's signed copy in the background and lists the
    // signature just written.
    static void listNewSignature(RdCenterWidget* tab);
    // Puts the tab's signed copy over its document; false when there is
    // none or it cannot be written, the document then unchanged.
    static bool save(const RdCenterWidget* tab);
private:
    // What the user is told when an encrypted document does not open; empty
    // for any other failure.
    static QString encryptionRefusal(int openResult, const QStringList& recipients);
    bool fail(const char* what, const QString& refusal = QString());
    static bool copyInKernel(const QString& from, const QString& to);
    static QSize pageSize(const fz_rect& bounds);
    // Counts the pages of the document and measures them; one that cannot
    // be measured gets an empty rectangle.
    void walkPages(fz_context* context);
    // Adds the pages from sizes[from] on to the tab, a batch per turn of the
    // event loop so that page 0 is painted and the window answers meanwhile;
    // after the last, the tab checks the signatures.
    static void addOtherPages(RdCenterWidget* tab, const QVector<QSize>& sizes, int from);

    QWidget* m_parent = nullptr;
    QString m_filePath;
    QString m_copy;
    struct fz_context* m_context = nullptr;
    struct fz_document* m_document = nullptr;
    int m_pageCount = 0;
    fz_rect m_firstPage = {};
    bool m_firstPageFailed = false;
    char m_firstPageMessage[256] = {};
    char m_message[256] = {};
    // What the walk of the page tree found; written by the worker, read
    // after it is joined.
    struct Walk
    {
        int result = 0;
        int count = 0;
        QVector<fz_rect> bounds;
        char message[256] = {};
    };
    Walk m_walk;
    std::thread m_walker;
};
