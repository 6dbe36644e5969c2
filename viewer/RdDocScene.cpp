#include "RdDocScene.h"

#include "BoundedImage.h"
#include "RdOfdPageItem.h"
#include "RdRootItem.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const int kStampDelayMs = 100;
const double kPageGap = 5;
} // namespace

RdDocScene::RdDocScene(QObject* parent)
    : QGraphicsScene(parent)
    , root(new RdRootItem)
{
    root->setZValue(0);
    addItem(root);
    connect(this, &QGraphicsScene::sceneRectChanged, this, &RdDocScene::onRectChange);
}

RdDocScene::~RdDocScene()
{
    qDebug() << "RdDocScene::~RdDocScene" << "~RdDocScene";
}

void RdDocScene::addOfdPage(const QSizeF& pageSize, const QList<OfdDrawData*>& records)
{
    auto* page = new RdOfdPageItem;
    page->setDrawData(pageSize, records);
    addPage(page, true);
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

void RdDocScene::addPage(RdPageItem* page, bool ofd)
{
    addItem(page);
    page->setPageIndex(pages.size());
    page->setPos(sceneRect().center().x() - page->imageWidth() / 2, nextY);
    nextY += page->imageHeight() + kPageGap;
    pages.append(page);
    connect(page, &RdPageItem::sigStampFinish, this, &RdDocScene::onStampFinish);
    connect(page, &RdPageItem::sigCancelStamp, this, &RdDocScene::onCancelStamp);
    if (ofd)
        connect(page, &RdPageItem::sigSealClicked, this, &RdDocScene::sigSealClicked);
}

RdPageItem* RdDocScene::pageItem(int page) const
{
    return page >= 0 && page < pages.size() ? pages.at(page) : nullptr;
}

void RdDocScene::addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex)
{
    if (RdPageItem* item = pageItem(page))
        item->addSeal(TCommon::BoundedImage::fromFile(picturePath), rect.topLeft(), sealIndex);
}

bool RdDocScene::removePlacedSeal(int page)
{
    RdPageItem* item = pageItem(page);
    return item && item->removePlacedSeal();
}

void RdDocScene::onRectChange(const QRectF& rect)
{
    double y = 0;
    for (RdPageItem* page : qAsConst(pages)) {
        page->setPos(rect.center().x() - page->imageWidth() / 2, y);
        y += page->imageHeight();
    }
}

int RdDocScene::pageIndexAt(double y) const
{
    for (const RdPageItem* page : pages) {
        const double top = page->pos().y();
        if (y >= top && y < top + page->imageHeight())
            return page->getPageIndex();
    }
    return currentPageIndex;
}

QImage RdDocScene::renderPage(int page)
{
    const RdPageItem* item = pageItem(page);
    if (!item)
        return QImage();
    const QRectF bounds = item->boundingRect();
    QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    render(&painter, QRectF(QPointF(0, 0), image.size()), QRectF(item->pos(), bounds.size()), Qt::KeepAspectRatio);
    return image;
}

double RdDocScene::pageTop(int page)
{
    const RdPageItem* item = pageItem(page);
    if (!item)
        return 0;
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

void RdDocScene::onCancelStamp()
{
    endStampMode(nullptr);
    emit sigStampCancel();
}

void RdDocScene::onStampFinish(int index, const QPointF& pos)
{
    endStampMode(qobject_cast<RdPageItem*>(sender()));
    QTimer::singleShot(kStampDelayMs, this, [this, index, pos] { emit sigStampFinish(index, pos); });
}

void RdDocScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (currentPageIndex < 0)
        return;
    emit sigSealDataWithNoRect(currentPageIndex, event->scenePos());
    QGraphicsScene::mousePressEvent(event);
}
