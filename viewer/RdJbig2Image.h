#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Stand-alone JBIG2 files (the 8-byte file header, as invoices carry their
// QR codes) decoded with jbig2dec: the first page as a one-bit image, black
// where the page is set.
class RdJbig2Image
{
public:
    // True when data starts with the JBIG2 file header.
    static bool isJbig2(const QByteArray& data);
    // The first page. Every page-information segment is checked before
    // decoding: a page of unknown height (striped to 0xffffffff), of no
    // area or of more than maxPixels is refused. Null with a reason when
    // refused or not decodable.
    static QImage decode(const QByteArray& data, qint64 maxPixels, QString* error);
};
