#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Posts JSON bodies to one address at a time. Only http and https addresses
// are used; every post answers exactly once through sigPostFinish, with an
// empty body when nothing was sent or no answer arrived.
class RdHttpManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    explicit RdHttpManager(QObject* parent = nullptr);

    void setUrl(const QString& url);
    void doPost(const QByteArray& json);

signals:
    void sigPostFinish(QByteArray reply);

private:
    QNetworkAccessManager* network();
    void onReplyFinished(QNetworkReply* reply);
    void onReplyProgress(QNetworkReply* reply, qint64 received);

    QNetworkAccessManager* m_manager = nullptr;
    QUrl m_url;
};
