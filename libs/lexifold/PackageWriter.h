#pragma once

#include <QString>

// Writes the files and empty folders below a folder as a package.
class PackageWriter
{
public:
    // Writes to path (an existing empty file); false with a message.
    static bool write(const QString& path, const QString& folder, QString* message);
};
