#include "RdFileDigests.h"

#include "Stampel.h"
#include "ZipTool.h"

std::atomic<qint64> RdFileDigests::s_hashed{0};

QByteArray RdFileDigests::digest(const QString& path, int algorithm)
{
    const QPair<QString, int> key(path, algorithm);
    std::shared_future<QByteArray> digest;
    {
        const std::shared_lock<std::shared_mutex> reading(m_lock);
        digest = m_digests.value(key);
    }
    std::promise<QByteArray> hashing;
    if (!digest.valid()) {
        const std::lock_guard<std::shared_mutex> writing(m_lock);
        const auto found = m_digests.constFind(key);
        if (found != m_digests.constEnd())
            digest = found.value();
        else
            m_digests.insert(key, hashing.get_future().share());
    }
    // Hashed by the thread that asked first; the others wait for it.
    if (digest.valid())
        return digest.get();
    // A package still being unpacked writes the file first.
    ZipTool::fetchFile(path);
    const QByteArray value = Stampel().DigestFile(path, algorithm);
    ++s_hashed;
    hashing.set_value(value);
    return value;
}

qint64 RdFileDigests::filesHashed()
{
    return s_hashed;
}
