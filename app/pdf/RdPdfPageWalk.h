#pragma once

#include "RdPdfHandles.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <thread>

// Walks the page tree of a PDF and measures every page on a thread of its
// own, with a clone of the document's engine context and a document of its
// own, so the first page is drawn meanwhile. The count comes back queued,
// then the other pages' sizes a batch per turn of the event loop, then
// sigDone. A walk that finds no page or too many sends sigOpenFailed alone.
class RdPdfPageWalk : public QObject
{
    Q_OBJECT
public:
    // firstPage: the size of page 0, already shown, and of any page that
    // cannot be measured; documentPath: the file the user opened, for the
    // refusal of too many pages.
    RdPdfPageWalk(fz_context* context, const QString& path, const QSize& firstPage, const QString& documentPath);
    // Waits for the worker.
    ~RdPdfPageWalk() override;

    // Waits for the worker and sends the page count now, if it has not gone
    // yet.
    void finish();

    // The size of a page of these bounds in points.
    static QSize pageSize(const fz_rect& bounds);

signals:
    void sigPagesCounted(int count);
    // Pages 1 and on, in order, sizes in points.
    void sigPagesReady(const QVector<QSize>& sizes);
    void sigOpenFailed(const QString& refusal);
    // Every page was sent.
    void sigDone();
    // Emitted on the worker when the walk is done.
    void walked();

private:
    void run(RdPdfContext context);
    void addPages(int from);

    QByteArray m_path;
    QString m_documentPath;
    QSize m_firstPage;
    bool m_delivered = false;
    // Written by the worker, read after it is joined.
    int m_result = 0;
    int m_count = 0;
    QVector<fz_rect> m_bounds;
    char m_message[256] = {};
    QVector<QSize> m_sizes;
    std::thread m_thread;
};
