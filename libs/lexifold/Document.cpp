/*
 * Keeps a document's page list as compact ID and BaseLoc entries, and makes each Page only when it
 * is first asked for. page() creates and caches pages by index under a mutex, so pages can be
 * asked for from several threads. getPageIndex builds its ID-to-index hash once, through
 * call_once, on the first look-up. resolvePageRef falls back from an ID to a 1-based page number.
 * addPage and addTemplate fill the lists during parsing, which must end before the first look-up.
 */
#include "Document.h"

#include <QDebug>

int Document::pageCount() const
{
    return static_cast<int>(m_entries.size());
}

Page* Document::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    const std::lock_guard<std::mutex> guard(m_pagesLock);
    // The cache grows to the entry count here rather than in addPage, so each entry has a slot.
    if (m_pages.size() != m_entries.size())
        m_pages.resize(m_entries.size());
    std::unique_ptr<Page>& made = m_pages[static_cast<size_t>(index)];
    if (!made) {
        const PageEntry& entry = m_entries[static_cast<size_t>(index)];
        // Resolves against the folder that was last given to addPage.
        const ST_Loc loc = ST_Loc::resolveIn(rootPath, m_pagesFolder, entry.baseLoc, parts.get());
        made = std::make_unique<Page>(this, entry.id, loc);
    }
    return made.get();
}

QList<Page*> Document::getPages() const
{
    QList<Page*> pages;
    pages.reserve(pageCount());
    for (int i = 0; i < pageCount(); ++i)
        pages.append(page(i));
    return pages;
}

int Document::getPageIndex(int pageId) const
{
    // Built once, so pages added after the first look-up are never indexed. When an ID is
    // repeated, its first index is kept.
    std::call_once(m_pageIndexOnce, [this] {
        m_pageIndexById.reserve(pageCount());
        for (int i = 0; i < pageCount(); ++i) {
            const int id = m_entries[static_cast<size_t>(i)].id;
            if (m_pageIndexById.contains(id))
                qWarning() << "Document::getPageIndex" << "page ID used twice:" << id;
            else
                m_pageIndexById.insert(id, i);
        }
    });
    return m_pageIndexById.value(pageId, -1);
}

int Document::resolvePageRef(int pageRef) const
{
    const int byId = getPageIndex(pageRef);
    if (byId >= 0)
        return byId;
    // For example, with 3 pages and no page of ID 2, pageRef 2 gives index 1.
    return pageRef >= 1 && pageRef <= pageCount() ? pageRef - 1 : -1;
}

const Page* Document::getTemplatePage(int id) const
{
    for (const Template& tpl : m_templates) {
        if (tpl.page->getID() == id)
            return tpl.page.get();
    }
    return nullptr;
}

QString Document::getTemplateZOrder(int id) const
{
    for (const Template& tpl : m_templates) {
        if (tpl.page->getID() == id && !tpl.zOrder.isEmpty())
            return tpl.zOrder;
    }
    return QStringLiteral("Background");
}

QList<const Page*> Document::getTemplatePages() const
{
    QList<const Page*> pages;
    for (const Template& tpl : m_templates)
        pages.append(tpl.page.get());
    return pages;
}

void Document::addPage(int id, const QString& baseLoc, const QString& folder)
{
    // Each call overwrites the folder, so every page resolves against the last one given.
    m_pagesFolder = folder;
    m_entries.push_back(PageEntry{id, baseLoc});
}

void Document::addTemplate(int id, const ST_Loc& loc, const QString& zOrder)
{
    m_templates.push_back(Template{std::make_unique<Page>(this, id, loc), zOrder});
}
