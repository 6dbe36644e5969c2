#pragma once

#include "SignaTriggerType.h"

#include <QPair>
#include <QWidget>

class CT_SealData;
class QStackedWidget;
class RdDragWidget;
class RdLeftTitleWidget;
class RdLeftToolBar;
class RdSignaturePage;
class RdThumbnailPage;
struct CertDetailInfo_st;
struct RdVerdictText;

// Side panel at the left of a document tab: a narrow tool bar switching
// between the page thumbnails and the signature list, a title line with a
// collapse button, and a drag strip at the right edge.
class RdLeftToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftToolWidget(QWidget* parent = nullptr);

    // Adds blank thumbnails for that many more pages; their pictures come later.
    void addThumbnails(int count);
    void setThumbnailImage(int index, const QImage& image);
    void showSignaturePage();
    void addSignatureItem(CT_SealData* sealData, const CertDetailInfo_st& details, int page, int index);

    bool isCollapsed() const { return m_collapsed; }
    bool isDragHovered() const { return m_dragHovered; }
    void setRememberedWidth(int width);
    int thumbnailCount() const;
    // The first and last thumbnail the list shows (RdThumbnailPage::shownItems).
    QPair<int, int> shownThumbnails() const;

signals:
    void sigCollected(bool collect);
    void sigThumbnailChange(int index);
    void sigItemClicked(SignaTriggerType type, int page, int index);

public slots:
    void onCollected(bool collect);
    void onThumbChecked(int page);
    void onLeftToolBarClicked(int index, const QString& text);
    void onEnterStatus(bool enter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void expand();
    static QString changeText(const CT_SealData& record, const RdVerdictText& shown);
    static QString identityText(const CT_SealData& record, const RdVerdictText& shown);

    QStackedWidget* m_stack = nullptr;
    RdLeftToolBar* m_toolBar = nullptr;
    RdLeftTitleWidget* m_titleWidget = nullptr;
    RdThumbnailPage* m_thumbnailPage = nullptr;
    RdSignaturePage* m_signaturePage = nullptr;
    RdDragWidget* m_dragWidget = nullptr;
    bool m_collapsed = false;
    int m_rememberedWidth = 240;
    bool m_dragHovered = false;
    int m_signatureCount = 0;
};
