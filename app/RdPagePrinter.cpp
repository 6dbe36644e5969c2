#include "RdPagePrinter.h"

#include <QDebug>
#include <QPainter>
#include <QPrinter>

bool RdPagePrinter::print(QPrinter& printer, int pageCount, const std::function<QImage(int)>& page)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter;
    if (!painter.begin(&printer)) {
        qWarning() << "RdPagePrinter::print" << "cannot start the printer";
        return false;
    }
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QSize area = painter.viewport().size();
    for (int i = 0; i < pageCount; ++i) {
        const QImage image = page(i);
        if (!image.isNull())
            painter.drawImage(QPoint(0, 0), image.scaled(image.size().scaled(area, Qt::KeepAspectRatio),
                                                         Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (i + 1 < pageCount)
            printer.newPage();
    }
    painter.end();
    return true;
}
