#pragma once

#include <QObject>
#include <QString>

class TLHttpDownLoad;

// Background update check: fetches the update-info file from the download
// server, and when it announces a newer version, the installer. The installer
// is only stored, never started. Without a download server in the settings
// nothing is fetched.
class RdVersionUpdate : public QObject
{
    Q_OBJECT
public:
    explicit RdVersionUpdate(QObject* parent = nullptr);
    ~RdVersionUpdate() override;

    void checkVersion();
    // Versions compare as the decimal number left when the dots are removed.
    static bool isNewer(const QString& announced, const QString& current);

signals:
    void sigCheckedFinish(QString verNum, QString log, QString appPath);

public slots:
    void onDownloadFinish(QString url, double percent, QString file);

private:
    void parseInfoFile(const QString& filePath);

    TLHttpDownLoad* m_loader = nullptr;
    QString m_xmlUrl;
    QString m_setupUrl;
    int m_phase = 0;
    QString m_curVersion;
    QString m_newVersion;
    QString m_description;
};
