#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Title line of the left panel, with the button that collapses the panel.
class RdLeftTitleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftTitleWidget(QWidget* parent = nullptr);

    void setTitleVisible(bool visible);
    void setTitle(const QString& title);
    QString title() const;

signals:
    void sigCollected(bool collect);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_collapseButton = nullptr;
    bool m_collapsed = false;
};
