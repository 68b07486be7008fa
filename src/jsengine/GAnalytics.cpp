/*
 * Builds form-encoded hits and posts them to the configured collector. The constructor prepares
 * one prefix per hit type from values that are read once; each send appends its own pairs and
 * hands the body to Post. Calls from the interface are remembered before the consent check, so the
 * call list grows even when no hit goes out. A repeating timer sends the last screen name again
 * until it is paused.
 */
#include "jsengine/GAnalytics.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/JSWrapperFenlo.h"

#include <QGuiApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QSysInfo>
#include <QUuid>

namespace velk::jsengine {

namespace {

// 300000 ms is five minutes; each screen view that passes the consent check starts the count
// afresh.
constexpr int kResendIntervalMs = 300000;
constexpr int kKeptCalls = 64;
const QString kPropertyId = QStringLiteral("UA-0000000-0");

// The leading ampersand lets pairs be chained straight after "v=1". Only the value is encoded, so
// the name must be plain text: "a b&c" under "cd" gives "&cd=a%20b%26c".
QByteArray Pair(const char* name, const QString& value)
{
    return QByteArray("&") + name + '=' + QUrl::toPercentEncoding(value);
}

QString ScreenResolution()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return QStringLiteral("0x0");
    }
    return QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height());
}

// Both conditions must hold, and any status but 2 blocks the hit; this is why SendEvent
// substitutes 2 when collection is forced.
bool CollectionAllowed(bool active, int status)
{
    return active && status == 2;
}

} // namespace

QString AnalyticsClientId()
{
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        if (network.flags().testFlag(QNetworkInterface::IsLoopBack) || network.hardwareAddress().isEmpty()) {
            continue;
        }
        return network.hardwareAddress();
    }
    // A new value on each call, so the constructor asks once and puts the same id into both
    // prefixes.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Locale, screen and version are read at the moment of the call; as the constructor keeps the
// result, a later change of screen or locale does not show in the hits.
QByteArray AnalyticsPrefix(const QString& hitType, const QString& clientId)
{
    QByteArray prefix = "v=1";
    prefix += Pair("tid", kPropertyId);
    prefix += Pair("cid", clientId);
    prefix += Pair("t", hitType);
    prefix += Pair("an", QStringLiteral("quenvar"));
    prefix += Pair("av", command::CommandImpl::GetVersion());
    prefix += Pair("ul", QLocale::system().name());
    prefix += Pair("sr", ScreenResolution());
    prefix += Pair("cd1", QSysInfo::prettyProductName());
    return prefix;
}

GAnalytics* GAnalytics::GetInstance()
{
    static GAnalytics* instance = [] {
        auto* client = new GAnalytics();
        // Made by whichever thread asks first; its timer and network must live on the GUI thread.
        if (QCoreApplication::instance() != nullptr && client->thread() != QCoreApplication::instance()->thread()) {
            // The network manager and the timer are children of the client and move with it. An
            // object can only be pushed away from its own thread, which holds here because this
            // thread has just made it.
            client->moveToThread(QCoreApplication::instance()->thread());
        }
        return client;
    }();
    return instance;
}

// A variable holding only blanks is trimmed to an empty address. The timer is set up but not
// started here.
GAnalytics::GAnalytics()
    : m_Url(QString::fromUtf8(qgetenv(kUrlVariable)).trimmed())
    , m_ClientId(AnalyticsClientId())
    , m_ResendTimer(this)
    , m_LastScreenName(QStringLiteral("CameraView"))
{
    m_Network = new QNetworkAccessManager(this);
    connect(m_Network, &QNetworkAccessManager::finished, this, &GAnalytics::GAHitFinished);
    m_ScreenViewPrefix = AnalyticsPrefix(QStringLiteral("screenview"), m_ClientId);
    m_EventPrefix = AnalyticsPrefix(QStringLiteral("event"), m_ClientId);
    m_ResendTimer.setInterval(kResendIntervalMs);
    connect(&m_ResendTimer, &QTimer::timeout, this, &GAnalytics::ResendLastScreenName);
}

void GAnalytics::Remember(const QString& call)
{
    m_Calls.append(call);
    while (m_Calls.size() > kKeptCalls) {
        m_Calls.removeFirst();
    }
}

// The timer starts even while collection is refused, so views begin to go out on a later tick once
// it is allowed.
void GAnalytics::ResumeScreenViews()
{
    Remember(QStringLiteral("ResumeScreenViews"));
    m_ResendTimer.start();
    SendScreenView(m_LastScreenName);
}

void GAnalytics::PauseScreenViews()
{
    Remember(QStringLiteral("PauseScreenViews"));
    m_ResendTimer.stop();
}

void GAnalytics::SetScreenName(const QString& screenName)
{
    Remember(QStringLiteral("SetScreenName:") + screenName);
    // Stored before the consent check, so a view refused now is still the one the timer sends
    // later.
    m_LastScreenName = screenName;
    SendScreenView(screenName);
}

void GAnalytics::ResendLastScreenName()
{
    SendScreenView(m_LastScreenName);
}

void GAnalytics::SendScreenView(const QString& screenName)
{
    if (!CollectionAllowed(JSWrapperFenlo::IsActive(), JSWrapperFenlo::GetDataCollectionStatus())) {
        return;
    }
    Post(m_ScreenViewPrefix + Pair("cd", screenName) + Pair("cd2", command::CommandImpl::GetDisplaySettingsSummary()));
    m_LastScreenName = screenName;
    // Restarting moves the next repeat a full interval past this view.
    m_ResendTimer.start();
}

void GAnalytics::SendEvent(const QString& category, const QString& action, bool forceActive, bool forceCollection)
{
    Remember(QStringLiteral("SendEvent:%1/%2/%3/%4")
                 .arg(category, action)
                 .arg(forceActive ? 1 : 0)
                 .arg(forceCollection ? 1 : 0));
    const bool active = forceActive || JSWrapperFenlo::IsActive();
    const int status = forceCollection ? 2 : JSWrapperFenlo::GetDataCollectionStatus();
    if (!CollectionAllowed(active, status)) {
        return;
    }
    Post(m_EventPrefix + Pair("ec", category) + Pair("ea", action));
    command::gLogger.WriteLogLine(QStringLiteral("Posting Event: %1 %2.").arg(category, action), 1);
}

void GAnalytics::Post(const QByteArray& body)
{
    // No address, no hit: nothing leaves the machine unless the deployment names a collector.
    if (!m_Url.isValid() || m_Url.isEmpty()) {
        return;
    }
    QNetworkRequest request(m_Url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_Network->post(request, body);
}

void GAnalytics::GAHitFinished(QNetworkReply* reply)
{
    // The manager leaves its replies to the receiver, and this one is still emitting, so deletion
    // waits for the event loop. The outcome is not read: a failed hit is not sent again.
    reply->deleteLater();
}

} // namespace velk::jsengine
