#pragma once

#include "CT_SealData.h"
#include "OnceMap.h"
#include "RdFileDigests.h"
#include "Signatures.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Document;
class RdPkiDelegate;

// Builds the seal and signature records of each page of a document. Every
// stamp annotation gives a record on its own page showing the slice of the
// seal picture its Clip selects, decoded in memory; a signature without
// annotation shows on the first page without picture. checkAll checks every
// signature once, several at a time; the checked records of a page are then
// handed over by takeRecords, in the order a one-at-a-time check, page by
// page, would give them. The check lists the drawn files once, reads and
// hashes each package file once per digest method for all the signatures,
// and decodes each seal picture once. An entry naming a Signature.xml that
// an earlier entry names gives no record.
class RdSealCollector
{
public:
    // A check in progress asks stop, from any of its threads, before each
    // signature it checks.
    RdSealCollector(const Document* document, const Signatures* signatures,
                    std::function<bool()> stop = std::function<bool()>());
    ~RdSealCollector();
    RdSealCollector(const RdSealCollector&) = delete;
    RdSealCollector& operator=(const RdSealCollector&) = delete;

    // Checks every signature on at most threads threads (the core count
    // when 0); false when stop asked to end first.
    bool checkAll(int threads = 0);
    // True when the page has checked records still to hand over.
    bool hasRecords(int pageIndex) const;
    // Hands the page's checked records with their pictures, in collection
    // order, to the delegate.
    void takeRecords(int pageIndex, RdPkiDelegate* delegate);

    // A PageRef names a page by ID; failing that, by its 1-based number.
    // -1 when it names no page.
    static int resolvePageRef(const Document* document, int pageRef);
    // The part of the seal picture (covering boundary, millimetres) that
    // clip (relative to the boundary; null for all of it) selects, at its
    // size on the page. Null when the picture is null or nothing is visible.
    static QImage sealSlice(const QImage& picture, const QRectF& boundary, const QRectF& clip);

private:
    struct Pending
    {
        int entryIndex = 0;
        CT_SealData* record = nullptr;
        QImage picture;
    };

    // A checked record placed on its page with its slice of the seal
    // picture; page -1 when its PageRef names no page.
    struct Placed
    {
        int page = 0;
        CT_SealData record;
        QImage slice;
    };

    // The files a document draws, listed at the first check that needs them.
    const QStringList& drawnFiles(const Document* document);
    // Hashes every file the signatures compare before they are checked, each
    // file on one thread: the signatures mostly name the same files in the
    // same order, so checking them at once would have them wait in turn for
    // one file after another.
    void hashComparedFiles(const QList<int>& order, const QStringList* ownerDrawn, int threads);
    // Checks one signature and places its records, one per stamp; called by
    // several threads at once.
    std::vector<Placed> checkEntry(int entryIndex, const QStringList* ownerDrawn, const QStringList& documentDrawn);
    // A seal picture's image, decoded once per content for all the signatures.
    QImage sealPicture(const QByteArray& bytes);
    Placed place(const CT_SealData& verified, const QImage& picture, const CT_SignedInfo::StampAnnot* annot) const;

    const Document* m_document;
    const Signatures* m_signatures;
    const std::function<bool()> m_stop;
    QList<Signatures::Entry> m_entries;
    // Entries with something to show on a page, by page index.
    QHash<int, QList<int>> m_entriesByPage;
    QHash<int, QList<Pending>> m_pending;
    QHash<const Document*, QStringList> m_drawn;
    // Each package file hashed once per method for all the signatures.
    RdFileDigests m_digests;
    // Decoded seal pictures by the SHA-256 of their bytes.
    TCommon::OnceMap<QByteArray, QImage> m_pictures;
};
