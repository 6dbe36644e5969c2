#pragma once

#include <QDialog>

class QLabel;

// The about box: program icon, product name with version, copyright line.
class RdAboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdAboutDialog(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
};
