#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;
class RdVersionUpdate;

// Shows the current version and, once the background check has downloaded a
// newer installer, the new version, its notes and where the installer lies.
class RdVersionUpdateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdVersionUpdateDialog(QWidget* parent = nullptr);

    bool hasNewVersion() const { return m_hasUpdate; }
    RdVersionUpdate* versionUpdate() const { return m_update; }

signals:
    void sigCheckFinish();

public slots:
    void onCheckFinish(QString verNum, QString log, QString appPath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    void setLabelFont(QLabel* label, int pixelSize, int weight);

    QLabel* m_titleLabel = nullptr;
    QLabel* m_latestLabel = nullptr;
    QLabel* m_currentLabel = nullptr;
    QTextEdit* m_notes = nullptr;
    QPushButton* m_button = nullptr;
    RdVersionUpdate* m_update = nullptr;
    QString m_appPath;
    bool m_hasUpdate = false;
    QFont m_font;
};
