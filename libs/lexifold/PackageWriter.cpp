#include "PackageWriter.h"

#include "ZipHandles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The files and empty folders below folder, relative, OFD.xml first.
QStringList packageContent(const QString& folder)
{
    const QDir root(folder);
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isDir())
            names.append(root.relativeFilePath(info.filePath()));
        else if (QDir(info.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            names.append(root.relativeFilePath(info.filePath()) + '/');
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aFirst = a == QLatin1String("OFD.xml");
        const bool bFirst = b == QLatin1String("OFD.xml");
        return aFirst != bFirst ? aFirst : a < b;
    });
    return names;
}

bool addContent(zip_t* archive, const QString& folder, const QStringList& names)
{
    for (const QString& name : names) {
        const QByteArray entryName = name.toUtf8();
        if (name.endsWith('/')) {
            if (zip_dir_add(archive, entryName.constData(), ZIP_FL_ENC_UTF_8) < 0)
                return false;
            continue;
        }
        const QByteArray path = QFile::encodeName(folder + '/' + name);
        zip_source_t* source = zip_source_file(archive, path.constData(), 0, 0);
        if (!source)
            return false;
        if (zip_file_add(archive, entryName.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
    }
    return true;
}

} // namespace

bool PackageWriter::write(const QString& path, const QString& folder, QString* message)
{
    int code = 0;
    ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        *message = QStringLiteral("cannot create the package (libzip error %1)").arg(code);
        return false;
    }
    if (!addContent(archive.get(), folder, packageContent(folder)) || zip_close(archive.get()) != 0) {
        *message = QString::fromUtf8(zip_strerror(archive.get()));
        return false;
    }
    archive.release();
    return true;
}
