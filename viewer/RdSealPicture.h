#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Seal pictures of type "ofd": a small OFD package whose first page is the
// picture. It is unpacked with the package limits into the private
// temporary folder, converted with the page conversion and drawn on a
// transparent background.
class RdSealPicture
{
public:
    // True when the file holds an OFD package (a zip) rather than an image.
    static bool isOfdPicture(const QString& path);
    // The package's first page drawn into an image of size, or, with an
    // invalid size, of the page's own size times scale. Null when the
    // package cannot be unpacked or holds no page.
    static QImage render(const QString& packagePath, QSize size = QSize(), int scale = 1);
    // The picture of a seal: the image in the file, or an OFD picture's
    // first page at scale times its own size. Null when there is none.
    static QImage read(const QString& path, int scale = 1);
    // The same from the picture's bytes.
    static QImage fromBytes(const QByteArray& picture, int scale = 1);
    // Replaces an OFD picture file with a PNG of its first page (see render).
    // True when the file is an image afterwards, whatever it held.
    static bool toPng(const QString& path, QSize size = QSize(), int scale = 1);
};
