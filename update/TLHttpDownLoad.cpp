/*
 * Downloads files over HTTP or HTTPS on a worker thread into "<name>.temp" files, resuming partial
 * files and renaming them once they are complete. downLoad runs on the caller's thread: it checks
 * the folder, the name and the URL, creates the temp file and emits sigToDownLoad, which reaches
 * startRequest on the worker thread through a queued connection. Each reply is paired with a
 * DownLoadTask in m_tasks, which m_mutex guards because the caller's thread also reads it. The
 * readyRead, progress and finished handlers write the file, bound its size and close it, and
 * onFinished reports the outcome through sigFinished. The destructor runs shutDown on the worker
 * thread before that thread ends.
 */
#include "TLHttpDownLoad.h"

#include "RdAppPaths.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

namespace {

const QString kTempSuffix = QStringLiteral(".temp");

// A plain file name inside the folder: no separators, not "." or "..".
bool isPlainFileName(const QString& name)
{
    // Keeps a derived name from leaving the target folder through "/" or the dot entries.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are followed but never from https to http, and a request fails after five of them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The transfer timeout aborts a request that receives no data for that long; the overall limit
    // is set separately in addTask.
    request.setTransferTimeout(TLHttpDownLoad::kStallTimeoutMs);
    // TLS errors are never ignored: an https transfer ends only with a verified server.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

// At the end of a body without a length the reported total is what arrived:
// only a length the server announced counts.
qint64 announcedTotal(const QNetworkReply* reply, qint64 total)
{
    return reply->header(QNetworkRequest::ContentLengthHeader).isValid() ? total : -1;
}

} // namespace

TLHttpDownLoad::TLHttpDownLoad(QThread* thread, QObject* parent)
    : QObject(parent)
{
    // Without a given thread the object starts and owns one; a thread passed in is neither stopped
    // nor deleted here.
    if (!thread) {
        m_ownThread = new QThread;
        m_ownThread->start(QThread::InheritPriority);
        thread = m_ownThread;
    }
    moveToThread(thread);

    // The object lives on the worker thread, so signals emitted on the caller's thread reach these
    // slots as queued calls. qOverload selects the matching overloads of sigToDownLoad and
    // onDownLoad.
    connect(this, qOverload<QString, QString, QString, QByteArray>(&TLHttpDownLoad::sigToDownLoad), this,
            qOverload<QString, QString, QString, QByteArray>(&TLHttpDownLoad::onDownLoad));
    connect(this, &TLHttpDownLoad::sigToStopDownLoad, this, &TLHttpDownLoad::onStopDownLoad);
    connect(this, &TLHttpDownLoad::sigToStopAllDownLoad, this, &TLHttpDownLoad::onStopAllDownLoad);
    connect(this, &TLHttpDownLoad::sigToGetUrlSize, this, &TLHttpDownLoad::onGetUrlSize);
    connect(this, qOverload<QNetworkReply*, QString>(&TLHttpDownLoad::sigToDownLoad), this,
            qOverload<QNetworkReply*, QString>(&TLHttpDownLoad::onDownLoad));
    // The blocking connection makes the destructor wait until shutDown has run on the worker
    // thread. Emitting it from that same thread would deadlock, which is why the destructor calls
    // shutDown directly there.
    connect(this, &TLHttpDownLoad::sigToShutDown, this, &TLHttpDownLoad::shutDown, Qt::BlockingQueuedConnection);
}

TLHttpDownLoad::~TLHttpDownLoad()
{
    // Replies and the manager belong to the worker thread: they are stopped
    // and released there before the thread ends.
    if (thread()->isRunning() && QThread::currentThread() != thread())
        emit sigToShutDown();
    else
        shutDown();
    {
        // shutDown ended by releasing this lock: its work is ordered before
        // the object goes, also for checkers that cannot see Qt's blocking call.
        const std::lock_guard<std::mutex> ordered(m_mutex);
    }
    // A thread supplied by the caller is left running.
    if (!m_ownThread)
        return;
    m_ownThread->quit();
    // Deleted from its own worker thread: the thread goes once it has ended.
    if (QThread::currentThread() == m_ownThread) {
        connect(m_ownThread, &QThread::finished, m_ownThread, &QObject::deleteLater);
        return;
    }
    // The thread must have ended before it is deleted; wait returns once the quit has been
    // processed.
    m_ownThread->wait();
    delete m_ownThread;
}

// Made on the first request, on this object's thread: making it loads the
// network plugins, which the program's start should not wait for.
QNetworkAccessManager* TLHttpDownLoad::network()
{
    // Created without a parent and deleted in shutDown.
    if (!m_manager)
        m_manager = new QNetworkAccessManager;
    return m_manager;
}

void TLHttpDownLoad::shutDown()
{
    // Replies are aborted while the manager still exists; the aborted replies finish through
    // onFinished, which releases their tasks.
    stopAllReplies();
    delete m_manager;
    m_manager = nullptr;
    const std::lock_guard<std::mutex> ordered(m_mutex);
}

bool TLHttpDownLoad::isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

bool TLHttpDownLoad::hasSha256(const QString& path, const QByteArray& sha256)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty expected digest always gives false. The digest is compared as lowercase hex, so an
    // upper-case expected digest still matches.
    return !sha256.isEmpty() && file.open(QIODevice::ReadOnly) && hash.addData(&file)
        && hash.result().toHex() == sha256.toLower();
}

int TLHttpDownLoad::downLoad(const QString& url, QString name, QString dir, bool keepExisting,
                             const QByteArray& sha256)
{
    // The checks run in order, and each failing return value tells the caller why nothing started;
    // only Started means a request follows on the worker thread.
    if (dir.isEmpty())
        dir = defaultFolder();
    if (!QDir(dir).exists()) {
        qWarning() << "false: TLHttpDownLoad :downLoad (), dir is empty!" << dir;
        return DirNotFound;
    }
    if (name.isEmpty())
        name = fileNameFromUrl(url);
    if (!isPlainFileName(name)) {
        qWarning() << "TLHttpDownLoad: Invalid url." << url;
        return InvalidUrl;
    }
    // Without keepExisting a leftover partial file is discarded so the download starts from byte
    // 0; with it, the temp file is resumed.
    if (!keepExisting && !isDownLoading(url))
        QFile::remove(dir + "/" + name + kTempSuffix);
    if (!isWebUrl(QUrl(url, QUrl::TolerantMode))) {
        qWarning() << "TLHttpDownLoad: Invalid url." << url;
        return InvalidUrl;
    }
    if (isDownLoading(url)) {
        qWarning() << "TLHttpDownLoad: Url is downloading." << url;
        return UrlDownloading;
    }
    // With keepExisting an existing final file counts as done, and sigFinished with 1.0 is emitted
    // on the caller's thread before returning. Otherwise the new download gets a free name beside
    // the existing file.
    if (QFile::exists(dir + "/" + name)) {
        if (keepExisting) {
            qWarning() << "TLHttpDownLoad: File is download finished already." << url;
            emit sigFinished(url, 1.0, dir + "/" + name);
            return AlreadyFinished;
        }
        name = freeFileName(dir, name);
        qWarning() << "TLHttpDownLoad: File is download exist already." << url << "Turn to" << name;
    }
    QFile temp(dir + "/" + name + kTempSuffix);
    // Opening in Append mode creates the temp file without truncating it, and fails early when the
    // folder is not writable.
    if (!temp.open(QIODevice::Append))
        return TempFileError;
    temp.close();
    // From here the worker thread owns the request, and the caller learns the outcome only through
    // signals.
    emit sigToDownLoad(url, name, dir, sha256);
    return Started;
}

// Nothing is put in the home folder: without a folder of its own a file goes
// to the private update folder.
QString TLHttpDownLoad::defaultFolder()
{
    return RdAppPaths::instance()->updateFolder();
}

QString TLHttpDownLoad::freeFileName(const QString& dir, const QString& name)
{
    QFileInfo info(dir + "/" + name);
    QString candidate = name;
    while (info.exists()) {
        // Each round appends one random digit to the previous candidate's base name: "a.exe" may
        // become "a7.exe", then "a74.exe" if that name is taken too. For "a.tar.gz" the digit goes
        // before ".gz".
        candidate = info.completeBaseName() + QString::number(QRandomGenerator::global()->bounded(10));
        if (!info.suffix().isEmpty())
            candidate += "." + info.suffix();
        info.setFile(dir + "/" + candidate);
    }
    return candidate;
}

QString TLHttpDownLoad::fileNameFromUrl(const QString& url)
{
    QString name = url.mid(url.lastIndexOf('/') + 1);
    const int query = name.indexOf('?');
    return query < 0 ? name : name.left(query);
}

bool TLHttpDownLoad::isDownLoading(const QString& url)
{
    // Locked because the caller's thread asks this while the worker thread adds and removes tasks.
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const DownLoadTask* task : qAsConst(m_tasks)) {
        if (task->url == url)
            return true;
    }
    return false;
}

void TLHttpDownLoad::onDownLoad(QString url, QString name, QString path, QByteArray sha256)
{
    startRequest(url, name, path, sha256);
}

void TLHttpDownLoad::startRequest(const QString& url, const QString& name, const QString& path,
                                  const QByteArray& sha256)
{
    auto* file = new QFile(path + "/" + name + kTempSuffix);
    if (!file->open(QIODevice::Append)) {
        delete file;
        return;
    }
    // The size of the partial file is the resume point: with 1000 bytes on disk the request asks
    // for "bytes=1000-".
    const qint32 offset = static_cast<qint32>(file->size());
    QNetworkRequest request = makeRequest(QUrl(url, QUrl::TolerantMode));
    if (offset > 0)
        request.setRawHeader("Range", QStringLiteral("bytes=%1-").arg(offset).toLatin1());
    QNetworkReply* reply = network()->get(request);
    addTask(reply, file, offset, sha256);
}

void TLHttpDownLoad::addTask(QNetworkReply* reply, QFile* file, qint32 resumeOffset, const QByteArray& sha256)
{
    auto* task = new DownLoadTask;
    task->file = file;
    task->reply = reply;
    task->resumeOffset = resumeOffset;
    task->url = reply->request().url().toString();
    task->sha256 = sha256;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.insert(reply, task);
    }
    // The reply is the timer's context, so the overall timeout is dropped if the reply is deleted
    // first; abort ends the reply through finished.
    QTimer::singleShot(kTotalTimeoutMs, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::downloadProgress, this, &TLHttpDownLoad::onDownloadProgress);
    connect(reply, &QNetworkReply::finished, this, &TLHttpDownLoad::onFinished);
    connect(reply, &QNetworkReply::readyRead, this, &TLHttpDownLoad::onReadyRead);
}

DownLoadTask* TLHttpDownLoad::taskOf(QNetworkReply* reply)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.value(reply, nullptr);
}

// A server that ignores the Range header sends the whole file again: the
// partial data is dropped rather than having the full body appended to it.
void TLHttpDownLoad::restartIfRangeIgnored(DownLoadTask* task)
{
    // Only a resumed request can be affected; a 206 answer continues the partial file.
    if (task->resumeOffset == 0)
        return;
    if (task->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    qDebug() << "TLHttpDownLoad::restartIfRangeIgnored" << "range ignored, starting over" << task->url;
    // Truncates the file and zeroes the offset, so later calls return at once and progress counts
    // from the start.
    task->file->resize(0);
    task->resumeOffset = 0;
}

void TLHttpDownLoad::onReadyRead()
{
    DownLoadTask* task = taskOf(qobject_cast<QNetworkReply*>(sender()));
    if (!task)
        return;
    // Checked before writing, so that a full body answered with 200 replaces the partial data
    // instead of being appended to it.
    restartIfRangeIgnored(task);
    task->file->write(task->reply->readAll());
    // The cap is tested on the file as written, which also covers bodies sent without an announced
    // length.
    if (task->file->size() > kMaxFileBytes)
        dropOversized(task);
}

// A file over the size cap is not kept for resuming: the next try starts empty.
void TLHttpDownLoad::dropOversized(DownLoadTask* task)
{
    qWarning() << "TLHttpDownLoad::dropOversized" << "file too large, aborted" << task->url;
    task->file->resize(0);
    task->resumeOffset = 0;
    // The abort makes the reply finish, and onFinished then finds an incomplete, empty file.
    task->reply->abort();
}

void TLHttpDownLoad::onError(QNetworkReply::NetworkError code)
{
    qDebug() << "TLHttpDownLoad::onError" << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
}

void TLHttpDownLoad::onDownloadProgress(qlonglong receive, qlonglong total)
{
    // A zero count carries no data; the first real progress also triggers the range check.
    if (receive == 0)
        return;
    DownLoadTask* task = taskOf(qobject_cast<QNetworkReply*>(sender()));
    if (!task)
        return;
    restartIfRangeIgnored(task);
    emit sigDownloadProgress(task->url, receive, total, task->file->fileName());
    // Without a length from the server the full size is unknown, resumed or not.
    if (announcedTotal(task->reply, total) <= 0)
        return;
    // total covers only this reply's body, so adding the resume offset gives the whole file. With
    // 4000 bytes on disk and a 206 answer of 6000 bytes, the sum is 10000, and the percentage is
    // the file's size over that.
    const qint64 sum = total + task->resumeOffset;
    if (sum > kMaxFileBytes) {
        dropOversized(task);
        return;
    }
    // Kept for onFinished, which treats a transfer as complete only once it reaches this size.
    task->expectedSize = static_cast<qint32>(sum);
    // Flushed so that the size used for the percentage includes buffered writes.
    task->file->flush();
    emit sigDownLoadPercent(task->url, double(task->file->size()) / double(sum), task->file->fileName());
}

void TLHttpDownLoad::onFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    DownLoadTask* task = taskOf(reply);
    if (!task)
        return;
    // Everything needed is copied out before releaseTask deletes the task and its file.
    const QString url = task->url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    task->file->flush();
    const qint64 size = task->file->size();
    QString file = task->file->fileName();
    const bool transferred = reply->error() == QNetworkReply::NoError;
    task->file->close();
    const qint32 expectedSize = task->expectedSize;
    const QByteArray sha256 = task->sha256;
    releaseTask(reply);

    // No status means no HTTP response arrived, for example on a connection failure or an abort
    // before the headers; the temp file is kept for resuming.
    if (!status.isValid()) {
        emit sigFinished(url, -1.0, QString());
        emit sigError(url, -1);
        return;
    }
    const int code = status.toInt();
    qDebug() << "TLHttpDownLoad::onFinished" << "code =" << code;
    // Redirects are followed, so a 3xx left here is one that was refused.
    if (code < 200 || code > 299) {
        // An error answer's body is not part of the file, so the temp file is removed rather than
        // resumed.
        QFile::remove(file);
        emit sigFinished(url, -1.0, QString());
        emit sigError(url, code);
        return;
    }
    // Qt may report a body without a length as transferred when its
    // connection closed before the last chunk: only the announced length or
    // the known digest tells a complete file.
    const bool complete = (transferred && expectedSize > 0 && size >= expectedSize) || hasSha256(file, sha256);
    // Example: 10000 of 10000 bytes gives 1.0. Without a known size, only a matching digest gives
    // 1.0; otherwise the ratio is 0.0.
    const double ratio = expectedSize > 0 ? double(size) / double(expectedSize) : (complete ? 1.0 : 0.0);
    const QString target = file.left(file.size() - kTempSuffix.size());
    // Renaming drops ".temp". If the rename fails, for example because the target name exists, the
    // ".temp" path is reported, so callers can tell the file is not final.
    if (complete && QFile::rename(file, target))
        file = target;
    emit sigFinished(url, ratio, file);
}

void TLHttpDownLoad::releaseTask(QNetworkReply* reply)
{
    DownLoadTask* task = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        task = m_tasks.take(reply);
    }
    // Disconnected first so that the abort below does not re-enter onFinished or the other
    // handlers; deleteLater is used because this may run inside the reply's own signal.
    reply->disconnect(this);
    reply->abort();
    reply->close();
    reply->deleteLater();
    // The task owns its QFile, while the reply is released through deleteLater above.
    delete task->file;
    delete task;
}

void TLHttpDownLoad::onDownLoad(QNetworkReply* reply, QString path)
{
    QString name;
    // Takes the file name from a Content-disposition header: "attachment; filename=a.zip" gives
    // "a.zip". When the header appears more than once, the last one wins.
    for (const QNetworkReply::RawHeaderPair& header : reply->rawHeaderPairs()) {
        if (header.first != "Content-disposition")
            continue;
        qDebug() << "TLHttpDownLoad::onDownLoad" << header.second;
        name = QString::fromUtf8(header.second).remove("filename=").remove("attachment; ");
    }
    // Falls back to the URL's last segment when the header is missing or does not give a plain
    // file name.
    if (!isPlainFileName(name))
        name = fileNameFromUrl(reply->url().toString());
    if (!isPlainFileName(name)) {
        qWarning() << "TLHttpDownLoad::onDownLoad" << "no usable file name" << reply->url().toString();
        return;
    }
    const QString dir = path.isEmpty() ? defaultFolder() : path;
    if (QFile::exists(dir + "/" + name)) {
        const QString freeName = freeFileName(dir, name);
        qWarning() << "TLHttpDownLoad: File is download exist already." << reply->url().toString() << "Turn to"
                   << freeName;
        name = freeName;
    }
    if (!isDownLoading(reply->url().toString()))
        QFile::remove(dir + "/" + name + kTempSuffix);
    auto* file = new QFile(dir + "/" + name + kTempSuffix);
    if (!file->open(QIODevice::Append)) {
        delete file;
        return;
    }
    // Handed-over replies start at offset 0 with no digest, so only a length announced by the
    // server can mark them complete.
    addTask(reply, file, 0, QByteArray());
    // Errors on these replies are only logged; the outcome still comes from onFinished.
    connect(reply, &QNetworkReply::errorOccurred, this, &TLHttpDownLoad::onError);
}

void TLHttpDownLoad::onStopDownLoad(QString url)
{
    QNetworkReply* found = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it) {
            if (it.value()->url == url) {
                found = it.key();
                break;
            }
        }
    }
    // Aborted outside the lock because aborting can run onFinished, which takes the same mutex.
    if (found)
        found->abort();
}

void TLHttpDownLoad::onStopAllDownLoad()
{
    stopAllReplies();
}

void TLHttpDownLoad::stopAllReplies()
{
    QList<QNetworkReply*> replies;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The keys are copied under the lock and aborted after it, for the same reason as in
        // onStopDownLoad.
        replies = m_tasks.keys();
    }
    for (QNetworkReply* reply : replies)
        reply->abort();
}

void TLHttpDownLoad::onGetUrlSize(QString url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!isWebUrl(parsed)) {
        qWarning() << "TLHttpDownLoad: Invalid url." << url;
        return;
    }
    // A separate request not entered in m_tasks, so isDownLoading and the stop calls do not see
    // it.
    QNetworkReply* reply = network()->get(makeRequest(parsed));
    // Deleted after the stall timeout whether or not a size arrived.
    QTimer::singleShot(kStallTimeoutMs, reply, &QNetworkReply::deleteLater);
    connect(reply, &QNetworkReply::downloadProgress, this, &TLHttpDownLoad::onDownloadProgressGetSize);
}

void TLHttpDownLoad::onDownloadProgressGetSize(qlonglong receive, qlonglong total)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || receive <= 0 || announcedTotal(reply, total) <= 0)
        return;
    // Disconnected first so that later progress from the same reply cannot report the size again
    // before the reply is deleted.
    reply->disconnect(this);
    emit sigUrlSize(reply->request().url().toString(), total);
    reply->deleteLater();
}
