#pragma once

#include <QColor>
#include <QMap>
#include <QWidget>

class CT_SealData;
class QLabel;
class QPushButton;

// Signature status bar across the top of a document tab: state icon, time-stamp
// and level icons, the state text and the "Show Signature" button.
class RdSignTipsWidget : public QWidget
{
    Q_OBJECT
public:
    enum TipsState {
        TipsAllValid = 0,
        TipsInvalid = 1,
        TipsUnsigned = 2,
        TipsCertifiedValid = 3,
        TipsCertifiedInvalid = 4,
        TipsWarning = 5, // intact, but a signer's identity not verified
    };

    explicit RdSignTipsWidget(QWidget* parent = nullptr);

    void setStatus(int state);
    void setText(const QString& text);
    void setTimestampVisible(bool visible);
    void setLevel(int level);
    void setSealData(CT_SealData* sealData);

signals:
    void sigShowSignList();
    void sigSignProperty(CT_SealData* sealData);
    void sigSignTimestamp(CT_SealData* sealData);

public slots:
    void onBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* addIconButton(const QString& iconPath, int kind);

    QPushButton* m_statusButton = nullptr;
    QPushButton* m_timestampButton = nullptr;
    QPushButton* m_levelButton = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_showButton = nullptr;
    QMap<QPushButton*, int> m_buttonKinds;
    QColor m_topColor = QColor(241, 241, 241);
    QColor m_bottomColor = QColor(215, 215, 215);
    QColor m_lineColor = QColor(215, 215, 215);
    CT_SealData* m_sealData = nullptr;
};
