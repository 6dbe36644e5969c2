/*
 * Turns a document's signature entries into per-page seal records. The constructor files entry
 * indexes under the pages their stamps name. checkAll hashes every compared file once and then
 * checks the entries in parallel. takeRecords hands a page's records to an RdPkiDelegate. The
 * pending records, the shared digest cache, the drawn-file lists and the decoded pictures all live
 * here, so records not taken are deleted with the collector.
 */
#include "RdSealCollector.h"

#include "RdParseOfd.h"
#include "RdPkiDelegate.h"
#include "RdSealPicture.h"
#include "UnitTool.h"

#include "Document.h"
#include "ParallelEach.h"
#include "Stampel.h"
#include "ZipTool.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QImage>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// A seal picture of type "ofd" is drawn at this multiple of its page size,
// so its slices stay sharp when scaled to their boundaries.
const int kOfdPictureScale = 3;
// The fewest files one hashing thread is given.
const int kFilesPerThread = 32;

// The visible part of a stamp annotation, relative to its boundary.
QRectF visibleBox(const QRectF& boundary, const QRectF& clip)
{
    // A null clip shows the whole boundary; otherwise the clip is cut to it. A 40×30 boundary with
    // clip (30,20,20,20) gives (30,20,10,10).
    const QRectF whole(QPointF(0, 0), boundary.size());
    return clip.isNull() ? whole : clip.intersected(whole);
}

} // namespace

RdSealCollector::RdSealCollector(const Document* document, const Signatures* signatures, std::function<bool()> stop)
    : m_document(document)
    , m_signatures(signatures)
    , m_stop(std::move(stop))
    , m_entries(signatures ? signatures->getEntries() : QList<Signatures::Entry>())
{
    QSet<QString> files;
    for (int e = 0; e < m_entries.size(); ++e) {
        // Only an entry's first signature counts; an entry without one is filed nowhere.
        const Signature* signature = m_entries.at(e).signatures.value(0);
        if (!signature) {
            qWarning() << "RdSealCollector::RdSealCollector" << "unreadable signature" << m_entries.at(e).id;
            continue;
        }
        // One Signature.xml gives one record: the first entry naming it.
        const QString file = m_entries.at(e).baseLoc.getPath();
        if (files.contains(file)) {
            qWarning() << "RdSealCollector::RdSealCollector" << "entry" << m_entries.at(e).id
                       << "names a Signature.xml listed before";
            continue;
        }
        files.insert(file);
        const QList<CT_SignedInfo::StampAnnot> annots = signature->getSignedInfo()->getStampAnnots();
        // A signature with no stamp is filed under page 0 so it is still checked.
        if (annots.isEmpty())
            m_entriesByPage[0].append(e);
        for (const CT_SignedInfo::StampAnnot& annot : annots) {
            const int page = resolvePageRef(document, annot.pageRef);
            // Unresolved pages are dropped, and several stamps on one page file the entry there
            // once.
            if (page >= 0 && !m_entriesByPage.value(page).contains(e))
                m_entriesByPage[page].append(e);
        }
    }
}

RdSealCollector::~RdSealCollector()
{
    for (const QList<Pending>& records : qAsConst(m_pending)) {
        for (const Pending& pending : records)
            delete pending.record;
    }
}

int RdSealCollector::resolvePageRef(const Document* document, int pageRef)
{
    return document->resolvePageRef(pageRef);
}

bool RdSealCollector::checkAll(int threads)
{
    QList<int> pages = m_entriesByPage.keys();
    std::sort(pages.begin(), pages.end());
    QList<int> order;
    QSet<int> ordered;
    // Each entry is listed once, under the lowest page it stands on, with pages ascending.
    for (int page : qAsConst(pages)) {
        for (int e : m_entriesByPage.value(page)) {
            if (!ordered.contains(e)) {
                ordered.insert(e);
                order.append(e);
            }
        }
    }
    if (order.isEmpty())
        return true;
    // Listed before the threads start, which then only read them.
    const QStringList* ownerDrawn = m_signatures && m_signatures->owner ? &drawnFiles(m_signatures->owner) : nullptr;
    const QStringList& documentDrawn = drawnFiles(m_document);
    // Compared files are digested up front, so the parallel checks share ready digests in
    // m_digests.
    hashComparedFiles(order, ownerDrawn, threads);
    // One slot per entry; each check writes only its own slot.
    std::vector<std::vector<Placed>> checked(static_cast<size_t>(order.size()));
    const auto check = [&](int i) { checked[size_t(i)] = checkEntry(order.at(i), ownerDrawn, documentDrawn); };
    if (!TCommon::parallelEach(order.size(), check, m_stop, threads))
        return false;
    for (int i = 0; i < order.size(); ++i) {
        for (const Placed& placed : checked[size_t(i)])
            m_pending[placed.page].append(Pending{order.at(i), new CT_SealData(placed.record), placed.slice});
    }
    return true;
}

void RdSealCollector::hashComparedFiles(const QList<int>& order, const QStringList* ownerDrawn, int threads)
{
    QList<QPair<QString, int>> files;
    QSet<QPair<QString, int>> listed;
    for (int e : order) {
        const CT_SignedInfo* info = m_entries.at(e).signatures.value(0)->getSignedInfo();
        for (const QPair<QString, int>& file : RdParseOfd::ComparedFiles(info, m_signatures, ownerDrawn)) {
            if (!listed.contains(file)) {
                listed.insert(file);
                files.append(file);
            }
        }
    }
    // A file is hashed in microseconds: a thread is started for every
    // kFilesPerThread files only.
    const int wanted = threads > 0 ? threads : QThread::idealThreadCount();
    // For example, 100 files with 8 threads wanted run on min(8, 100/32) = 3 threads, and fewer
    // than 64 files run on one.
    TCommon::parallelEach(
        files.size(), [&](int i) { m_digests.digest(files.at(i).first, files.at(i).second); }, m_stop,
        std::max(1, std::min(wanted, files.size() / kFilesPerThread)));
}

bool RdSealCollector::hasRecords(int pageIndex) const
{
    return m_pending.contains(pageIndex);
}

void RdSealCollector::takeRecords(int pageIndex, RdPkiDelegate* delegate)
{
    QList<Pending> records = m_pending.take(pageIndex);
    // Records are listed by entry index, not by check order; stability keeps one entry's stamps in
    // annotation order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Pending& a, const Pending& b) { return a.entryIndex < b.entryIndex; });
    for (const Pending& pending : records)
        delegate->addSealData(pending.record, pending.picture);
}

const QStringList& RdSealCollector::drawnFiles(const Document* document)
{
    // DrawnFiles reads every page, so each document's list is built once.
    auto found = m_drawn.find(document);
    if (found == m_drawn.end())
        found = m_drawn.insert(document, RdParseOfd::DrawnFiles(document));
    return found.value();
}

std::vector<RdSealCollector::Placed> RdSealCollector::checkEntry(int entryIndex, const QStringList* ownerDrawn,
                                                                 const QStringList& documentDrawn)
{
    const Signatures::Entry& entry = m_entries.at(entryIndex);
    const Signature* signature = entry.signatures.value(0);
    CT_SealData verified;
    QImage picture;
    // For a seal, the signed-value file is fetched from the package before Stampel reads the seal
    // and its picture bytes; a "Sign" entry has no picture.
    if (entry.type != QLatin1String("Sign")) {
        const QString signedValue = signature->getSignedValue().getPath();
        ZipTool::fetchFile(signedValue);
        QByteArray bytes;
        Stampel().GetSignDataWithPicture(signedValue, &verified, &bytes);
        picture = sealPicture(bytes);
    }
    verified.setSignedInfo(signature->getSignedInfo());
    // Format 2 makes RdPkiDelegate read the certificate as OFD text.
    verified.docFormat = 2;
    RdParseOfd::VerifySeal(&verified, m_signatures, ownerDrawn, &m_digests);
    verified.unprotectedFiles = RdParseOfd::UnprotectedFiles(signature->getSignedInfo(), m_document, documentDrawn);
    std::vector<Placed> placed;
    const QList<CT_SignedInfo::StampAnnot> annots = signature->getSignedInfo()->getStampAnnots();
    // An unstamped signature gives one record on page 0; stamps on pages that do not resolve are
    // dropped.
    if (annots.isEmpty())
        placed.push_back(place(verified, picture, nullptr));
    for (const CT_SignedInfo::StampAnnot& annot : annots) {
        const Placed record = place(verified, picture, &annot);
        if (record.page >= 0)
            placed.push_back(record);
    }
    return placed;
}

QImage RdSealCollector::sealPicture(const QByteArray& bytes)
{
    // Keyed by the SHA-256 of the bytes, so the same picture is decoded once.
    return m_pictures.value(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256),
                            [&] { return RdSealPicture::fromBytes(bytes, kOfdPictureScale); });
}

RdSealCollector::Placed RdSealCollector::place(const CT_SealData& verified, const QImage& picture,
                                               const CT_SignedInfo::StampAnnot* annot) const
{
    // A negative page marks a PageRef naming no page, and checkEntry drops that record.
    Placed placed{annot ? resolvePageRef(m_document, annot->pageRef) : 0, verified, QImage()};
    if (placed.page < 0) {
        qWarning() << "RdSealCollector::place" << "PageRef" << annot->pageRef << "names no page";
        return placed;
    }
    CT_SealData& record = placed.record;
    record.pageIndex = placed.page;
    // The picture travels as placed.slice; its size is set only for a stamp.
    record.picPath.clear();
    record.sealPicWidth = 0;
    record.sealPicHeigth = 0;
    if (annot) {
        const QRectF visible = visibleBox(annot->boundary, annot->clip);
        record.sealX = UnitTool::mmToPixelF(annot->boundary.x() + visible.x());
        record.sealY = UnitTool::mmToPixelF(annot->boundary.y() + visible.y());
        placed.slice = sealSlice(picture, annot->boundary, annot->clip);
        record.sealPicWidth = placed.slice.width();
        record.sealPicHeigth = placed.slice.height();
    }
    return placed;
}

QImage RdSealCollector::sealSlice(const QImage& picture, const QRectF& boundary, const QRectF& clip)
{
    const QRectF visible = visibleBox(boundary, clip);
    if (picture.isNull()) {
        qWarning() << "RdSealCollector::sealSlice" << "the seal has no picture";
        return QImage();
    }
    if (visible.isEmpty() || boundary.width() <= 0 || boundary.height() <= 0)
        return QImage();
    // Picture pixels per millimetre. A 300×150 picture on a 40×20 boundary gives 7.5 both ways, so
    // a visible box (10,0,20,20) takes source (75,0,150,150).
    const double sx = picture.width() / boundary.width();
    const double sy = picture.height() / boundary.height();
    const QRect source = QRectF(visible.x() * sx, visible.y() * sy, visible.width() * sx, visible.height() * sy)
                             .toAlignedRect()
                             .intersected(picture.rect());
    // The slice is resized to its on-page pixel size, at least 1×1, without keeping the aspect
    // ratio.
    const QSize target(std::max(1, UnitTool::mmToPixel(visible.width())),
                       std::max(1, UnitTool::mmToPixel(visible.height())));
    return picture.copy(source).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
