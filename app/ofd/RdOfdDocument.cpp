#include "RdOfdDocument.h"

#include "DocDataDelegate.h"
#include "OfdDrawData.h"
#include "PageInfo.h"
#include "RdDocumentRoad.h"
#include "RdPkiDelegate.h"
#include "Signatures.h"
#include "ZipTool.h"

#include <QDebug>

RdOfdDocument::RdOfdDocument(RdParseOfd* loader, QObject* keeper, QObject* parent)
    : RdTabDocument(parent)
    , m_loader(loader)
    , m_keeper(keeper)
{
    // What the loader sent before the close is still delivered; it is left
    // to the loader, which frees what was not taken.
    connect(loader, &RdParseOfd::sigDocumentReady, this, [this](QSharedPointer<OFD> model) {
        if (!m_loader)
            return;
        m_model = model;
        emit sigModelReady(model);
    });
    connect(loader, &RdParseOfd::sigSendSign, this, &RdOfdDocument::onSignatures);
    connect(loader, &RdParseOfd::sigPageFinish, this, &RdOfdDocument::onPage, Qt::QueuedConnection);
    connect(loader, &RdParseOfd::sigProgress, this, [this](double percent) {
        if (m_loader)
            emit sigProgress(percent);
    });
    connect(loader, &RdParseOfd::sigPageSeals, this, &RdOfdDocument::onPageSeals);
    connect(loader, &RdParseOfd::sigSealsChecked, this, &RdOfdDocument::onLoaded);
    connect(loader, &RdParseOfd::sigLoadFailed, this, &RdOfdDocument::onLoadFailed);
}

RdOfdDocument::~RdOfdDocument()
{
    close();
}

void RdOfdDocument::start(const QString& documentPath, std::function<bool(int)> wanted)
{
    m_documentPath = documentPath;
    // Pages the tab would give back at once are not converted for it.
    m_loader->setRecordsWanted(std::move(wanted));
    m_loader->startParse(documentPath);
}

void RdOfdDocument::waitForDocument()
{
    if (m_folder.isEmpty())
        return;
    const ZipTool::Result unpacked = ZipTool::waitUnpacked(m_folder);
    if (!unpacked.ok())
        qWarning() << "RdOfdDocument::waitForDocument" << unpacked.message;
}

void RdOfdDocument::onSignatures(Signatures* signatures, const QString& folder)
{
    if (!m_loader)
        return;
    m_folder = folder;
    auto* delegate = new DocDataDelegate;
    delegate->addSignatures(signatures);
    delegate->setTempPath(folder);
    emit sigDelegateReady(delegate);
    emit sigUncheckedSignatures(signatures ? signatures->omitted : 0);
}

void RdOfdDocument::onPage(PageInfo* page, const QList<OfdDrawData*>& records)
{
    if (!m_loader)
        return;
    m_loader->taken(page);
    m_folder = page->tempPath;
    emit sigPageReady(page->pageIndex, page->tempPath, page->size, records);
    emit sigRecordsReady(page->pageIndex, page->pkiDelegate);
    if (page->pageIndex == 0)
        emit sigPagesCounted(page->pageCount);
    delete page;
}

void RdOfdDocument::onPageSeals(int page, RdPkiDelegate* seals)
{
    if (!m_loader)
        return;
    m_loader->taken(seals);
    emit sigRecordsReady(page, seals);
}

void RdOfdDocument::onLoaded()
{
    if (!m_loader)
        return;
    endLoader();
    emit sigLoadingDone();
}

void RdOfdDocument::onLoadFailed(const QString& reason, RdParseOfd::LoadFailure failure)
{
    if (!m_loader)
        return;
    qWarning() << "RdOfdDocument::onLoadFailed" << m_documentPath << reason;
    endLoader();
    emit sigOpenFailed(failure == RdParseOfd::LoadFailure::TooManyPages ? RdDocumentRoad::tooManyPages(m_documentPath)
                                                                        : QString());
}

void RdOfdDocument::endLoader()
{
    delete m_loader;
}

// The model and the unpacked folder stay: the tab's seal records point into
// the one, and the tab decides about the other. The loader lives on its own
// thread, so it is deleted from this one.
void RdOfdDocument::close()
{
    if (!m_loader)
        return;
    disconnect(m_loader, nullptr, this, nullptr);
    // Its document goes with the tab: no more pages, no more unpacking.
    m_loader->stop();
    if (!m_keeper) {
        endLoader();
        return;
    }
    const QPointer<RdParseOfd> loader = m_loader;
    const auto end = [loader] { delete loader; };
    connect(m_loader, &RdParseOfd::sigSealsChecked, m_keeper, end);
    connect(m_loader, &RdParseOfd::sigLoadFailed, m_keeper, end);
    connect(m_keeper, &QObject::destroyed, m_loader, end, Qt::DirectConnection);
    m_loader = nullptr;
}
