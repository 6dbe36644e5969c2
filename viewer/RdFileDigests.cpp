#include "RdFileDigests.h"

#include "Stampel.h"
#include "ZipTool.h"

std::atomic<qint64> RdFileDigests::s_hashed{0};

QByteArray RdFileDigests::digest(const QString& path, int algorithm)
{
    const QPair<QString, int> key(path, algorithm);
    const auto found = m_digests.constFind(key);
    if (found != m_digests.constEnd())
        return found.value();
    // A package still being unpacked writes the file first.
    ZipTool::fetchFile(path);
    const QByteArray digest = Stampel().DigestFile(path, algorithm);
    ++s_hashed;
    m_digests.insert(key, digest);
    return digest;
}

qint64 RdFileDigests::filesHashed()
{
    return s_hashed;
}
