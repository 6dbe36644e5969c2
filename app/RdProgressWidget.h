#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// Overlay that dims a document tab while a long document loads, with a box
// holding "File is loading", a progress bar and the percentage.
class RdProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdProgressWidget(QWidget* parent = nullptr);

    void setValue(int percent);
    int value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_value = 0;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_textLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
};
