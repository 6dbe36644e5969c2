/*
 * Builds each OFD tab's document object around a fresh loader, wires its signals into the tab and
 * starts the load; seal checks use the signatures held by the tab's delegate.
 */
#include "RdOfdRoad.h"

#include "DocDataDelegate.h"
#include "RdCenterWidget.h"
#include "RdDocumentRoad.h"
#include "RdOfdDocument.h"
#include "RdParseOfd.h"

RdOfdRoad::RdOfdRoad(QObject* parent)
    : QObject(parent)
{
}

RdOfdRoad::~RdOfdRoad() = default;

void RdOfdRoad::fillTab(RdCenterWidget* tab, const QString& filePath)
{
    // The road is passed as keeper, so a loader still running when its tab closes is deleted once
    // it ends, or at the latest when the road goes.
    auto* document = new RdOfdDocument(new RdParseOfd, this);
    connect(document, &RdOfdDocument::sigModelReady, tab, &RdCenterWidget::setDocument);
    connect(document, &RdOfdDocument::sigDelegateReady, tab, &RdCenterWidget::connectDelegate);
    connect(document, &RdOfdDocument::sigProgress, tab, &RdCenterWidget::setLoadProgress);
    connect(document, &RdOfdDocument::sigPageReady, tab,
            [tab](int, const QString& folder, const QSizeF& size, const QList<OfdDrawData*>& records) {
                tab->setTempPath(folder);
                tab->addOfdPage(&size, records);
            });
    RdDocumentRoad::connectDocument(document, tab);
    connect(document, &RdTabDocument::sigPagesCounted, tab, &RdCenterWidget::showView);
    tab->setTabDocument(document);
    // Every connection is made before start, so nothing the loader sends is missed; the tab's
    // predicate decides which pages keep their drawing records.
    tab->setLoading(true);
    document->start(filePath, tab->recordsKept());
}

bool RdOfdRoad::verifySeal(const RdCenterWidget* tab, CT_SealData* record)
{
    const DocDataDelegate* delegate = tab ? tab->docDelegate() : nullptr;
    // Without a tab or a delegate the record is checked against null signatures.
    return RdParseOfd::VerifySeal(record, delegate ? delegate->getSignatures() : nullptr);
}
