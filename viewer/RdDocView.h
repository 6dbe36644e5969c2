#pragma once

#include "OfdDrawData.h"
#include "RdDocScene.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointF>

class QShortcut;

// Shows one document's scene: zooms OFD pages through the view matrix,
// follows the page under the top of the viewport while scrolling, turns
// Ctrl+wheel into zoom requests, Esc while placing a seal into a cancel, and
// forwards the scene's signals.
class RdDocView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit RdDocView(QWidget* parent = nullptr);

    RdDocScene* docScene() const { return scene; }

    void addOfdPage(const QSizeF& pageSize, const QList<OfdDrawData*>& records);
    void addImagePage(const QImage& image);
    void addPdfPage(const QSize& pageSize);
    void addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex);
    void highlightSeal(int page, int sealIndex);
    // Places seals of the size in page coordinates (the picture's own size
    // when empty); the cursor shows them as large as they are shown.
    void startStamp(const QString& picturePath, int sealIndex, const QSizeF& size = QSizeF());
    QImage renderPage(int page, RdDocScene::RenderFor purpose = RdDocScene::RenderFor::Screen);

    double scale() const { return scaleFactor; }
    // Replaces the view matrix by a uniform scale.
    void setScale(double factor);
    // Scrolls so the page's top is at the top of the viewport and makes it
    // current; a page that does not exist changes nothing.
    void scrollToPage(int page);

signals:
    void sigScrollChange(int page);
    void sigLoadProgress(int value);
    void sigStampFinish(int index, QPointF pos);
    void sigStampCancel();
    void sigSealClicked(int pageIndex, int sealIndex);
    void sigZoomIn();
    void sigZoomOut();
    void sigSealDataWithNoRect(int pageIndex, QPointF qpoint);

public slots:
    void onScrollValueChange(int val);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    // The scene y of a viewport row.
    double viewportTop(int offset) const;

    RdDocScene* scene;
    double scaleFactor = 1.0;
    // Esc in the view's window, enabled while a seal is being placed.
    QShortcut* cancelShortcut = nullptr;
};
