#include "RdDocumentFile.h"

#include "RdSafeFile.h"
#include "ZipTool.h"

#include <QSaveFile>

#include <cerrno>

namespace {

// Why target cannot be created or replaced, as the system says; empty when
// it can.
QString unwritableReason(const QString& target)
{
    QSaveFile probe(target);
    if (!probe.open(QIODevice::WriteOnly))
        return probe.errorString();
    probe.cancelWriting();
    return QString();
}

} // namespace

bool RdDocumentFile::write(int docType, const QString& source, const QString& target, QString* reason)
{
    const bool written =
        docType == 1 ? ZipTool::compressDir(target, source, true) : RdSafeFile::copyReplacing(source, target);
    const int error = errno;
    if (written || !reason)
        return written;
    // A target that cannot be written names its own reason; a write that
    // failed on the way (a full disk) the error it ended with.
    *reason = unwritableReason(target);
    if (reason->isEmpty())
        *reason = qt_error_string(error);
    return false;
}
