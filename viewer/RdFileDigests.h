#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <atomic>

// The digests of a document's package files during one check of its
// signatures: each file is fetched from the package, read and hashed once
// per digest method, however many references name it. Made for one check
// and dropped with it, so a file changed on disk meanwhile is read again by
// the next check. Used by one thread at a time.
class RdFileDigests
{
public:
    // The file's digest as Base64 text, as Stampel::DigestFile gives it
    // (its error text when the file cannot be read).
    QByteArray digest(const QString& path, int algorithm);

    // Files read and hashed by every cache of the process so far.
    static qint64 filesHashed();

private:
    QHash<QPair<QString, int>, QByteArray> m_digests;
    static std::atomic<qint64> s_hashed;
};
