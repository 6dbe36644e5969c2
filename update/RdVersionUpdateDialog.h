#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include "RdVersionUpdate.h"

class QLabel;
class QPushButton;
class QTextEdit;

// Shows the current version and, once the background check has downloaded a
// newer installer, the new version and its notes. "Update" runs the window's
// closing steps, starts the installer and quits; when the installer may not be
// started the dialog says why and where it lies.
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
    void onButtonClicked();
    void showNotInstallable(const QString& reason);
    static QString reasonText(RdVersionUpdate::InstallCheck check);
    void setLabelFont(QLabel* label, int pixelSize, int weight);

    QLabel* m_titleLabel = nullptr;
    QLabel* m_latestLabel = nullptr;
    QLabel* m_currentLabel = nullptr;
    QTextEdit* m_notes = nullptr;
    QPushButton* m_button = nullptr;
    RdVersionUpdate* m_update = nullptr;
    QString m_appPath;
    QString m_log;
    bool m_hasUpdate = false;
    bool m_installable = false;
    QFont m_font;
};
