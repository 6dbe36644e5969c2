#pragma once

#include "CT_Annot.h"
#include "CT_PageArea.h"
#include "CT_PageBlock.h"
#include "PageContent.h"
#include "ST_Loc.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class Document;

// A page (or template page) of a document. Its content file is read when
// the page is first asked for it, from any thread. The area, resource
// files, template references and error are kept from the first read on.
// The layers and annotations live while a hold has them; asked for while
// nobody holds them, the page keeps them until releaseContent. Code that
// may run beside a release holds the content while it uses their pointers.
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
    // template layers in front. Valid while the content is held or kept.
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

    // The page's content, read again when it was given back; it stays while
    // the returned pointer lives, and the page does not keep it for that.
    std::shared_ptr<const PageContent> hold() const;
    // The page stops keeping its layers and annotations; a holder keeps
    // them until it lets go.
    void releaseContent() const;
    // True while the layers and annotations are in memory.
    bool hasContent() const;

private:
    // Reads the content once for the information kept from it.
    void informed() const;
    // The content in memory, else read anew; under the lock.
    std::shared_ptr<const PageContent> read() const;
    const PageContent& content() const;
    QList<const CT_PageBlock*> ownLayers() const;

    const Document* m_document;
    int m_id;
    ST_Loc m_baseLoc;
    QList<ST_Loc> m_annotationFiles;
    mutable std::mutex m_lock;
    // Set by the first read, then never changed.
    mutable bool m_informed = false;
    mutable std::optional<CT_PageArea> m_area;
    mutable QList<ST_Loc> m_resourceFiles;
    mutable QList<PageContent::TemplateRef> m_templates;
    mutable QString m_error;
    // The content the page keeps, and the one anybody holds.
    mutable std::shared_ptr<const PageContent> m_kept;
    mutable std::weak_ptr<const PageContent> m_held;
};
