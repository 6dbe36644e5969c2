/*
 * Builds PDF bytes with fixed object numbers: 1 is the catalog, 2 the page tree, 3 the font, and
 * page i gets its page object at 4 + 2i and its content stream at 5 + 2i. fromObjects numbers
 * bodies in list order and appends the cross-reference table and trailer.
 */
#include "PdfBuilder.h"

#include <QString>
#include <QVector>

QByteArray PdfBuilder::document(const QList<Page>& pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
    // Two pages give kids "4 0 R 6 0 R ", the page objects only.
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Count " + QByteArray::number(pages.size()) + " /Kids [" + kids + "] >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.size.width()) + " "
                       + QByteArray::number(page.size.height()) + "] /Rotate " + QByteArray::number(page.rotate)
                       + " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(5 + 2 * i)
                       + " 0 R >>";
        // Length counts only the content bytes; the newlines around them belong to the stream
        // keywords.
        objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content
                       + "\nendstream";
    }
    return fromObjects(objects);
}

QByteArray PdfBuilder::fromObjects(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.4\n";
    QVector<int> offsets;
    for (const QByteArray& body : objects) {
        // The offset is taken before the header is appended, so it points at the "n 0 obj" line
        // that the cross-reference entry must name.
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int xref = out.size();
    // Entry 0 is the free-list head, hence one more entry than objects.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QString::asprintf("%010d 00000 n \n", offset).toLatin1();
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}
