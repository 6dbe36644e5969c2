/*
 * Maps the printer's range onto zero-based document pages and draws one caller-supplied image per
 * printer page.
 */
#include "RdPagePrinter.h"

#include <QDebug>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// First and last zero-based page to print.
struct PageRange
{
    int first;
    int last;
};

PageRange rangeOf(const QPrinter& printer, int pageCount, int currentPage)
{
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // fromPage and toPage are one-based, and toPage is clamped to the document: 3 to 10 of a
        // 5-page document gives pages 2 to 4, while a fromPage of 0 gives -1, which print rejects.
        return {printer.fromPage() - 1, std::min(printer.toPage(), pageCount) - 1};
    case QPrinter::CurrentPage:
        // A current page past the end makes last smaller than first, so nothing prints.
        return {currentPage, std::min(currentPage, pageCount - 1)};
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    return {0, pageCount - 1};
}

} // namespace

bool RdPagePrinter::print(QPrinter& printer, int pageCount, int currentPage, const std::function<QImage(int)>& page)
{
    const PageRange range = rangeOf(printer, pageCount, currentPage);
    // An empty document gives 0 to -1 and lands here too; this returns true, unlike a printer that
    // cannot start.
    if (range.first < 0 || range.first > range.last) {
        qWarning() << "RdPagePrinter::print" << "no page of the document in the range";
        return true;
    }
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning() << "RdPagePrinter::print" << "cannot start the printer";
        return false;
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Images keep their shape: a 1000x1414 image on an 800x1000 area is drawn 707x1000.
    const QSize area = painter.viewport().size();
    for (int i = range.first; i <= range.last; ++i) {
        const QImage image = page(i);
        if (!image.isNull())
            painter.drawImage(QPoint(0, 0), image.scaled(image.size().scaled(area, Qt::KeepAspectRatio),
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // A new page only between pages, so no blank sheet follows the last.
        if (i < range.last)
            printer.newPage();
    }
    painter.end();
    return true;
}
