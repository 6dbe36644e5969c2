/*
 * Lays pages out in one column, each centred on x = 0 below the last, and finds pages by y with a
 * binary search. OFD pages built from an RdPageSource can drop their records and rebuild them on
 * demand, as the page window decides which pages keep them. Seal and stamp actions are relayed
 * between the pages and the owner through signals.
 */
#include "RdDocScene.h"

#include "RdOfdPageItem.h"
#include "RdPageSource.h"
#include "RdRootItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {
const int kStampDelayMs = 100;

// A page centred on x = 0 with its top at y.
QRectF pagePlace(const RdPageItem* page, double y)
{
    const int width = page->imageWidth();
    // width / 2 is integer division, so an odd width puts the extra pixel on the right: width 101
    // spans x from -50 to 51.
    return QRectF(-(width / 2), y, width, page->imageHeight());
}
} // namespace

RdDocScene::RdDocScene(QObject* parent)
    : QGraphicsScene(parent)
    , root(new RdRootItem)
{
    // Pages only ever go below the last one: keeping an index up to date
    // with every page costs more than going through the pages where asked.
    setItemIndexMethod(NoIndex);
    root->setZValue(0);
    addItem(root);
}

RdDocScene::~RdDocScene() = default;

void RdDocScene::setDocument(const QSharedPointer<OFD>& ofd)
{
    source = std::make_unique<RdPageSource>(ofd);
}

void RdDocScene::addOfdPage(const QSizeF& pageSize, const QList<OfdDrawData*>& records)
{
    auto* page = new RdOfdPageItem;
    const int index = pages.size();
    const bool rebuildable = source && index < source->pageCount();
    // Records are kept when the page cannot be rebuilt from the source, or when there are some and
    // window->built accepts this page; otherwise they are deleted now.
    const bool kept = !rebuildable || (!records.isEmpty() && window->built(index));
    if (rebuildable)
        page->setRebuild([this, index] { return rebuildRecords(index); });
    page->setDrawData(pageSize, kept ? records : QList<OfdDrawData*>());
    if (!kept) {
        qDeleteAll(records);
        page->releaseRecords();
    }
    addPage(page, true);
}

std::function<bool(int)> RdDocScene::recordsKept() const
{
    // The closure holds its own shared pointer to the window, so it stays usable after the scene
    // is gone.
    const std::shared_ptr<const RdPageWindow> shared = window;
    return [shared](int page) { return shared->keeps(page); };
}

void RdDocScene::updateShownPages()
{
    // shown is the union of the scene areas of all visible views; with none visible, or no pages,
    // nothing is released.
    QRectF shown;
    for (const QGraphicsView* view : views()) {
        if (view->isVisible())
            shown |= view->mapToScene(view->viewport()->rect()).boundingRect();
    }
    if (shown.isNull() || pages.isEmpty())
        return;
    // show takes the first and last page in view; each page it returns has its records released.
    for (int page : window->show(pageNear(shown.top()), pageNear(shown.bottom())))
        releaseRecords(page);
}

void RdDocScene::releaseRecords(int page)
{
    if (auto* item = dynamic_cast<RdOfdPageItem*>(pageItem(page)))
        item->releaseRecords();
}

QList<OfdDrawData*> RdDocScene::rebuildRecords(int page)
{
    // The window is refreshed first, so pages scrolled out of view release their records before
    // this one's are built.
    updateShownPages();
    window->built(page);
    return source->records(page);
}

void RdDocScene::addImagePage(const QImage& image)
{
    auto* page = new RdPageItem;
    page->setImage(image);
    addPage(page, false);
}

void RdDocScene::addPdfPage(const QSize& pageSize)
{
    auto* page = new RdPageItem;
    page->setPageSize(pageSize);
    addPage(page, false);
}

// Each page is placed once, below the last; the scene rectangle is set, never
// computed from the items, so adding a page costs the same at any page count.
void RdDocScene::addPage(RdPageItem* page, bool ofd)
{
    addItem(page);
    // The index is the position in pages, and pages are appended at growing y, so pageNear's
    // binary search stays valid.
    page->setPageIndex(pages.size());
    const QRectF place = pagePlace(page, nextY);
    page->setPos(place.topLeft());
    nextY += page->imageHeight();
    pages.append(page);
    pagesRect = pagesRect.isNull() ? place : pagesRect.united(place);
    setSceneRect(pagesRect);
    connect(page, &RdPageItem::sigStampFinish, this, &RdDocScene::onStampFinish);
    connect(page, &RdPageItem::sigCancelStamp, this, &RdDocScene::onCancelStamp);
    if (ofd)
        connect(page, &RdPageItem::sigSealClicked, this, &RdDocScene::sigSealClicked);
}

RdPageItem* RdDocScene::pageItem(int page) const
{
    return page >= 0 && page < pages.size() ? pages.at(page) : nullptr;
}

void RdDocScene::addSeal(const QImage& picture, const QRectF& rect, int page, int sealIndex)
{
    if (RdPageItem* item = pageItem(page))
        item->addSeal(picture, rect.topLeft(), sealIndex);
}

bool RdDocScene::removePlacedSeal(int page)
{
    RdPageItem* item = pageItem(page);
    return item && item->removePlacedSeal();
}

int RdDocScene::pageNear(double y) const
{
    // upper_bound finds the first page whose top lies below y; the one before it is the page y
    // falls in. A y above all pages gives page 0.
    const auto below = std::upper_bound(pages.cbegin(), pages.cend(), y,
                                        [](double at, const RdPageItem* page) { return at < page->pos().y(); });
    return below == pages.cbegin() ? 0 : int(below - pages.cbegin()) - 1;
}

int RdDocScene::pageIndexAt(double y) const
{
    const RdPageItem* page = pageItem(pageNear(y));
    // A y above the first page or below the last page's bottom keeps the current page index.
    if (!page || y < page->pos().y())
        return currentPageIndex;
    return y < page->pos().y() + page->imageHeight() ? page->getPageIndex() : currentPageIndex;
}

QImage RdDocScene::renderPage(int page, RenderFor purpose)
{
    const RdPageItem* item = pageItem(page);
    if (!item)
        return QImage();
    auto* ofdPage = dynamic_cast<RdOfdPageItem*>(pageItem(page));
    if (ofdPage)
        ofdPage->setPrinting(purpose == RenderFor::Print);
    const QRectF bounds = item->boundingRect();
    QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The source is the item's area from its scene position, scaled into the image.
    render(&painter, QRectF(QPointF(0, 0), image.size()), QRectF(item->pos(), bounds.size()), Qt::KeepAspectRatio);
    if (ofdPage)
        ofdPage->setPrinting(false);
    // A page out of reach was built for this picture only.
    if (!window->keeps(page))
        releaseRecords(page);
    return image;
}

double RdDocScene::pageTop(int page)
{
    const RdPageItem* item = pageItem(page);
    if (!item)
        return 0;
    // Asking for a page's top also makes it the current page, which pageIndexAt falls back on.
    currentPageIndex = page;
    return item->pos().y();
}

void RdDocScene::setCurrentPage(int page)
{
    currentPageIndex = page;
}

void RdDocScene::clearSealHighlights()
{
    for (RdPageItem* page : qAsConst(pages))
        page->setAllSealsHighlight(false);
}

void RdDocScene::highlightSeal(int page, int sealIndex)
{
    if (RdPageItem* item = pageItem(page))
        item->highlightSeal(sealIndex, true);
}

void RdDocScene::startStamp(const QString& picturePath, int sealIndex, const QSizeF& size, qreal cursorScale)
{
    for (RdPageItem* page : qAsConst(pages))
        page->setStampMode(true, picturePath, sealIndex, size, cursorScale);
}

void RdDocScene::endStampMode(const RdPageItem* except)
{
    for (RdPageItem* page : qAsConst(pages)) {
        if (page != except)
            page->setStampMode(false, QString(), -1);
    }
}

void RdDocScene::cancelStamp()
{
    // Only a stamp in progress is cancelled, so sigStampCancel is not sent when nothing was
    // stamping.
    if (std::any_of(pages.cbegin(), pages.cend(), [](const RdPageItem* page) { return page->isStampMode(); }))
        onCancelStamp();
}

void RdDocScene::onCancelStamp()
{
    endStampMode(nullptr);
    emit sigStampCancel();
}

void RdDocScene::onStampFinish(int index, const QPointF& pos)
{
    // The sending page is skipped; every other page leaves stamp mode.
    endStampMode(qobject_cast<RdPageItem*>(sender()));
    // sigStampFinish goes out 100 ms later, after this event's handling has returned.
    QTimer::singleShot(kStampDelayMs, this, [this, index, pos] { emit sigStampFinish(index, pos); });
}

void RdDocScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // With a negative current page index, presses are not handled at all, not even by items.
    if (currentPageIndex < 0)
        return;
    emit sigSealDataWithNoRect(currentPageIndex, event->scenePos());
    QGraphicsScene::mousePressEvent(event);
}
