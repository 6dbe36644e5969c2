#pragma once

#include "CT_PageArea.h"
#include "ID_Table.h"
#include "PackageEntries.h"
#include "Page.h"
#include "ST_Loc.h"
#include "Signatures.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// One document of a package: common data, pages, resources, signatures.
class Document
{
public:
    // The default page area (CommonData/PageArea).
    const CT_PageArea& getPageArea() const { return pageArea; }
    int getMaxUnitID() const { return maxUnitID; }
    // The number of pages the page list names.
    int pageCount() const;
    // The page at index (0 <= index < pageCount()), made when first asked
    // for, from any thread; null outside the list.
    Page* page(int index) const;
    // Every page, each made now: for walks over the whole document.
    QList<Page*> getPages() const;
    ID_Table* getIdTable() const { return idTable.get(); }
    // The document's signatures, or null when it has none.
    Signatures* getSignatures() const { return signatures.get(); }

    // The index in the page list of the page with that ID, or -1.
    int getPageIndex(int pageId) const;
    // A page reference names a page by ID; failing that, by its 1-based
    // number. -1 when it names no page.
    int resolvePageRef(int pageRef) const;
    // The template page with that ID, or null.
    const Page* getTemplatePage(int id) const;
    // The ZOrder the document gives the template; "Background" by default.
    QString getTemplateZOrder(int id) const;
    // The document's template pages, in file order.
    QList<const Page*> getTemplatePages() const;
    // The unpacked package folder the document's locations resolve in.
    QString getRootPath() const { return rootPath; }
    // The package's entries, for parts named in another letter case; null
    // when the package's entry list is not known.
    const PackageEntries* getParts() const { return parts.get(); }

    // A page list entry as written: its ID and BaseLoc, resolved from
    // folder (that of Document.xml) when the page is first asked for. The
    // list is complete before the first look-up by ID.
    void addPage(int id, const QString& baseLoc, const QString& folder);
    void addTemplate(int id, const ST_Loc& loc, const QString& zOrder);

    QString rootPath;
    ST_Loc location;
    std::shared_ptr<const PackageEntries> parts;
    // The annotation list the document names (its Annotations element).
    ST_Loc annotations;
    // The PublicRes and DocumentRes files, in file order.
    QList<ST_Loc> resourceFiles;
    CT_PageArea pageArea;
    int maxUnitID = 0;
    std::unique_ptr<ID_Table> idTable = std::make_unique<ID_Table>();
    std::unique_ptr<Signatures> signatures;

private:
    // One page of the list, as compact as Document.xml gives it.
    struct PageEntry
    {
        int id;
        QString baseLoc;
    };

    struct Template
    {
        std::unique_ptr<Page> page;
        QString zOrder;
    };

    std::vector<PageEntry> m_entries;
    QString m_pagesFolder;
    // Page IDs to indexes, made on the first look-up (from any thread), so
    // a long page list is read without a hash entry per page.
    mutable std::once_flag m_pageIndexOnce;
    mutable QHash<int, int> m_pageIndexById;
    // The pages made so far, by index; under m_pagesLock.
    mutable std::mutex m_pagesLock;
    mutable std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<Template> m_templates;
};
