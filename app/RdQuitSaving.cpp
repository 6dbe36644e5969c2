/*
 * Walks the tabs in order and asks only about modified ones; the first cancel or failed save stops
 * the walk and leaves every tab's temporary files in place.
 */
#include "RdQuitSaving.h"

#include "RdCenterWidget.h"
#include "RdDocumentRoad.h"
#include "RdPrompt.h"

#include <QDir>

bool RdQuitSaving::settle(QWidget* parent, const QList<RdCenterWidget*>& tabs,
                          const std::function<void(RdCenterWidget*)>& show)
{
    for (RdCenterWidget* tab : tabs) {
        if (!tab->isModified())
            continue;
        show(tab);
        if (!settleTab(parent, tab))
            return false;
    }
    // Reached only when every modified tab was saved or discarded; temporary files of all tabs go,
    // unmodified ones included.
    for (RdCenterWidget* tab : tabs)
        tab->removeTempFiles();
    return true;
}

bool RdQuitSaving::settleTab(QWidget* parent, RdCenterWidget* tab)
{
    if (!tab->isModified())
        return true;
    const QMessageBox::StandardButton answer = RdPrompt::instance()->question(
        parent, QStringLiteral("提示"),
        QStringLiteral("是否需要保存文件“%1”?").arg(QDir::toNativeSeparators(tab->documentPath())),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    // Discard returns true without saving; Save returns whatever the save reports.
    return answer != QMessageBox::Save || RdDocumentRoad::saveOrWarn(parent, tab);
}
