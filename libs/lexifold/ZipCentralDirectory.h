#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The entry names of a zip file's central directory exactly as stored.
// libzip hands out names with embedded NUL bytes replaced, so names are
// checked against these raw bytes.
class ZipCentralDirectory
{
public:
    static constexpr qint64 kMaxSize = 64 * 1024 * 1024;

    // False with a message when the directory cannot be found or read.
    static bool readNames(const QString& path, QList<QByteArray>* names, QString* error);
};
