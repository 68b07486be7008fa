// Usage analytics against a collector of the test's own on 127.0.0.1: which hits go out under which consent
// and activity, and that every value arrives intact.

#include "support/AppHarness.h"
#include "support/LoopbackHttpServer.h"

#include "jsengine/GAnalytics.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

namespace {

QString Value(const QByteArray& body, const char* name)
{
    for (const QString& pair : QString::fromLatin1(body).split(QLatin1Char('&'))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        if (pair.left(equals) == QLatin1String(name)) {
            return QUrl::fromPercentEncoding(pair.mid(equals + 1).toLatin1());
        }
    }
    return QString();
}

// The test's collector: every hit it received, answered with 200.
class Collector {
public:
    Collector()
        : m_Server([](const HttpRequest&) { return HttpAnswer(); })
    {
    }

    QString Url() const { return m_Server.Url(QStringLiteral("/collect")).toString(); }

    // Waits for `count` hits since the last Clear; false on time-out. A hit that is sent arrives however long a
    // loaded machine takes, so the default time-out is only there to end a test that would otherwise hang; a
    // short one is for hits that must not come, which a loaded machine can only send later, never sooner.
    bool WaitFor(int count, int timeoutMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        while (Hits() < count && timer.elapsed() < timeoutMs) {
            AppHarness::Spin(5);
        }
        return Hits() >= count;
    }

    // The first event hit since the last Clear, or -1: a change of state sends a screen view along, which a loaded
    // machine may deliver after the clear, before or after the event.
    int FirstEvent() const
    {
        for (int index = 0; index < Hits(); ++index) {
            if (Value(Hit(index).Body, "t") == QLatin1String("event")) {
                return index;
            }
        }
        return -1;
    }

    // Waits for an event hit since the last Clear; false on time-out (see WaitFor).
    bool WaitForEvent(int timeoutMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        while (FirstEvent() < 0 && timer.elapsed() < timeoutMs) {
            AppHarness::Spin(5);
        }
        return FirstEvent() >= 0;
    }

    int Hits() const { return m_Server.Requests().size() - m_Seen; }
    const HttpRequest& Hit(int index) const { return m_Server.Requests()[m_Seen + index]; }
    void Clear() { m_Seen = m_Server.Requests().size(); }

private:
    LoopbackHttpServer m_Server;
    int m_Seen = 0;
};

std::unique_ptr<Collector> gCollector;

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gCollector) {
            gCollector = std::make_unique<Collector>();
            // Read once, when the client is made during the start-up.
            qputenv(jsengine::GAnalytics::kUrlVariable, gCollector->Url().toUtf8());
        }
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_EQ(jsengine::GAnalytics::GetInstance()->GetCollectionUrl().toString(), gCollector->Url());
        // Let the start-up's own hits, if any, arrive before counting.
        AppHarness::Spin(200);
        gCollector->Clear();
    }

    void SetState(bool active, int status)
    {
        AppHarness::Qml(QStringLiteral("quenvar.dataCollectionStatus = %1; quenvar.active = %2")
                            .arg(status)
                            .arg(active ? QStringLiteral("true") : QStringLiteral("false")));
        AppHarness::Spin(100);
        gCollector->Clear();
    }
};

TEST_F(AnalyticsTest, EventsGoOutOnlyWithConsentAndActivityUnlessForced)
{
    const struct {
        bool active;
        int status;
        bool forceActive;
        bool forceCollection;
        bool sent;
    } rows[] = {
        { true, 2, false, false, true },
        { true, 1, false, false, false },
        { true, 0, false, false, false },
        { false, 2, false, false, false },
        { false, 2, true, false, true },
        { true, 1, false, true, true },
        { false, 1, false, true, false },
        { false, 0, true, true, true },
    };
    for (const auto& row : rows) {
        SetState(row.active, row.status);
        jsengine::GAnalytics::GetInstance()->SendEvent(
            QStringLiteral("Features"), QStringLiteral("Export"), row.forceActive, row.forceCollection);
        const bool arrived = row.sent ? gCollector->WaitForEvent() : gCollector->WaitForEvent(300);
        EXPECT_EQ(arrived, row.sent) << "active " << row.active << ", status " << row.status << ", forced "
                                     << row.forceActive << "/" << row.forceCollection;
        if (arrived) {
            const HttpRequest& hit = gCollector->Hit(gCollector->FirstEvent());
            const QByteArray& body = hit.Body;
            EXPECT_EQ(Value(body, "t"), QStringLiteral("event"));
            EXPECT_EQ(Value(body, "ec"), QStringLiteral("Features"));
            EXPECT_EQ(Value(body, "ea"), QStringLiteral("Export"));
            EXPECT_EQ(Value(body, "tid"), QStringLiteral("UA-0000000-0"));
            EXPECT_EQ(Value(body, "an"), QStringLiteral("quenvar"));
            EXPECT_EQ(hit.Method, QByteArray("POST"));
            EXPECT_EQ(hit.Target, QByteArray("/collect"));
        }
    }
}

TEST_F(AnalyticsTest, ValuesArriveIntactAndTheClientIdStaysTheSame)
{
    SetState(true, 2);
    const QString category = QStringLiteral("Rating & more=yes");
    const QString action = QStringLiteral("Très bien +1 % ✓");
    jsengine::GAnalytics::GetInstance()->SendEvent(category, action, false, false);
    jsengine::GAnalytics::GetInstance()->SendEvent(QStringLiteral("Features"), QStringLiteral("Export"), false, false);
    ASSERT_TRUE(gCollector->WaitFor(2));
    EXPECT_EQ(Value(gCollector->Hit(0).Body, "ec"), category);
    EXPECT_EQ(Value(gCollector->Hit(0).Body, "ea"), action);
    const QString client = Value(gCollector->Hit(0).Body, "cid");
    EXPECT_FALSE(client.isEmpty());
    EXPECT_EQ(Value(gCollector->Hit(1).Body, "cid"), client);
    EXPECT_EQ(client, jsengine::GAnalytics::GetInstance()->GetClientId());
}

TEST_F(AnalyticsTest, ScreenViewsFollowTheScreenNameAndPause)
{
    SetState(true, 2);
    AppHarness::Qml(QStringLiteral("quenvar.currentScreenName = 'AnimCurvesView'"));
    AppHarness::Qml(QStringLiteral("quenvar.currentScreenName = 'AnimCurvesView'"));
    ASSERT_TRUE(gCollector->WaitFor(1));
    AppHarness::Spin(200);
    EXPECT_EQ(gCollector->Hits(), 1) << "the same name twice is one view";
    const QByteArray& view = gCollector->Hit(0).Body;
    EXPECT_EQ(Value(view, "t"), QStringLiteral("screenview"));
    EXPECT_EQ(Value(view, "cd"), QStringLiteral("AnimCurvesView"));
    EXPECT_TRUE(jsengine::GAnalytics::GetInstance()->IsResending());

    SetState(true, 1);
    EXPECT_FALSE(jsengine::GAnalytics::GetInstance()->IsResending());
    AppHarness::Qml(QStringLiteral("quenvar.currentScreenName = 'CameraView'"));
    EXPECT_FALSE(gCollector->WaitFor(1, 300)) << "no view without consent";
    EXPECT_EQ(jsengine::GAnalytics::GetInstance()->GetLastScreenName(), QStringLiteral("CameraView"));
}

TEST(AnalyticsClientId, IsAHardwareAddressOrAnUpperCaseUuid)
{
    const QString id = jsengine::AnalyticsClientId();
    const bool uuid = id.size() == 36 && id == id.toUpper() && !id.contains(QLatin1Char('{'));
    const bool hardware = id.count(QLatin1Char(':')) == 5;
    EXPECT_TRUE(uuid || hardware) << id.toStdString();
}

} // namespace

} // namespace velk::test
