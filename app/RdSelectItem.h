/*
 * A path row: both slots replace the shown text, and sigClicked reports each click on its button.
 */
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// A chooser row: a path field with a "..." button.
class RdSelectItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdSelectItem(QWidget* parent = nullptr);

    QString path() const;

signals:
    void sigClicked();

public slots:
    void SetCertPaths(QString qsSealpath);
    void SetStampPaths(QString qsStamppath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_button = nullptr;
};
