#pragma once

#include "OnceMap.h"

#include <QByteArray>
#include <QPair>
#include <QString>

#include <atomic>

// The digests of a document's package files during one check of its
// signatures: each file is fetched from the package, read and hashed once
// per digest method, however many references name it. Made for one check
// and dropped with it, so a file changed on disk meanwhile is read again by
// the next check. Threads checking signatures together share it: one of
// them hashes a file, the others asking for it meanwhile wait for its digest.
class RdFileDigests
{
public:
    // The file's digest as Base64 text, as Stampel::DigestFile gives it
    // (its error text when the file cannot be read).
    QByteArray digest(const QString& path, int algorithm);

    // Files read and hashed by every cache of the process so far.
    static qint64 filesHashed();

private:
    TCommon::OnceMap<QPair<QString, int>, QByteArray> m_digests;
    static std::atomic<qint64> s_hashed;
};
