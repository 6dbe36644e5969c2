/*
 * Wraps one RdDocScene in a view and forwards page, seal, stamping and rendering calls to it.
 * Scrolling, resizing and zooming each ask the scene to recompute which pages keep their records.
 * A scroll also finds the page just below the viewport top and emits sigScrollChange only when it
 * differs from the scene's current page. An Esc shortcut is enabled by startStamp and disabled
 * again by the scene's finish or cancel signal, so it reaches cancelStamp only while a seal is
 * being placed.
 */
#include "RdDocView.h"

#include "RdDocScene.h"

#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include <cmath>

RdDocView::RdDocView(QWidget* parent)
    : QGraphicsView(parent)
    , scene(new RdDocScene(this))
{
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    viewport()->setStyleSheet(QStringLiteral("background:rgb(231, 231, 231);"));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setScene(scene);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RdDocView::onScrollValueChange);
    connect(scene, &RdDocScene::sigStampFinish, this, &RdDocView::sigStampFinish);
    connect(scene, &RdDocScene::sigStampCancel, this, &RdDocView::sigStampCancel);
    connect(scene, &RdDocScene::sigSealClicked, this, &RdDocView::sigSealClicked);
    connect(scene, &RdDocScene::sigSealDataWithNoRect, this, &RdDocView::sigSealDataWithNoRect);
    // Window context lets Esc act while focus is on another widget of the window; it starts
    // disabled so Esc does nothing until placing begins.
    cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    cancelShortcut->setEnabled(false);
    connect(cancelShortcut, &QShortcut::activated, scene, &RdDocScene::cancelStamp);
    // The shortcut is the context object of both connections, so they end with it.
    const auto placingEnded = [this] { cancelShortcut->setEnabled(false); };
    connect(scene, &RdDocScene::sigStampFinish, cancelShortcut, placingEnded);
    connect(scene, &RdDocScene::sigStampCancel, cancelShortcut, placingEnded);
}

void RdDocView::addOfdPage(const QSizeF& pageSize, const QList<OfdDrawData*>& records)
{
    scene->addOfdPage(pageSize, records);
}

void RdDocView::addImagePage(const QImage& image)
{
    scene->addImagePage(image);
}

void RdDocView::addPdfPage(const QSize& pageSize)
{
    scene->addPdfPage(pageSize);
}

void RdDocView::addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex)
{
    scene->addSeal(picturePath, rect, page, sealIndex);
}

void RdDocView::highlightSeal(int page, int sealIndex)
{
    scene->highlightSeal(page, sealIndex);
}

void RdDocView::startStamp(const QString& picturePath, int sealIndex, const QSizeF& size)
{
    // m11 is the view's horizontal scale, so the placing cursor shows the seal as large as the
    // page shows it.
    scene->startStamp(picturePath, sealIndex, size, transform().m11());
    cancelShortcut->setEnabled(true);
}

QImage RdDocView::renderPage(int page, RdDocScene::RenderFor purpose)
{
    return scene->renderPage(page, purpose);
}

void RdDocView::setScale(double factor)
{
    scaleFactor = factor;
    setTransform(QTransform::fromScale(factor, factor));
    // A new scale changes how much of the scene the viewport covers, so the pages that keep their
    // records change too.
    scene->updateShownPages();
    viewport()->update();
}

double RdDocView::viewportTop(int offset) const
{
    return mapToScene(QPoint(0, offset)).y();
}

void RdDocView::scrollToPage(int page)
{
    if (!scene->pageItem(page))
        return;
    const double top = scene->pageTop(page);
    QScrollBar* bar = verticalScrollBar();
    // The scene distance from the viewport top to the page top, times the vertical scale, is the
    // scroll in pixels: a top at 1200, a viewport top at 1000 and scale 1.5 add 300. pageTop has
    // already made the page current, so if the scroll handler then finds that page,
    // sigScrollChange is not emitted.
    bar->setValue(bar->value() + int(std::lround((top - viewportTop(0)) * transform().m22())));
}

void RdDocView::onScrollValueChange(int)
{
    // Runs on every scroll, even when the current page stays the same.
    scene->updateShownPages();
    // One pixel down, so a page scrolled to exactly its top is the one found.
    const int page = scene->pageIndexAt(viewportTop(1));
    if (page == scene->currentPage())
        return;
    scene->setCurrentPage(page);
    emit sigScrollChange(page);
}

void RdDocView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // Only the sign of the vertical delta counts; a zero delta, as from a horizontal wheel, zooms
    // out.
    if (event->angleDelta().y() > 0)
        emit sigZoomIn();
    else
        emit sigZoomOut();
    // Accepted so the Ctrl+wheel neither scrolls the view nor reaches a parent.
    event->accept();
}

void RdDocView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // A larger viewport may show pages whose records were given back.
    scene->updateShownPages();
}

void RdDocView::enterEvent(QEvent* event)
{
    scene->clearSealHighlights();
    QGraphicsView::enterEvent(event);
}
