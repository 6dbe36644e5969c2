#include "Document.h"

#include <QDebug>

QList<Page*> Document::getPages() const
{
    QList<Page*> pages;
    pages.reserve(static_cast<int>(m_pages.size()));
    for (const auto& page : m_pages)
        pages.append(page.get());
    return pages;
}

int Document::getPageIndex(int pageId) const
{
    return m_pageIndexById.value(pageId, -1);
}

int Document::resolvePageRef(int pageRef) const
{
    const int byId = getPageIndex(pageRef);
    if (byId >= 0)
        return byId;
    return pageRef >= 1 && pageRef <= static_cast<int>(m_pages.size()) ? pageRef - 1 : -1;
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

void Document::addPage(int id, const ST_Loc& loc)
{
    if (m_pageIndexById.contains(id))
        qWarning() << "Document::addPage" << "page ID used twice:" << id;
    else
        m_pageIndexById.insert(id, static_cast<int>(m_pages.size()));
    m_pages.push_back(std::make_unique<Page>(this, id, loc));
}

void Document::addTemplate(int id, const ST_Loc& loc, const QString& zOrder)
{
    m_templates.push_back(Template{std::make_unique<Page>(this, id, loc), zOrder});
}
