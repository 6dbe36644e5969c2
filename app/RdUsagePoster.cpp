/*
 * Posts two kinds of JSON report through a shared HTTP helper: a one-time usage record and the
 * feedback typed into the dialog. Both bodies share a product block and a user block built from
 * the host name, the platform and the address of the first active network interface. One helper
 * and one m_postKind serve both posts, and onReply reads that field to decide what a reply means.
 * A post started before the previous reply arrives therefore changes how that reply is handled.
 * The usage record's settings object stays open until a successful reply marks it as sent.
 */
#include "RdUsagePoster.h"

#include "RdAppSettings.h"
#include "RdFeedBackDialog.h"
#include "RdHttpManager.h"

#include <QDebug>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

RdUsagePoster::RdUsagePoster(RdHttpManager* http, RdFeedBackDialog* feedbackDialog, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_feedbackDialog(feedbackDialog)
{
}

RdUsagePoster::~RdUsagePoster() = default;

void RdUsagePoster::postUsageRecord()
{
    // Kept in a member so onReply writes the sent flag to the same file.
    m_settings = std::make_unique<QSettings>(RdAppSettings::filePath(), QSettings::IniFormat);
    // Posts only when the flag is exactly "0"; a missing key reads as empty and also skips, and
    // onReply sets "1" after a success.
    if (m_settings->value("Info/buserStat").toString() != "0")
        return;
    const QUrl url = RdAppSettings::serverUrl("Server/monitor", "/receiveLog");
    if (url.isEmpty()) {
        qDebug() << "RdUsagePoster::postUsageRecord" << "no monitoring server set";
        return;
    }
    m_http->setUrl(url.toString());
    m_postKind = UsageRecord;
    m_http->doPost(buildUsageLogJson(QDateTime::currentDateTime()));
}

QString RdUsagePoster::platformName(const QString& productVersion)
{
    // Exact versions, compared without case: "8.1" gives "Windows 8" and "7 SP 1" gives "Windows
    // 7"; any other string, such as "11", is returned unchanged.
    static const QList<QPair<QString, QString>> kNames = {
        {"10", "Windows 10"}, {"8.1", "Windows 8"}, {"7 SP 1", "Windows 7"}};
    for (const auto& name : kNames) {
        if (productVersion.compare(name.first, Qt::CaseInsensitive) == 0)
            return name.second;
    }
    return productVersion;
}

QString RdUsagePoster::getMacAddress()
{
    QString mac;
    for (const QNetworkInterface& device : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = device.flags();
        // Takes the first interface that is up, running and not loopback, in the order Qt lists
        // them; with none, the result is empty.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack)) {
            mac = device.hardwareAddress();
            break;
        }
    }
    qDebug() << "Mac:" << mac;
    return mac;
}

namespace {

QJsonObject userInfo(const QString& contact)
{
    return QJsonObject{{"contact", contact},
                       {"country", "CN"},
                       {"deviceId", RdUsagePoster::getMacAddress()},
                       {"deviceName", QHostInfo::localHostName()},
                       {"platform", RdUsagePoster::platformName(QSysInfo::productVersion())}};
}

QJsonObject productInfo()
{
    return QJsonObject{{"product", QStringLiteral("岚签助手")}, {"version", "1.0.1.5"}};
}

} // namespace

QByteArray RdUsagePoster::buildUsageLogJson(const QDateTime& now)
{
    // The usage record carries no contact, so its user block has an empty contact field.
    const QJsonObject body{{"bizType", "userStat"},
                           {"desc", ""},
                           {"level", "info"},
                           {"productInfo", productInfo()},
                           {"time", now.toString("yyyy-MM-dd hh:mm::ss")},
                           {"type", "logReq"},
                           {"userInfo", userInfo(QString())}};
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    qDebug() << "RdUsagePoster::buildUsageLogJson" << json;
    return json;
}

// The body holds what the user typed, contact details included: only its size is logged.
QByteArray RdUsagePoster::buildFeedbackJson(const QString& contact, const QString& description,
                                            const QString& msgType)
{
    const QJsonObject body{{"desc", description},
                           {"msgType", msgType},
                           {"productInfo", productInfo()},
                           {"type", "feedbackReq"},
                           {"userInfo", userInfo(contact)}};
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    qDebug() << "RdUsagePoster::buildFeedbackJson" << json.size() << "bytes";
    return json;
}

void RdUsagePoster::postFeedback()
{
    const QByteArray body = buildFeedbackJson(m_feedbackDialog->contact(), m_feedbackDialog->description(),
                                              m_feedbackDialog->feedbackType());
    const QUrl url = RdAppSettings::serverUrl("Server/monitor", "/receiveFeedback");
    if (url.isEmpty()) {
        // With no server the dialog is told at once and committing is enabled again, since no
        // reply will come to do it.
        m_feedbackDialog->setStatus(tr("No feedback server is set, so the feedback cannot be sent."), false);
        m_feedbackDialog->enableCommit();
        return;
    }
    m_http->setUrl(url.toString());
    m_postKind = Feedback;
    m_http->doPost(body);
}

// An empty reply means no answer arrived: a failure. Any other reply that is
// not a JSON object counts as accepted.
void RdUsagePoster::onReply(const QByteArray& reply)
{
    // Worked cases: an empty reply gives -1, a failure; "ok" is not an object and stays 0, a
    // success; {"code":5} fails; an object without a code reads as 0, a success.
    int code = reply.isEmpty() ? -1 : 0;
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        code = object.value("code").toInt();
        qDebug() << "RdUsagePoster::onReply" << "post mesg:" << object.value("msg").toString();
    }
    if (code != 0) {
        if (m_postKind == Feedback) {
            m_feedbackDialog->setStatus(tr("Network error, sending failed"), false);
            m_feedbackDialog->enableCommit();
        }
        return;
    }
    if (m_postKind == UsageRecord) {
        // Null when an earlier success has already reset it or when postUsageRecord never ran; the
        // reset closes the settings once the flag is written.
        if (m_settings) {
            m_settings->setValue("Info/buserStat", "1");
            m_settings.reset();
        }
        return;
    }
    m_feedbackDialog->setStatus(tr("Sent successfully"), true);
    // After 800 ms the dialog is closed and cleared; the timer is tied to this object, so it is
    // dropped if this object is destroyed first.
    QTimer::singleShot(800, this, [this] {
        m_feedbackDialog->close();
        m_feedbackDialog->reset();
    });
}
