/*
 * doPost first checks the address, then posts the JSON through a network manager made on first
 * use. It bounds each post by time and by reply size, and onReplyFinished turns every outcome into
 * one sigPostFinish, which is empty on any failure.
 */
#include "RdHttpManager.h"

#include <QDebug>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

} // namespace

RdHttpManager::RdHttpManager(QObject* parent)
    : QObject(parent)
{
}

// Made on the first request: making it loads the network plugins, which a
// start that sends nothing should not wait for.
QNetworkAccessManager* RdHttpManager::network()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    return m_manager;
}

void RdHttpManager::setUrl(const QString& url)
{
    // In strict mode a malformed address gives an invalid QUrl, which isWebUrl then rejects.
    m_url = QUrl(url, QUrl::StrictMode);
}

void RdHttpManager::doPost(const QByteArray& json)
{
    if (!isWebUrl(m_url)) {
        qWarning() << "RdHttpManager::doPost" << "no http(s) address set, nothing sent";
        // Queued, so the empty answer arrives after doPost returns, just as a real reply would.
        QMetaObject::invokeMethod(this, [this] { emit sigPostFinish(QByteArray()); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Redirects from https to http are not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network()->post(request, json);
    // The transfer timeout only counts idle time; this timer aborts even a reply that trickles in.
    // Because its context is the reply, the timer goes away with the reply.
    QTimer::singleShot(kTimeoutMs, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64) { onReplyProgress(reply, received); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void RdHttpManager::onReplyProgress(QNetworkReply* reply, qint64 received)
{
    if (received <= kMaxReplyBytes)
        return;
    qWarning() << "RdHttpManager::onReplyProgress" << "reply too large, aborted";
    // Aborting ends the reply with an error, so onReplyFinished answers with an empty body.
    reply->abort();
}

void RdHttpManager::onReplyFinished(QNetworkReply* reply)
{
    // Deleted later because the reply is still read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // One byte past the cap is read so that an over-long body shows as a size above
    // kMaxReplyBytes.
    const QByteArray body = reply->read(kMaxReplyBytes + 1);
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || body.size() > kMaxReplyBytes) {
        qWarning() << "RdHttpManager::onReplyFinished" << "post failed:" << status << reply->errorString();
        emit sigPostFinish(QByteArray());
        return;
    }
    emit sigPostFinish(body);
}
