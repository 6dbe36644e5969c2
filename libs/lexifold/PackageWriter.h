#pragma once

#include <QString>

// Writes the files and empty folders below a folder as a package.
class PackageWriter
{
public:
    // Writes the package into the open file fd from its start, through a
    // libzip source of our own, so libzip makes no file of its own; false
    // with a message. A folder with nothing in it is no package.
    static bool write(int fd, const QString& folder, QString* message);
};
