#pragma once

#include <QWidget>

class QComboBox;
class RdToolBarItem;

// Zoom tool of the main tool bar: zoom-out and zoom-in buttons and an
// editable percentage box with fixed steps. 1.0 is 100 %.
class RdScaleToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdScaleToolWidget(QWidget* parent = nullptr);

    // Shows a factor without signalling and enables the controls.
    void setScale(double scale);
    // Enables or disables the three controls.
    void setEnabled(bool enabled);
    double scale() const { return m_scale; }

signals:
    void sigScaleChanged(double scale);

public slots:
    void onZoomInClicked();
    void onZoomOutClicked();
    void onSelectChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    void showScale();
    void changeScale(double scale);

    RdToolBarItem* m_zoomInButton = nullptr;
    RdToolBarItem* m_zoomOutButton = nullptr;
    QComboBox* m_scaleBox = nullptr;
    double m_scale = 1.0;
};
