#pragma once

#include "RdCenterWidget.h"
#include "RdPkiDelegate.h"

#include "CT_SealData.h"

#include <QList>
#include <QTest>

// Waits until the tab has checked its document's signatures; false when it
// has not within the minute.
inline bool waitForCheck(RdCenterWidget* tab)
{
    return QTest::qWaitFor([tab] { return !tab->isLoading(); }, 60000);
}

// Every seal record a tab lists, page by page, once its signatures are checked.
inline QList<CT_SealData*> allRecords(RdCenterWidget* tab)
{
    QList<CT_SealData*> records;
    if (!waitForCheck(tab))
        return records;
    for (int page = 0; page < tab->pageCount(); ++page) {
        if (RdPkiDelegate* delegate = tab->getPageDelegate(page))
            records += delegate->getSealDataList();
    }
    return records;
}
