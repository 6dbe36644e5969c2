#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class RdEditItem;

// A titled group of read-only label and value rows.
class RdEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdEditWidget(QWidget* parent = nullptr);

    void setTitle(const QString& text);
    // Appends one read-only row per label, after any rows already there.
    void addRows(const QStringList& labels);
    // Row i shows values[i]; rows without a value are cleared, extra values dropped.
    void setValues(const QStringList& values);
    // Stacks the rows under the title and fixes the group's height to fit them.
    void updateLayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QList<RdEditItem*> m_rows;
};
