/*
 * Runs the update check end to end against a loopback HTTP server: one request asks for the last
 * version, a second may fetch the installer. SetUp() points the service URL at the server and
 * TMPDIR at a directory of the test's own, so both the requests and the files left behind can be
 * inspected. A test usually fills the check answer, calls Check() to run until a report reaches
 * the user, then looks at the reports, the newUpdateAvailable signal, the server's requests or the
 * directory.
 */
#include "jsengine/CloudConnector.h"

#include "command/CommandImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "support/CommandHarness.h"
#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velk::jsengine::cloudconnectortest {

using test::HttpAnswer;
using test::HttpRequest;

// These are 30 bytes; Answer() announces this size unless told otherwise, so a full download
// matches the answer.
const QByteArray kInstaller = "installer bytes, a few of them";

class CloudConnectorTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_TRUE(m_Temp.isValid());
        m_OldTemp = qgetenv("TMPDIR");
        // Qt takes its temporary directory from TMPDIR on Unix, and the connector saves the
        // installer there. With a directory of its own, a test can tell that no file was left.
        qputenv("TMPDIR", QFile::encodeName(m_Temp.path()));
        int major = 0;
        int minor = 0;
        QString revision;
        // The running build number is the reference for the versions offered, so the tests do not
        // depend on a particular build.
        command::CommandImpl::GetVersionInformation(major, minor, m_LocalBuild, revision);
        // The handler reads the answer members at each request, so a test may replace them between
        // checks without restarting the server.
        m_Server = std::make_unique<test::LoopbackHttpServer>([this](const HttpRequest& request) {
            return request.Target.startsWith("/default/getLastUpdate") ? m_CheckAnswer : m_DownloadAnswer;
        });
        qputenv("QUENVAR_UPDATE_URL", m_Server->Url().toString().toUtf8());
        m_DownloadAnswer.Body = kInstaller;
    }

    void TearDown() override
    {
        qunsetenv("QUENVAR_UPDATE_URL");
        qputenv("TMPDIR", m_OldTemp);
        // The server goes before the fixture's members: its handler reads the answers, which are
        // declared after it and so would be destroyed first.
        m_Server.reset();
        CommandHarness::TearDown();
    }

    // A null link means the server's own file; an empty but non-null one would be sent as it is. A
    // negative size is replaced by the installer's.
    void Answer(const QString& version, const QString& link = QString(), double size = -1.0)
    {
        const QString target = link.isNull() ? m_Server->Url(QStringLiteral("/files/setup")).toString() : link;
        m_CheckAnswer.Body = QStringLiteral(R"({"data": {"version": "%1", "link": "%2", "file_size": %3}})")
                                 .arg(version, target)
                                 .arg(size < 0.0 ? kInstaller.size() : size)
                                 .toUtf8();
    }

    QString NextVersion(int buildOffset) const { return QStringLiteral("0.18.%1").arg(m_LocalBuild + buildOffset); }

    // Runs a check until the user is shown its outcome.
    void Check()
    {
        // Counting from the current total lets Check() run several times in a test without an
        // earlier report ending the wait.
        const size_t before = m_Bus->Reports().size();
        m_Connector.CheckForUpdate();
        // The wait runs the event loop, which the network replies need, and ends once a new report
        // is seen; the two-minute limit only matters when none comes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_Bus->Reports().size() > before; }, 120000));
        QCoreApplication::processEvents();
    }

    bool Reported(const std::string& text) const { return m_Bus->CountReports(text) > 0; }

    QTemporaryDir m_Temp;
    QByteArray m_OldTemp;
    int m_LocalBuild = 0;
    std::unique_ptr<test::LoopbackHttpServer> m_Server;
    HttpAnswer m_CheckAnswer;
    HttpAnswer m_DownloadAnswer;
    CloudConnector m_Connector;
};

TEST_F(CloudConnectorTest, NoServiceConfiguredSendsNothing)
{
    qunsetenv("QUENVAR_UPDATE_URL");
    m_Connector.CheckForUpdate();
    // Gives a request sent by mistake time to arrive before the server's list is read.
    QTest::qWait(100);
    EXPECT_TRUE(m_Server->Requests().isEmpty());
    // The check is counted though nothing is sent; the fixture's own connector starts from zero in
    // each test.
    EXPECT_EQ(m_Connector.GetCheckCount(), 1);
}

TEST_F(CloudConnectorTest, RequestAsksForTheLastUpdateOfNormalUsers)
{
    // The running build itself is offered, so no download follows and the check is the only
    // request.
    Answer(NextVersion(0));
    Check();
    ASSERT_EQ(m_Server->Requests().size(), 1);
    EXPECT_EQ(m_Server->Requests()[0].Method, "GET");
    EXPECT_EQ(m_Server->Requests()[0].Target, "/default/getLastUpdate?user_type=normal&OS=Windows");
}

TEST_F(CloudConnectorTest, OnlyANewerBuildNumberIsDownloaded)
{
    struct Case {
        QString Version;
        bool Downloads;
    };
    // Only the third part decides: with a local build of 50, 9.9.50 is not newer but 0.0.51 is. A
    // missing or unreadable third part here counts as up to date, not as a failed check.
    const std::vector<Case> cases = {
        { NextVersion(1), true },
        { QStringLiteral("9.9.%1").arg(m_LocalBuild), false },
        { QStringLiteral("0.0.%1").arg(m_LocalBuild + 1), true },
        { NextVersion(-1), false },
        { QStringLiteral("1.0"), false },
        { QStringLiteral("0.18.x%1").arg(m_LocalBuild + 1), false },
        { QString(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version.toStdString());
        m_Bus->Clear();
        QSignalSpy announced(GlobalSignals::GetInstance(), &GlobalSignals::newUpdateAvailable);
        Answer(c.Version);
        Check();
        EXPECT_EQ(announced.size(), c.Downloads ? 1 : 0);
        EXPECT_EQ(Reported("An update is available."), c.Downloads);
        EXPECT_EQ(Reported("This version is up to date."), !c.Downloads);
    }
}

TEST_F(CloudConnectorTest, DownloadedInstallerIsSavedWholeAndVerified)
{
    QSignalSpy announced(GlobalSignals::GetInstance(), &GlobalSignals::newUpdateAvailable);
    Answer(NextVersion(1));
    Check();
    const QString path = m_Temp.path() + QStringLiteral("/Quenvar-0.18.%1.dmg").arg(m_LocalBuild + 1);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("0.18.%1").arg(m_LocalBuild + 1));
    EXPECT_EQ(announced[0][1].toString(), path);
    EXPECT_EQ(announced[0][2].toDouble(), kInstaller.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kInstaller);
    file.close();
    EXPECT_TRUE(m_Connector.IsVerifiedInstaller(path));
    EXPECT_FALSE(m_Connector.IsVerifiedInstaller(m_Temp.path() + QStringLiteral("/other.dmg")));

    // A file changed after the download is no longer the verified installer.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("tampered");
    // Closing flushes the appended bytes to disk, so the next verification sees the changed file.
    file.close();
    EXPECT_FALSE(m_Connector.IsVerifiedInstaller(path));
}

TEST_F(CloudConnectorTest, FailedDownloadsLeaveNoInstaller)
{
    struct Case {
        const char* Name;
        HttpAnswer Download;
        double AnnouncedSize;
        const char* Report;
    };
    HttpAnswer missing;
    missing.Status = 404;
    missing.Body = "not here";
    HttpAnswer cut;
    cut.Body = kInstaller;
    cut.SentBytes = 5;
    HttpAnswer dropped;
    dropped.Drop = true;
    HttpAnswer whole;
    whole.Body = kInstaller;
    // The first three announce the installer's real size and fail in the transfer. The last
    // delivers all 30 bytes but was announced as 1000, so it is the size comparison that refuses
    // it.
    const std::vector<Case> cases = {
        { "not found", missing, -1.0, "Error #" },
        { "cut short", cut, -1.0, "Error #" },
        { "connection dropped", dropped, -1.0, "Error #" },
        { "size differs from the answer", whole, 1000.0, "The downloaded update is incomplete." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Bus->Clear();
        QSignalSpy announced(GlobalSignals::GetInstance(), &GlobalSignals::newUpdateAvailable);
        m_DownloadAnswer = c.Download;
        Answer(NextVersion(1), QString(), c.AnnouncedSize);
        Check();
        EXPECT_TRUE(Reported(c.Report));
        EXPECT_TRUE(announced.isEmpty());
        EXPECT_FALSE(Reported("An update is available."));
        EXPECT_TRUE(QDir(m_Temp.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(CloudConnectorTest, UntrustedLinksAreNotFollowed)
{
    for (const QString& link : { QStringLiteral("http://example.org/setup"), QStringLiteral("file:///etc/passwd"),
             QStringLiteral("ftp://127.0.0.1/setup") }) {
        SCOPED_TRACE(link.toStdString());
        m_Bus->Clear();
        const int requests = m_Server->Requests().size();
        Answer(NextVersion(1), link);
        Check();
        EXPECT_TRUE(Reported("The update was not downloaded from"));
        // The one added request is the check itself; no download reached this server.
        EXPECT_EQ(m_Server->Requests().size(), requests + 1);
    }
}

TEST_F(CloudConnectorTest, UnreadableVersionsNeverNameAFile)
{
    // The third part is a newer build, so the build comparison alone would accept this version,
    // but its slash would put a directory into the installer's file name. The whole check fails
    // instead.
    Answer(QStringLiteral("1/x.0.%1").arg(m_LocalBuild + 1));
    Check();
    EXPECT_TRUE(Reported("Could not check for updates."));
    EXPECT_TRUE(QDir(m_Temp.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(CloudConnectorTest, UnreadableFileSizesAreRefusedBeforeTheDownload)
{
    // The first two exceed a signed 64-bit integer, the third is 2^53 + 2, past the range where a
    // double holds every integer, and the last is a fraction.
    for (const double size : { 1e308, 1e19, 9007199254740994.0, 12.5 }) {
        SCOPED_TRACE(size);
        m_Bus->Clear();
        const int requests = m_Server->Requests().size();
        Answer(NextVersion(1), QString(), size);
        Check();
        EXPECT_TRUE(Reported("Could not check for updates."));
        EXPECT_EQ(m_Server->Requests().size(), requests + 1);
        EXPECT_TRUE(QDir(m_Temp.path()).entryList(QDir::Files).isEmpty());
    }
    // A negative size, which Answer() stands for the installer's own, is refused the same way.
    m_Bus->Clear();
    m_CheckAnswer.Body = QStringLiteral(R"({"data": {"version": "%1", "link": "%2", "file_size": -5}})")
                             .arg(NextVersion(1), m_Server->Url(QStringLiteral("/files/setup")).toString())
                             .toUtf8();
    Check();
    EXPECT_TRUE(Reported("Could not check for updates."));
}

TEST_F(CloudConnectorTest, FailedChecksAreWarningsNotUpToDate)
{
    struct Case {
        const char* Name;
        HttpAnswer Check;
    };
    HttpAnswer notJson;
    notJson.Body = "<html>maintenance</html>";
    HttpAnswer missing;
    missing.Status = 404;
    HttpAnswer dropped;
    dropped.Drop = true;
    for (const auto& c :
        std::vector<Case> { { "not JSON", notJson }, { "not found", missing }, { "dropped", dropped } }) {
        SCOPED_TRACE(c.Name);
        m_Bus->Clear();
        // Replaces the whole answer, so a status or drop flag from the previous case does not
        // carry over.
        m_CheckAnswer = c.Check;
        Check();
        EXPECT_TRUE(Reported("Could not check for updates."));
        EXPECT_FALSE(Reported("This version is up to date."));
    }
}

TEST_F(CloudConnectorTest, ServiceErrorsAreShownAsText)
{
    m_CheckAnswer.Body = R"({"error": {"message": "<b>Service closed</b>"}})";
    Check();
    EXPECT_TRUE(Reported("&lt;b&gt;Service closed&lt;/b&gt;"));
    // The message holds the service's words escaped, never as markup the line would draw.
    for (const std::string& report : m_Bus->Reports()) {
        EXPECT_EQ(report.find("<b>Service closed"), std::string::npos) << report;
    }
    EXPECT_EQ(m_Server->Requests().size(), 1);
}

} // namespace velk::jsengine::cloudconnectortest
