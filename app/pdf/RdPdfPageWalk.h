#pragma once

#include "rd-pdf-document.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

#include <thread>

class RdCenterWidget;

// Walks the page tree of a tab's PDF and measures every page on a thread of
// its own, with a clone of the tab's engine context and a document of its
// own, so the tab's first page is drawn meanwhile. The pages come back
// queued and are added to the tab a batch per turn of the event loop; after
// the last the tab checks the signatures. A walk that finds no page or too
// many ends the tab's opening (RdCenterWidget::sigOpenFailed).
class RdPdfPageWalk : public QObject
{
    Q_OBJECT
public:
    // firstPage: the size of page 0, already shown, and of any page that
    // cannot be measured.
    RdPdfPageWalk(RdCenterWidget* tab, const QString& path, const QSize& firstPage);
    // Waits for the worker.
    ~RdPdfPageWalk() override;

    // Waits for the worker and gives the tab its page count now, if it has
    // not had it yet.
    void finish();

    // The size of a page of these bounds in points.
    static QSize pageSize(const fz_rect& bounds);

signals:
    // Emitted on the worker when the walk is done.
    void walked();

private:
    void run(fz_context* context);
    void addPages(int from);

    RdCenterWidget* m_tab = nullptr;
    QByteArray m_path;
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
