#pragma once

#include "CT_Annot.h"
#include "CT_PageArea.h"
#include "CT_PageBlock.h"
#include "ST_Loc.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class Document;
struct PageContent;

// A page (or template page) of a document. Its content file is read when
// the page is first asked for its area or layers, once, from any thread.
class Page
{
public:
    Page(const Document* document, int id, const ST_Loc& baseLoc);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    int getID() const;
    ST_Loc getBaseLoc() const;
    // The page's own area, or null when it has none (the document's applies).
    const CT_PageArea* getArea() const;
    // Template layers behind the page first, then the page's layers, then
    // template layers in front.
    QList<const CT_PageBlock*> getLayers() const;
    // The page's own resource files (PageRes), in file order.
    QList<ST_Loc> getResourceFiles() const;
    // The annotation files the document's annotation list names for the
    // page, and the annotations read from them, in list order.
    QList<ST_Loc> getAnnotationFiles() const;
    QList<const CT_Annot*> getAnnotations() const;
    // Set while the document is parsed, before the page is first used; a
    // file the page has already is not added again.
    void addAnnotationFile(const ST_Loc& loc);
    // Why the content could not be read; empty when it was.
    QString getError() const;

private:
    const PageContent& content() const;
    QList<const CT_PageBlock*> ownLayers() const;

    const Document* m_document;
    int m_id;
    ST_Loc m_baseLoc;
    QList<ST_Loc> m_annotationFiles;
    mutable std::once_flag m_loaded;
    mutable std::unique_ptr<PageContent> m_content;
};
