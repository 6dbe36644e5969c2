#pragma once

#include "RdCenterWidget.h"
#include "RdPkiDelegate.h"

#include "CT_SealData.h"

#include <QList>

// Every seal record a tab lists, page by page.
inline QList<CT_SealData*> allRecords(RdCenterWidget* tab)
{
    QList<CT_SealData*> records;
    for (int page = 0; page < tab->pageCount(); ++page) {
        if (RdPkiDelegate* delegate = tab->getPageDelegate(page))
            records += delegate->getSealDataList();
    }
    return records;
}
