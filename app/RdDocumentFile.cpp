#include "RdDocumentFile.h"

#include "RdSafeFile.h"
#include "ZipTool.h"

bool RdDocumentFile::write(int docType, const QString& source, const QString& target)
{
    return docType == 1 ? ZipTool::compressDir(target, source, true) : RdSafeFile::copyReplacing(source, target);
}
