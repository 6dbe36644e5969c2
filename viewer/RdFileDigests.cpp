#include "RdFileDigests.h"

#include "Stampel.h"
#include "ZipTool.h"

std::atomic<qint64> RdFileDigests::s_hashed{0};

QByteArray RdFileDigests::digest(const QString& path, int algorithm)
{
    return m_digests.value(qMakePair(path, algorithm), [&] {
        // A package still being unpacked writes the file first.
        ZipTool::fetchFile(path);
        ++s_hashed;
        return Stampel().DigestFile(path, algorithm);
    });
}

qint64 RdFileDigests::filesHashed()
{
    return s_hashed;
}
