#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// Picture button of the tool bars: idle, hovered/pressed and disabled
// pictures on a square that gets a light green frame while active.
class RdToolBarItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdToolBarItem(QWidget* parent = nullptr);
    // A button with the tool-bar pictures <name>_press.png and
    // <name>_disable.png of the menu icons.
    static RdToolBarItem* withMenuPictures(QWidget* parent, const QString& name);

    void setNormalPixmap(const QString& path);
    void setPressedPixmap(const QString& path);
    void setDisabledPixmap(const QString& path);
    void setTips(const QString& tips);
    // The tool-bar scheme: one picture idle and active, another when disabled.
    void setPictures(const QString& pressedPath, const QString& disabledPath);

signals:
    void sigClicked();
    void sigHovered(QString tips);
    void sigLeaved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normalPixmap;
    QPixmap m_pressedPixmap;
    QPixmap m_disabledPixmap;
    QColor m_idleFill = Qt::white;
    QColor m_activeFill = QColor(241, 249, 246);
    QColor m_idleFrame = QColor(0, 0, 0, 0);
    QColor m_activeFrame = QColor(162, 219, 188);
    bool m_hovered = false;
    bool m_pressed = false;
    QString m_tips;
};
