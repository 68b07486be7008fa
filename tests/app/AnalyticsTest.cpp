// Usage analytics against a collector of the test's own on 127.0.0.1: which hits go out under which consent
// and activity, and that every value arrives intact.

#include "support/AppHarness.h"

#include "jsengine/GAnalytics.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

namespace {

// A minimal HTTP server: keeps the body of every POST it receives and answers 200.
class Collector : public QObject {
public:
    Collector()
    {
        m_Server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) {
                        return;
                    }
                    const QByteArray head = buffer->left(end).toLower();
                    const int at = head.indexOf("content-length:");
                    const int length
                        = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
                    if (buffer->size() < end + 4 + length) {
                        return;
                    }
                    m_Paths.append(QString::fromLatin1(buffer->left(buffer->indexOf("\r\n"))));
                    m_Bodies.append(buffer->mid(end + 4, length));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    buffer->clear();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/collect").arg(m_Server.serverPort()); }

    // Waits for `count` hits in all; false on time-out.
    bool WaitFor(int count, int timeoutMs = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_Bodies.size() < count && timer.elapsed() < timeoutMs) {
            AppHarness::Spin(5);
        }
        return m_Bodies.size() >= count;
    }

    QTcpServer m_Server;
    QList<QByteArray> m_Bodies;
    QStringList m_Paths;
};

std::unique_ptr<Collector> gCollector;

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
        gCollector->m_Bodies.clear();
        gCollector->m_Paths.clear();
    }

    void SetState(bool active, int status)
    {
        AppHarness::Qml(QStringLiteral("quenvar.dataCollectionStatus = %1; quenvar.active = %2")
                            .arg(status)
                            .arg(active ? QStringLiteral("true") : QStringLiteral("false")));
        AppHarness::Spin(100);
        gCollector->m_Bodies.clear();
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
        const bool arrived = gCollector->WaitFor(1, row.sent ? 3000 : 300);
        EXPECT_EQ(arrived, row.sent) << "active " << row.active << ", status " << row.status << ", forced "
                                     << row.forceActive << "/" << row.forceCollection;
        if (arrived) {
            const QByteArray& body = gCollector->m_Bodies.front();
            EXPECT_EQ(Value(body, "t"), QStringLiteral("event"));
            EXPECT_EQ(Value(body, "ec"), QStringLiteral("Features"));
            EXPECT_EQ(Value(body, "ea"), QStringLiteral("Export"));
            EXPECT_EQ(Value(body, "tid"), QStringLiteral("UA-0000000-0"));
            EXPECT_EQ(Value(body, "an"), QStringLiteral("quenvar"));
            EXPECT_TRUE(gCollector->m_Paths.front().startsWith(QStringLiteral("POST /collect ")));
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
    EXPECT_EQ(Value(gCollector->m_Bodies[0], "ec"), category);
    EXPECT_EQ(Value(gCollector->m_Bodies[0], "ea"), action);
    const QString client = Value(gCollector->m_Bodies[0], "cid");
    EXPECT_FALSE(client.isEmpty());
    EXPECT_EQ(Value(gCollector->m_Bodies[1], "cid"), client);
    EXPECT_EQ(client, jsengine::GAnalytics::GetInstance()->GetClientId());
}

TEST_F(AnalyticsTest, ScreenViewsFollowTheScreenNameAndPause)
{
    SetState(true, 2);
    AppHarness::Qml(QStringLiteral("quenvar.currentScreenName = 'AnimCurvesView'"));
    AppHarness::Qml(QStringLiteral("quenvar.currentScreenName = 'AnimCurvesView'"));
    ASSERT_TRUE(gCollector->WaitFor(1));
    AppHarness::Spin(200);
    EXPECT_EQ(gCollector->m_Bodies.size(), 1) << "the same name twice is one view";
    const QByteArray& view = gCollector->m_Bodies.front();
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
