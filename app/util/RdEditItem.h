#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// One row: a label of fixed width and a line edit filling the rest.
class RdEditItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdEditItem(QWidget* parent = nullptr);

    void setLabel(const QString& text);
    // Takes effect at the next resize.
    void setLabelWidth(int width);
    void setText(const QString& text);
    QString text() const;
    void clear();
    void setPlaceholderText(const QString& text);
    void setReadOnly(bool readOnly);

signals:
    void sigTextChange(QString text);
    void sigReturnPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    int m_labelWidth = 70;
};
