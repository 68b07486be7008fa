/*
 * Evaluates QML expressions against the application object, as the interface would, and checks the
 * results in Qt signals, recorded analytics calls, bus messages and URLs handed to the desktop.
 * The host and its application object outlive a single test, so SetUp() first puts active, consent
 * and screen name back to a known state and then clears both recorders. Analytics and bus counts
 * therefore start from that point.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/state/ApplicationState.h"
#include "support/TestEnvironment.h"

#include <QDesktopServices>
#include <QDir>
#include <QSignalSpy>
#include <QUrl>

namespace velk::test {

namespace application_object_test {

class ApplicationObjectTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // The base SetUp() creates the host on the first bridge test of the process, so the
        // pointer can only be fetched after it.
        m_App = sHost->GetApplicationObject();
        // Every test starts active, consent undecided, on the camera view.
        Qml("quenvar.active = true; quenvar.dataCollectionStatus = 1; quenvar.currentScreenName = 'CameraView'");
        // Cleared after the assignments above, because leaving a previous test's state can itself
        // record calls and send messages.
        jsengine::GAnalytics::GetInstance()->ClearCalls();
        m_Bus->Clear();
    }

    QStringList Analytics() const { return jsengine::GAnalytics::GetInstance()->GetCalls(); }

    jsengine::JSWrapperFenlo* m_App = nullptr;
};

// Analytics follow active and consent together: granting consent while active records a resume,
// going inactive a pause, going active again another resume. The signal and the observer follow
// active alone, so they see two changes, false then true, where analytics record three calls.
TEST_F(ApplicationObjectTest, ActiveChangesPauseOrResumeAndReachStreaming)
{
    QSignalSpy changed(m_App, &jsengine::JSWrapperFenlo::activeChanged);
    std::vector<bool> observed;
    // The observer is set on the class and its lambda refers to a local vector, so it must be
    // taken off before the test returns, or a later change of active would write to a dead object.
    // The EXPECT checks in between do not leave the test early.
    jsengine::JSWrapperFenlo::SetActiveObserver([&](bool active) { observed.push_back(active); });

    Qml("quenvar.active = true");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(Analytics().isEmpty());
    EXPECT_EQ(m_Bus->Count("streamingSendNow"), 0);

    Qml("quenvar.dataCollectionStatus = 2");
    Qml("quenvar.active = false");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(Qml("quenvar.active").toBool());
    EXPECT_FALSE(jsengine::ApplicationState::IsActive()) << "the streaming server reads this flag";
    EXPECT_EQ(m_Bus->Count("streamingSendNow"), 1);

    Qml("quenvar.active = true");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_Bus->Count("streamingModeChanged"), 1);
    EXPECT_EQ(Analytics(),
        (QStringList { QStringLiteral("ResumeScreenViews"), QStringLiteral("PauseScreenViews"),
            QStringLiteral("ResumeScreenViews") }));
    EXPECT_EQ(observed, (std::vector<bool> { false, true }));
    EXPECT_TRUE(jsengine::ApplicationState::IsActive());
    jsengine::JSWrapperFenlo::SetActiveObserver(nullptr);
}

// Consent given while inactive is signalled at once but must not start screen views: the one
// recorded call is a pause, and the resume comes with activation. The second, identical assignment
// adds neither a signal nor a call.
TEST_F(ApplicationObjectTest, ConsentWhileInactiveWaitsForActivation)
{
    Qml("quenvar.active = false");
    jsengine::GAnalytics::GetInstance()->ClearCalls();
    QSignalSpy consent(m_App, &jsengine::JSWrapperFenlo::dataCollectionStatusChanged);
    Qml("quenvar.dataCollectionStatus = 2");
    Qml("quenvar.dataCollectionStatus = 2");
    EXPECT_EQ(consent.count(), 1);
    EXPECT_EQ(Analytics(), QStringList { QStringLiteral("PauseScreenViews") });
    Qml("quenvar.active = true");
    EXPECT_EQ(Analytics().last(), QStringLiteral("ResumeScreenViews"));
}

TEST_F(ApplicationObjectTest, ScreenNameIsSentOnlyWhenItChanges)
{
    QSignalSpy named(m_App, &jsengine::JSWrapperFenlo::currentScreenNameChanged);
    // Same name as the SetUp() baseline, so only the next assignment counts.
    Qml("quenvar.currentScreenName = 'CameraView'");
    Qml("quenvar.currentScreenName = 'AnimCurvesView'");
    EXPECT_EQ(named.count(), 1);
    EXPECT_EQ(Analytics(), QStringList { QStringLiteral("SetScreenName:AnimCurvesView") });
    EXPECT_EQ(jsengine::JSWrapperFenlo::GetCurrentScreenName(), QStringLiteral("AnimCurvesView"));
}

TEST_F(ApplicationObjectTest, FolderPropertiesKeepTheFolderOfTheChosenFile)
{
    const QString folder = QString::fromStdString(MakeTempDir("folders"));
    const QString fileUrl = QUrl::fromLocalFile(folder + QStringLiteral("/scene.qnvr")).toString();
    QSignalSpy opened(m_App, &jsengine::JSWrapperFenlo::lastOpenedSavedFolderChanged);
    QSignalSpy imported(m_App, &jsengine::JSWrapperFenlo::lastImportedFolderChanged);
    QSignalSpy exported(m_App, &jsengine::JSWrapperFenlo::lastExportedFolderChanged);
    // The file is only named, not created, so the folder has to come from the URL itself:
    // folders/scene.qnvr reads back as folders.
    for (const char* property : { "lastOpenedSavedFolder", "lastImportedFolder", "lastExportedFolder" }) {
        const QString assign = QStringLiteral("quenvar.%1 = '%2'").arg(QLatin1String(property), fileUrl);
        Qml(assign);
        // Unlike active or the screen name, a folder property signals on every assignment, even of
        // an unchanged value, hence the counts of 2 below.
        Qml(assign);
        EXPECT_EQ(QUrl(Qml(QStringLiteral("quenvar.") + QLatin1String(property)).toString()).toLocalFile(),
            QDir(folder).absolutePath())
            << property;
    }
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(imported.count(), 2);
    EXPECT_EQ(exported.count(), 2);
}

TEST_F(ApplicationObjectTest, QueriesAndFlagsAnswerFromQml)
{
    const QStringList version = Qml("quenvar.getVersionInformation()").toStringList();
    ASSERT_EQ(version.size(), 5);
    EXPECT_EQ(version[0], QStringLiteral("Quenvar"));
    EXPECT_EQ(Qml("quenvar.getFullProgramName()").toString(), command::CommandImpl::GetFullProgramName());
    EXPECT_EQ(Qml("quenvar.getBuildDate()").toString(), command::CommandImpl::GetBuildDate());
    EXPECT_EQ(Qml("[quenvar.animationCurvesEnabled(), quenvar.ghostsViewEnabled(), quenvar.streamingEnabled(),"
                  " quenvar.motionEditingEnabled()].join()")
                  .toString(),
        QStringLiteral("true,true,true,false"));
    // Strict equality on objects compares identity: the method must return the very wrapper
    // published as currentScene, not another one for the same scene.
    EXPECT_TRUE(Qml("quenvar.getCurrentScene() === currentScene").toBool());
    // The application object lives as long as the process: count this test's check only.
    const int checks = m_App->GetCloudConnector().GetCheckCount();
    EXPECT_TRUE(Qml("quenvar.checkForUpdate()").toBool());
    EXPECT_EQ(m_App->GetCloudConnector().GetCheckCount(), checks + 1);
}

TEST_F(ApplicationObjectTest, OpenLogAndOpenLinkGoToTheDesktop)
{
    DesktopRecorder desktop;
    Qml("quenvar.openLog()");
    Qml("quenvar.openLink('https://example.org/help page')");
    ASSERT_EQ(desktop.m_Opened.size(), 2);
    EXPECT_EQ(desktop.m_Opened[0], QUrl::fromLocalFile(command::CommandImpl::GetLogFilePath()));
    EXPECT_EQ(desktop.m_Opened[1].host(), QStringLiteral("example.org"));
}

// No update check in this test has downloaded the path, so the request ends in a report to the
// user and nothing reaches the desktop.
TEST_F(ApplicationObjectTest, AnUnverifiedInstallerIsNeverOpened)
{
    DesktopRecorder desktop;
    Qml("quenvar.installLatestUpdate('/tmp/QuenvarSetup.exe')");
    EXPECT_TRUE(desktop.m_Opened.isEmpty());
    EXPECT_EQ(m_Bus->CountReports("Could not install update from /tmp/QuenvarSetup.exe"), 1);
}

TEST_F(ApplicationObjectTest, ReportToUserReachesTheInterface)
{
    Qml("quenvar.reportToUser('Something happened', 'Do this', 2)");
    EXPECT_EQ(m_Bus->CountReports("Something happened"), 1);
}

TEST_F(ApplicationObjectTest, ANewSceneRepublishesTheDefaultCamera)
{
    // The new scene's default camera is another node: QML must see it through a fresh context property.
    const QString before = Qml("defaultCamera.getUUID()").toString();
    EXPECT_TRUE(Qml("quenvar.createNewScene()").toBool());
    const QString after = Qml("defaultCamera.getUUID()").toString();
    // Without this check, two empty strings would satisfy the comparison with the scene below.
    EXPECT_FALSE(after.isEmpty());
    EXPECT_EQ(after.toStdString(), command::Scene::GetDefaultCamera());
    EXPECT_NE(before, after);
}

} // namespace application_object_test

} // namespace velk::test
