#include "RdOfdRoad.h"

#include "DocDataDelegate.h"
#include "OfdDrawData.h"
#include "PageInfo.h"
#include "RdCenterWidget.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "Signatures.h"
#include "ZipTool.h"

RdOfdRoad::RdOfdRoad(QObject* parent)
    : QObject(parent)
{
}

RdOfdRoad::~RdOfdRoad()
{
    qDeleteAll(m_loaders.keys());
}

void RdOfdRoad::start(RdParseOfd* loader, RdCenterWidget* tab, const QString& filePath)
{
    m_loaders.insert(loader, tab);
    tab->setLoading(true);
    // Pages the tab would give back at once are not converted for it.
    loader->setRecordsWanted(tab->recordsKept());
    loader->startParse(filePath);
}

RdCenterWidget* RdOfdRoad::tabOf(RdParseOfd* loader) const
{
    return m_loaders.value(loader, nullptr);
}

void RdOfdRoad::forgetTab(RdCenterWidget* tab)
{
    for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it) {
        if (it.value() != tab)
            continue;
        it.value() = nullptr;
        // Its document goes with the tab: no more pages, no more unpacking.
        it.key()->stop();
    }
}

RdCenterWidget* RdOfdRoad::endLoader(RdParseOfd* loader)
{
    if (!m_loaders.contains(loader))
        return nullptr;
    RdCenterWidget* tab = m_loaders.take(loader);
    delete loader;
    return tab;
}

void RdOfdRoad::onDocumentReady(QSharedPointer<OFD> ofd)
{
    if (RdCenterWidget* tab = tabOf(qobject_cast<RdParseOfd*>(sender())))
        tab->setDocument(ofd);
}

void RdOfdRoad::onSendSign(Signatures* signatures, QString tempPath)
{
    RdCenterWidget* tab = tabOf(qobject_cast<RdParseOfd*>(sender()));
    if (!tab)
        return;
    auto* delegate = new DocDataDelegate;
    delegate->addSignatures(signatures);
    delegate->setTempPath(tempPath);
    tab->connectDelegate(delegate);
    tab->setUncheckedSignatures(signatures ? signatures->omitted : 0);
}

RdCenterWidget* RdOfdRoad::addPage(RdParseOfd* loader, PageInfo* page, const QList<OfdDrawData*>& dataList)
{
    if (loader)
        loader->taken(page);
    RdCenterWidget* tab = tabOf(loader);
    if (tab) {
        tab->setTempPath(page->tempPath);
        tab->setPageCount(page->pageCount);
        tab->addOfdPage(&page->size, dataList);
        tab->loadPageSignatures(page->pkiDelegate);
        if (page->pageIndex == 0)
            tab->showView();
    } else {
        // The tab was closed while loading: the page goes nowhere.
        delete page->pkiDelegate;
        qDeleteAll(dataList);
    }
    delete page;
    return tab;
}

void RdOfdRoad::onPageSeals(int pageIndex, RdPkiDelegate* seals)
{
    auto* loader = qobject_cast<RdParseOfd*>(sender());
    if (loader)
        loader->taken(seals);
    if (RdCenterWidget* tab = tabOf(loader))
        tab->setPageSeals(pageIndex, seals);
    else
        delete seals;
}

void RdOfdRoad::onSealsChecked()
{
    if (RdCenterWidget* tab = endLoader(qobject_cast<RdParseOfd*>(sender())))
        tab->setLoading(false);
}

bool RdOfdRoad::verifySeal(const RdCenterWidget* tab, CT_SealData* record)
{
    const DocDataDelegate* delegate = tab ? tab->docDelegate() : nullptr;
    return RdParseOfd::VerifySeal(record, delegate ? delegate->getSignatures() : nullptr);
}

bool RdOfdRoad::save(RdCenterWidget* tab)
{
    return tab->isModified() && ZipTool::compressDir(tab->documentPath(), tab->tempPath(), true);
}
