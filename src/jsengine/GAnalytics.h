#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velk::jsengine {

// The usage-analytics client: screen views and feature events as measurement-protocol hits, posted only while
// the application is active and the user has agreed to the collection of usage data, unless a caller forces
// either. Hits go to the address in QUENVAR_ANALYTICS_URL, read once when the client is made; without one
// nothing is ever sent. One per process, made on first use; it and its network belong to the GUI thread.
class GAnalytics : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kUrlVariable = "QUENVAR_ANALYTICS_URL";

    static GAnalytics* GetInstance();

    void ResumeScreenViews();
    void PauseScreenViews();
    void SetScreenName(const QString& screenName);
    void SendScreenView(const QString& screenName);
    void SendEvent(const QString& category, const QString& action, bool forceActive, bool forceCollection);

    QUrl GetCollectionUrl() const { return m_Url; }
    const QString& GetClientId() const { return m_ClientId; }
    const QString& GetLastScreenName() const { return m_LastScreenName; }
    bool IsResending() const { return m_ResendTimer.isActive(); }

    // The latest calls the interface made, oldest first ("ResumeScreenViews", "SetScreenName:<name>",
    // "SendEvent:<category>/<action>/<forceActive>/<forceCollection>"), whether or not a hit went out; the
    // interface's own tests read them. Only the last few are kept.
    const QStringList& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }

private slots:
    void ResendLastScreenName();
    void GAHitFinished(QNetworkReply* reply);

private:
    GAnalytics();

    void Remember(const QString& call);
    void Post(const QByteArray& body);

    QNetworkAccessManager* m_Network = nullptr;
    QUrl m_Url;
    QString m_ClientId;
    QByteArray m_ScreenViewPrefix;
    QByteArray m_EventPrefix;
    QTimer m_ResendTimer;
    QString m_LastScreenName;
    QStringList m_Calls;
};

// The hit bodies, each value percent-encoded. The client id is the first hardware address of a network
// interface that is not a loopback one, else an upper-case UUID made for the run.
QByteArray AnalyticsPrefix(const QString& hitType, const QString& clientId);
QString AnalyticsClientId();

} // namespace velk::jsengine
