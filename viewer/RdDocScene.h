#pragma once

#include "OfdDrawData.h"
#include "RdPageWindow.h"

#include "OFD.h"

#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSharedPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class RdPageItem;
class RdPageSource;
class RdRootItem;

// The pages of one document stacked top to bottom from y = 0, centred on
// x = 0, without gaps, with their seal items; runs the seal-placing mode
// across all pages. With the document's model, OFD pages far from the pages
// shown give their drawing records back and build them again when drawn.
class RdDocScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit RdDocScene(QObject* parent = nullptr);
    ~RdDocScene() override;

    // The model the OFD pages added from now on build their records from
    // again; the scene keeps it.
    void setDocument(const QSharedPointer<OFD>& ofd);
    // The page items take the records over. A page that comes without
    // records while the scene has the model builds them when it is drawn.
    void addOfdPage(const QSizeF& pageSize, const QList<OfdDrawData*>& records);
    // Whether a page added now keeps its records: those it would not keep
    // need not be converted for it. Callable from any thread, also after
    // the scene went.
    std::function<bool(int page)> recordsKept() const;
    // The views moved or changed size: pages out of reach of those shown
    // give their records back.
    void updateShownPages();
    const RdPageWindow& pageWindow() const { return *window; }
    void addImagePage(const QImage& image);
    // A white page of that size; its image comes later (PDF).
    void addPdfPage(const QSize& pageSize);
    int pageCount() const { return pages.size(); }
    RdPageItem* pageItem(int page) const;

    // The picture keeps its own size; its top-left goes to the rectangle's.
    void addSeal(const QImage& picture, const QRectF& rect, int page, int sealIndex);
    // Removes the seal the last release placed on the page (a signing that
    // failed or was cancelled); false when there is none.
    bool removePlacedSeal(int page);

    // The page under the scene y; the current page when there is none.
    int pageIndexAt(double y) const;
    // What a page is rendered for: printing leaves out what only the screen shows.
    enum class RenderFor { Screen, Print };
    QImage renderPage(int page, RenderFor purpose = RenderFor::Screen);
    // Makes the page current and returns its top; 0 for no such page.
    double pageTop(int page);
    int currentPage() const { return currentPageIndex; }
    void setCurrentPage(int page);

    void clearSealHighlights();
    void highlightSeal(int page, int sealIndex);
    // Every page enters the placing mode (RdPageItem::setStampMode).
    void startStamp(const QString& picturePath, int sealIndex, const QSizeF& size = QSizeF(),
                    qreal cursorScale = 1.0);

signals:
    void sigStampFinish(int index, QPointF pos);
    // A right release left the placing mode without a seal.
    void sigStampCancel();
    void sigSealClicked(int pageIndex, int sealIndex);
    void sigSealDataWithNoRect(int pageIndex, QPointF qpoint);

public slots:
    // Leaves the placing mode as a right release does (Esc); nothing when
    // no page is placing.
    void cancelStamp();
    void onCancelStamp();
    void onStampFinish(int index, const QPointF& pos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void addPage(RdPageItem* page, bool ofd);
    // The page whose top is the last at or above y, 0 when there is none.
    int pageNear(double y) const;
    void releaseRecords(int page);
    // The records of a page being painted after it gave them back.
    QList<OfdDrawData*> rebuildRecords(int page);
    void endStampMode(const RdPageItem* except);

    QList<RdPageItem*> pages;
    double nextY = 0;
    QRectF pagesRect;
    RdRootItem* root = nullptr;
    int currentPageIndex = 0;
    std::unique_ptr<RdPageSource> source;
    std::shared_ptr<RdPageWindow> window = std::make_shared<RdPageWindow>();
};
