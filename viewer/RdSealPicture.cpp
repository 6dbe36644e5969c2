/*
 * Turns a seal picture, given as a file or as bytes, into an image. Plain images go to
 * BoundedImage. An OFD package is unpacked into a new temporary folder and parsed, and its first
 * page is converted to drawing records and painted. render does the package work and deletes its
 * folder afterwards. fromBytes first writes package bytes to a temporary file for render, and
 * toPng writes the drawn page over the package file.
 */
#include "RdSealPicture.h"

#include "BoundedImage.h"
#include "RdOfdPageItem.h"
#include "RdPageConverter.h"
#include "TempFolder.h"

#include "Lexifold.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

namespace {

const QByteArray kZipSignature("PK\x03\x04", 4);

// With an invalid size the page's own size times scale is used: a 100x80 page at scale 2 gives
// 200x160. The painter is scaled by size over page size on each axis, so the records fill the
// image. The converter's records are deleted here once drawn.
QImage drawFirstPage(const Document& document, QSize size, int scale)
{
    const Page* first = document.page(0);
    if (!first)
        return QImage();
    const RdPageConverter converter(&document);
    const QSize pageSize = converter.pageSize(first);
    if (!size.isValid())
        size = pageSize * scale;
    // A valid but empty size, or a scale of 0, yields a null image.
    if (pageSize.isEmpty() || size.isEmpty())
        return QImage();
    const QList<OfdDrawData*> records = converter.convertPage(first);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A transparent start leaves every undrawn part of the page see-through over the document.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(double(size.width()) / pageSize.width(), double(size.height()) / pageSize.height());
    for (const OfdDrawData* record : records)
        RdOfdPageItem::paintRecord(&painter, *record, RdOfdPageItem::placement(*record));
    qDeleteAll(records);
    return image;
}

} // namespace

bool RdSealPicture::isOfdPicture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(kZipSignature.size()) == kZipSignature;
}

QImage RdSealPicture::render(const QString& packagePath, QSize size, int scale)
{
    // Text is drawn with the fonts of a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qWarning() << "RdSealPicture::render" << "no GUI application to draw with";
        return QImage();
    }
    const QString folder = TCommon::TempFolder::createFolder(QStringLiteral("seal-ofd-"));
    if (folder.isEmpty())
        return QImage();
    QImage image;
    const ZipTool::Result unpacked = ZipTool::extractDir(packagePath, folder + QStringLiteral("/package"));
    if (unpacked.ok()) {
        OFDParser parser(folder + QStringLiteral("/package/OFD.xml"));
        const std::unique_ptr<OFD> ofd = parser.takeData();
        // Only the package's first document is drawn.
        if (ofd && !ofd->getDocuments().isEmpty())
            image = drawFirstPage(*ofd->getDocuments().first(), size, scale);
    }
    if (image.isNull())
        qWarning() << "RdSealPicture::render" << "no picture in the seal's OFD:" << unpacked.message;
    // The folder is removed whether or not a picture came out.
    ZipTool::deleteFolder(folder);
    return image;
}

QImage RdSealPicture::read(const QString& path, int scale)
{
    // The kind is decided by the file's first bytes, not by its name.
    return isOfdPicture(path) ? render(path, QSize(), scale) : TCommon::BoundedImage::fromFile(path);
}

QImage RdSealPicture::fromBytes(const QByteArray& picture, int scale)
{
    if (!picture.startsWith(kZipSignature))
        return TCommon::BoundedImage::fromData(picture);
    // An OFD picture is unpacked from a file.
    const QString path = TCommon::TempFolder::createFile(QStringLiteral("seal-XXXXXX.ofd"));
    if (path.isEmpty())
        return QImage();
    QFile file(path);
    // A short write counts as a failure; the file is closed before render so all the bytes are on
    // disk.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(picture) == picture.size();
    file.close();
    const QImage image = written ? render(path, QSize(), scale) : QImage();
    // The temporary file is removed on every path once it exists.
    QFile::remove(path);
    return image;
}

bool RdSealPicture::toPng(const QString& path, QSize size, int scale)
{
    if (!isOfdPicture(path))
        return !TCommon::BoundedImage::fromFile(path).isNull();
    const QImage image = render(path, size, scale);
    // On a failed render the package file stays untouched and false is returned.
    return !image.isNull() && image.save(path, "PNG");
}
