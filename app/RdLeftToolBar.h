#pragma once

#include <QList>
#include <QWidget>

class QtCheckedBtn;

// Narrow vertical tool bar of the left panel; one checked button at a time.
class RdLeftToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftToolBar(QWidget* parent = nullptr);

    void addButton(const QString& iconKey, const QString& text);
    QString currentText() const;
    void uncheckAll();
    // Checks button i without signalling; the button checked before stays checked.
    void setChecked(int index);
    const QList<QtCheckedBtn*>& buttons() const { return m_buttons; }

signals:
    void sigClicked(int index, QString text);

public slots:
    void onBtnChecked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    QList<QtCheckedBtn*> m_buttons;
    QtCheckedBtn* m_checkedButton = nullptr;
};
