#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

class QSettings;
class RdFeedBackDialog;
class RdHttpManager;

// The usage record and the user's feedback, posted to the monitoring server
// through the HTTP poster. A reply marks the usage record as sent, or tells
// the feedback dialog how its post went.
class RdUsagePoster : public QObject
{
    Q_OBJECT
public:
    RdUsagePoster(RdHttpManager* http, RdFeedBackDialog* feedbackDialog, QObject* parent = nullptr);
    ~RdUsagePoster() override;

    // Posts the usage record while the settings ask for it ("0") and name
    // the monitoring server.
    void postUsageRecord();
    // Posts what the feedback dialog holds.
    void postFeedback();
    // The server's reply to the last post; empty when none arrived.
    void onReply(const QByteArray& reply);

    // The JSON bodies, compact, keys sorted.
    static QByteArray buildUsageLogJson(const QDateTime& now);
    static QByteArray buildFeedbackJson(const QString& contact, const QString& description, const QString& msgType);
    static QString getMacAddress();
    static QString platformName(const QString& productVersion);

private:
    enum PostKind { Feedback = 0, UsageRecord = 1 };

    RdHttpManager* m_http = nullptr;
    RdFeedBackDialog* m_feedbackDialog = nullptr;
    PostKind m_postKind = Feedback;
    // Open until the usage record was accepted.
    std::unique_ptr<QSettings> m_settings;
};
