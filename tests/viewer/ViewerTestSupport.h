/*
 * Helpers for viewer tests that load an OFD package with RdParseOfd and keep everything it hands
 * out. loadPackage connects a local receiver to each loader signal and records each signal's name
 * in events, in arrival order. It fills a LoadResult that then owns the pages, their seal
 * delegates and the draw records, calling loader.taken on each page and seal list it keeps.
 * PackageFolder writes an OfdBuilder package into a temporary folder, and pageXml wraps layer
 * content in a page body.
 */
#pragma once

#include "OfdBuilder.h"
#include "PageInfo.h"
#include "RdParseOfd.h"
#include "RdPkiDelegate.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What one load delivered, in the order it arrived; frees the pages, their
// seal lists and the records it still holds. A page's checked seal list
// takes the place of the empty one the page came with.
struct LoadResult
{
    LoadResult() = default;
    // Copying is deleted because the destructor frees raw pointers, which two copies would each
    // free.
    LoadResult(const LoadResult&) = delete;
    LoadResult& operator=(const LoadResult&) = delete;
    ~LoadResult()
    {
        // Each page's delegate is deleted with it, whether it is the one the page came with or the
        // checked one swapped in later.
        for (PageInfo* page : pages) {
            delete page->pkiDelegate;
            delete page;
        }
        for (const QList<OfdDrawData*>& list : records)
            qDeleteAll(list);
    }

    // Takes the records of a page over (for a scene).
    QList<OfdDrawData*> takeRecords(int page)
    {
        // value gives an empty list for a missing page. The entry is cleared so that the
        // destructor does not delete records the caller now owns.
        const QList<OfdDrawData*> list = records.value(page);
        records[page].clear();
        return list;
    }

    QStringList events;
    QList<double> progress;
    QSharedPointer<OFD> ofd;
    // Kept as received; the destructor does not delete it.
    Signatures* signatures = nullptr;
    QString tempPath;
    QString failure;
    QList<PageInfo*> pages;
    QList<QList<OfdDrawData*>> records;
};

// Runs a loader on the package until its seals are checked or it failed.
// recordsWanted as RdParseOfd::setRecordsWanted; none: every page's records.
inline std::unique_ptr<LoadResult> loadPackage(const QString& package,
                                               std::function<bool(int page)> recordsWanted = {})
{
    auto result = std::make_unique<LoadResult>();
    LoadResult* r = result.get();
    bool done = false;
    RdParseOfd loader;
    if (recordsWanted)
        loader.setRecordsWanted(std::move(recordsWanted));
    // receiver is the context of every connection, so all the lambdas are disconnected when it is
    // destroyed at return, before done and loader go out of scope.
    QObject receiver;
    QObject::connect(&loader, &RdParseOfd::sigDocumentReady, &receiver, [r](QSharedPointer<OFD> ofd) {
        r->events << QStringLiteral("document");
        r->ofd = ofd;
    });
    QObject::connect(&loader, &RdParseOfd::sigSendSign, &receiver, [r](Signatures* sign, QString tempPath) {
        r->events << QStringLiteral("sign");
        r->signatures = sign;
        r->tempPath = tempPath;
    });
    QObject::connect(&loader, &RdParseOfd::sigProgress, &receiver, [r](double value) {
        r->events << QStringLiteral("progress");
        r->progress << value;
    });
    QObject::connect(&loader, &RdParseOfd::sigPageFinish, &receiver,
                     [r, &done, &loader](PageInfo* page, QList<OfdDrawData*> list) {
                         loader.taken(page);
                         r->events << QStringLiteral("page %1").arg(page->pageIndex);
                         r->pages << page;
                         r->records << list;
                     });
    QObject::connect(&loader, &RdParseOfd::sigPageSeals, &receiver,
                     [r, &loader](int pageIndex, RdPkiDelegate* seals) {
                         loader.taken(seals);
                         r->events << QStringLiteral("seals %1").arg(pageIndex);
                         // Pages are indexed by pageIndex, so a page's seals must arrive after its
                         // sigPageFinish, and pages must arrive in index order.
                         delete r->pages.at(pageIndex)->pkiDelegate;
                         r->pages.at(pageIndex)->pkiDelegate = seals;
                     });
    QObject::connect(&loader, &RdParseOfd::sigSealsChecked, &receiver, [r, &done] {
        r->events << QStringLiteral("checked");
        done = true;
    });
    QObject::connect(&loader, &RdParseOfd::sigLoadFailed, &receiver, [r, &done](QString reason) {
        r->events << QStringLiteral("failed");
        r->failure = reason;
        done = true;
    });
    loader.startParse(package);
    // Waits up to 120 seconds. On timeout it only warns and returns what has arrived so far, so
    // callers should check events or failure.
    if (!QTest::qWaitFor([&done] { return done; }, 120000))
        qWarning() << "loadPackage" << "the load did not end";
    return result;
}

// A package written into a scratch folder of the test.
class PackageFolder
{
public:
    QString write(const OfdBuilder& builder, const QString& name = QStringLiteral("doc.ofd")) const
    {
        const QString path = m_dir.filePath(name);
        QString error;
        // A failed write is only warned about; the path is returned either way.
        if (!builder.write(path, &error))
            qWarning() << "PackageFolder::write" << error;
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    // The folder and every package written into it are removed when the PackageFolder is
    // destroyed.
    QTemporaryDir m_dir;
};

inline QByteArray pageXml(const QByteArray& layers, const QByteArray& head = QByteArray())
{
    // head goes before Content in the Page element, and all the given content shares one layer
    // with ID 900.
    return OfdBuilder::xml("Page", head + "<ofd:Content><ofd:Layer ID=\"900\">" + layers + "</ofd:Layer></ofd:Content>");
}
