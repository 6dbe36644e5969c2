/*
 * Wraps the first document of an OFD model and rebuilds page records on demand with one converter.
 * convert, which the pipeline also uses, holds a page's parsed content for the length of the
 * conversion and then releases it. A model with no document counts as zero pages and yields empty
 * records.
 */
#include "RdPageSource.h"

#include "Document.h"
#include "Page.h"

namespace {

const Document* firstDocument(const QSharedPointer<OFD>& ofd)
{
    // A null model or a model with no documents gives a null document.
    return ofd && !ofd->getDocuments().isEmpty() ? ofd->getDocuments().first() : nullptr;
}

} // namespace

RdPageSource::RdPageSource(const QSharedPointer<OFD>& ofd)
    : m_ofd(ofd)
    , m_document(firstDocument(ofd))
    , m_converter(firstDocument(ofd))
{
}

int RdPageSource::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

QList<OfdDrawData*> RdPageSource::records(int page) const
{
    return m_document ? convert(m_converter, m_document->page(page)) : QList<OfdDrawData*>();
}

QList<OfdDrawData*> RdPageSource::convert(const RdPageConverter& converter, const Page* page)
{
    if (!page)
        return {};
    // Held, the content outlives a release by another reader meanwhile.
    const std::shared_ptr<const PageContent> held = page->hold();
    QList<OfdDrawData*> records = converter.convertPage(page);
    // The held pointer keeps the content alive until the function returns, even after this
    // release.
    page->releaseContent();
    return records;
}
