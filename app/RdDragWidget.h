#pragma once

#include <QWidget>

// Strip at the left panel's right edge: reports when the pointer is over it,
// so the document tab can resize the panel by dragging.
class RdDragWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdDragWidget(QWidget* parent = nullptr);

signals:
    void sigStatusChange(bool enter);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};
