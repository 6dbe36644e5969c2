#pragma once

#include <QWidget>

// Zoom tool of the main tool bar.
class RdScaleToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdScaleToolWidget(QWidget* parent = nullptr);

    // Shows a zoom factor (1.0 = 100 %) without signalling.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }

signals:
    void sigScaleChanged(qreal scale);

private:
    qreal m_scale = 1.0;
};
