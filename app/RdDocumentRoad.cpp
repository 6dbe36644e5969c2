#include "RdDocumentRoad.h"

#include "DocDataDelegate.h"
#include "RdCenterWidget.h"
#include "RdOfdRoad.h"
#include "RdPdfRoad.h"
#include "RdPrompt.h"
#include "RdSafeFile.h"
#include "ZipTool.h"

void RdDocumentRoad::showOpenFailed(QWidget* parent, const QString& path)
{
    RdPrompt::instance()->warning(
        parent, QStringLiteral("提示"),
        tr("The document %1 could not be opened. It may be missing, damaged or not an OFD or PDF document.").arg(path));
}

bool RdDocumentRoad::save(RdCenterWidget* tab)
{
    return tab->docType() == 1 ? RdOfdRoad::save(tab) : RdPdfRoad::save(tab);
}

bool RdDocumentRoad::saveAs(const RdCenterWidget* tab, const QString& target)
{
    const QString current = tab->docDelegate() ? tab->docDelegate()->currentPath() : tab->tempPath();
    return tab->docType() == 1 ? ZipTool::compressDir(target, current, true) : RdSafeFile::copyReplacing(current, target);
}
