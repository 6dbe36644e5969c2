#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Image button of the left tool bar. In mode 1 a press only checks it; in any
// other mode a press toggles it.
class QtCheckedBtn : public QWidget
{
    Q_OBJECT
public:
    explicit QtCheckedBtn(QWidget* parent = nullptr);

    bool isChecked() const { return m_checked; }
    // Repaints; emits nothing.
    void setChecked(bool checked);
    void setMode(int mode);
    void setNormalImage(const QImage& image);
    void setCheckedImage(const QImage& image);
    void setNormalColor(const QColor& color);
    void setCheckedColor(const QColor& color);
    void setText(const QString& text);
    QString text() const { return m_text; }

signals:
    void sigChecked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_normalImage;
    QImage m_checkedImage;
    bool m_checked = false;
    QColor m_normalColor = Qt::white;
    QColor m_checkedColor;
    QString m_text;
    int m_mode = 1;
};
