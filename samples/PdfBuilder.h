#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

// Writes small PDF documents for tests and benchmarks: one content stream
// per page and Helvetica as font /F1 on every page.
class PdfBuilder
{
public:
    struct Page
    {
        QSize size; // points
        QByteArray content;
        int rotate = 0;
    };

    static QByteArray document(const QList<Page>& pages);
    // A document of these object bodies, numbered from 1; object 1 is the catalog.
    static QByteArray fromObjects(const QList<QByteArray>& objects);
};
