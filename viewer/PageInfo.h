#pragma once

#include <QMetaType>
#include <QSizeF>
#include <QString>

class RdPkiDelegate;

// One loaded page: where it lies in the document and the seals on it. The
// receiver of the page takes it over with its seal list.
struct PageInfo
{
    // Documents of more pages are not opened, OFD and PDF alike.
    static constexpr int kMaxPageCount = 100000;

    int pageIndex = 0;
    int pageCount = 0;
    // Whole pixels.
    QSizeF size;
    QString filePath;
    QString tempPath;
    RdPkiDelegate* pkiDelegate = nullptr;
};

Q_DECLARE_METATYPE(PageInfo*)
