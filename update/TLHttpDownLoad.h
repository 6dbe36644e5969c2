#pragma once

#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <mutex>

class QFile;
class QNetworkAccessManager;
class QThread;

// One transfer: its reply and the ".temp" file the body is appended to.
struct DownLoadTask
{
    QFile* file = nullptr;
    qint32 expectedSize = -1;
    QNetworkReply* reply = nullptr;
    qint32 resumeOffset = 0;
    // The requested address as text; the reply's own address follows redirects.
    QString url;
    // The SHA-256 the complete file has (hex), when the caller knows it.
    QByteArray sha256;
};

// Downloads files on a worker thread of its own. Each transfer writes into
// "<target>.temp" and drops the suffix once complete; an interrupted transfer
// is resumed with a Range request the next time the same file is asked for.
// A file is complete only when the length the server announced arrived, or
// when it has the SHA-256 the caller gave; otherwise it keeps its suffix.
// Only http and https addresses are fetched, with time-outs and a size cap.
class TLHttpDownLoad : public QObject
{
    Q_OBJECT
public:
    enum DownLoadResult {
        DirNotFound = 1,
        TempFileError = 2,
        InvalidUrl = 3,
        UrlDownloading = 4,
        AlreadyFinished = 5,
        Started = 6,
    };

    static constexpr int kStallTimeoutMs = 30000;
    static constexpr int kTotalTimeoutMs = 30 * 60 * 1000;
    static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

    explicit TLHttpDownLoad(QThread* thread = nullptr, QObject* parent = nullptr);
    ~TLHttpDownLoad() override;

    // sha256: the hex digest of the complete file, or empty when unknown.
    int downLoad(const QString& url, QString name, QString dir, bool keepExisting,
                 const QByteArray& sha256 = QByteArray());
    // An http or https address with a host: the only kind fetched.
    static bool isWebUrl(const QUrl& url);
    // Whether the file's SHA-256 is the hex digest (either case).
    static bool hasSha256(const QString& path, const QByteArray& sha256);

signals:
    void sigFinished(QString url, double percent, QString file);
    void sigDownloadProgress(QString url, qlonglong receive, qlonglong total, QString file);
    void sigDownLoadPercent(QString url, double percent, QString file);
    void sigUrlSize(QString url, qlonglong size);
    void sigError(QString url, int type);
    void sigToDownLoad(QString url, QString name, QString path, QByteArray sha256);
    void sigToDownLoad(QNetworkReply* reply, QString path);
    void sigToStopDownLoad(QString url);
    void sigToStopAllDownLoad();
    void sigToGetUrlSize(QString url);
    // Blocks until the worker thread ran shutDown.
    void sigToShutDown();

public slots:
    void onReadyRead();
    void onError(QNetworkReply::NetworkError code);
    void onDownloadProgress(qlonglong receive, qlonglong total);
    void onFinished();
    void onDownLoad(QString url, QString name, QString path, QByteArray sha256);
    void onDownLoad(QNetworkReply* reply, QString path);
    void onStopDownLoad(QString url);
    void onStopAllDownLoad();
    void onGetUrlSize(QString url);
    void onDownloadProgressGetSize(qlonglong receive, qlonglong total);

private:
    bool isDownLoading(const QString& url);
    static QString fileNameFromUrl(const QString& url);
    static QString defaultFolder();
    static QString freeFileName(const QString& dir, const QString& name);
    void startRequest(const QString& url, const QString& name, const QString& path, const QByteArray& sha256);
    void addTask(QNetworkReply* reply, QFile* file, qint32 resumeOffset, const QByteArray& sha256);
    void restartIfRangeIgnored(DownLoadTask* task);
    void dropOversized(DownLoadTask* task);
    DownLoadTask* taskOf(QNetworkReply* reply);
    void releaseTask(QNetworkReply* reply);
    void stopAllReplies();
    QNetworkAccessManager* network();
    void shutDown();

    QThread* m_ownThread = nullptr;
    QMap<QNetworkReply*, DownLoadTask*> m_tasks;
    QNetworkAccessManager* m_manager = nullptr;
    std::mutex m_mutex;
};
