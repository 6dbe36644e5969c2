#pragma once

// A scratch folder for targets whose code under test reads files: one per
// process below TMPDIR, emptied after every input.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

class FuzzScratch
{
public:
    // The input written to a file of that name inside the folder.
    QString write(const QString& name, const uint8_t* data, size_t size)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
        return path;
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Removes everything inside the folder.
    void clear()
    {
        QDir folder(m_folder.path());
        for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            QFileInfo info(folder.filePath(entry));
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                folder.remove(entry);
        }
    }

private:
    QTemporaryDir m_folder;
};
