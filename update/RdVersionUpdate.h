#pragma once

#include <QObject>
#include <QString>

class TLHttpDownLoad;

// Background update check: fetches the update-info file from the download
// server, and when it announces a newer version, the installer. Without a
// download server in the settings nothing is fetched.
//
// The installer may be started only when both files came over https (the
// downloader always verifies the server's certificate) and, when the
// update-info file names the installer's SHA-256 in an optional "sha256"
// element of "file", the downloaded file has that digest.
class RdVersionUpdate : public QObject
{
    Q_OBJECT
public:
    explicit RdVersionUpdate(QObject* parent = nullptr);
    ~RdVersionUpdate() override;

    enum class InstallCheck {
        Ready,
        NotHttps,
        ChecksumMismatch,
        Missing,
    };

    void checkVersion();
    // Whether a download server is set; without one nothing is checked.
    bool hasServer() const { return !m_xmlUrl.isEmpty(); }
    // Whether the downloaded installer at path may be started.
    InstallCheck checkInstaller(const QString& path) const;
    // Makes the installer executable for the user only and starts it detached.
    static bool startInstaller(const QString& path);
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
    QByteArray m_expectedSha256;
};
