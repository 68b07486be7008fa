/*
 * Exercises the application-wide parts of the command layer: remembered folders, version text,
 * data folders, the renderer in use, the first-start event and the signals of the bus. Most tests
 * run on the shared harness, call CommandImpl and then read what the recording bus and renderer
 * noted. Much of what they touch outlives a single test, such as process state, files on disk and
 * the usage sink, so several put things back before they end. The bus tests at the end need no
 * harness and ask Qt's meta-object and the singleton directly.
 */
#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "numik/NumIKLog.h"
#include "scene/NodeType.h"
#include "scenegraph/DefaultTime.h"
#include "scenegraph/SceneGraph.h"
#include "scenegraph/SceneGraphServices.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

using ApplicationTest = test::CommandHarness;

TEST_F(ApplicationTest, LastFoldersAreStoredAsLocalFileUrlsOfTheContainingFolder)
{
    // Pairs a setter with its getter, so one loop body holds the three remembered folders to the
    // same rules.
    struct Case {
        void (*set)(const QString&);
        QString (*get)();
    };
    const Case cases[] = {
        { &CommandImpl::SetLastOpenedSavedFolder, &CommandImpl::GetLastOpenedSavedFolder },
        { &CommandImpl::SetLastImportedFolder, &CommandImpl::GetLastImportedFolder },
        { &CommandImpl::SetLastExportedFolder, &CommandImpl::GetLastExportedFolder },
    };
    for (const Case& c : cases) {
        const QString initial = c.get();
        EXPECT_TRUE(initial.startsWith("file:///")) << initial.toStdString();
        EXPECT_FALSE(initial.startsWith("file:////")) << initial.toStdString();
        c.set("file:///tmp/scenes/walk.qnvr");
        EXPECT_EQ(c.get(), "file:///tmp/scenes");
        c.set("file:///tmp/my%20scenes/run.qnvr");
        // Compared as a local path because toLocalFile decodes "%20" to a space, so the check
        // holds whichever of the two forms the stored URL uses.
        EXPECT_EQ(QUrl(c.get()).toLocalFile(), "/tmp/my scenes");
        c.set(initial);
    }
}

// A dialog told to start in a folder that does not exist starts in the program's own folder: without a
// documents folder (a fresh account), the folders start at home.
TEST_F(ApplicationTest, LastFoldersStartInTheDocumentsFolderOrAtHome)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Must stay ahead of the recursive delete and must be an ASSERT, which ends the test on
    // failure. The added slash demands a folder strictly below home, so a documents location equal
    // to home itself is refused too.
    ASSERT_TRUE(documents.startsWith(QDir::homePath() + QLatin1Char('/'))) << "the test process's own home";
    QDir(documents).removeRecursively();
    const auto folderOf = [](QString (*get)()) { return QUrl(get()).toLocalFile(); };
    const std::vector<QString (*)()> getters { &CommandImpl::GetLastOpenedSavedFolder,
        &CommandImpl::GetLastImportedFolder, &CommandImpl::GetLastExportedFolder };
    // Forgets the remembered folders so that the getters give their start values again. The order
    // matters: change the disk first, then call this, then read. The lock covers just the reset
    // and is released when the lambda returns, before a getter is called.
    const auto startAgain = [] {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        CommandState::Reset(CommandState::Scope::Process);
    };
    startAgain();
    for (QString (*get)() : getters) {
        EXPECT_EQ(folderOf(get), QDir::homePath());
    }
    ASSERT_TRUE(QDir().mkpath(documents));
    startAgain();
    for (QString (*get)() : getters) {
        EXPECT_EQ(folderOf(get), documents);
        EXPECT_TRUE(get().startsWith(QLatin1String("file:///"))) << get().toStdString();
    }
    // Removes the folder made above and resets once more, so that later tests do not inherit a
    // remembered path that is gone from the disk.
    QDir(documents).removeRecursively();
    startAgain();
}

TEST_F(ApplicationTest, VersionComesFromTheBuildInformationResource)
{
    // The numbers start below zero, so an output that is left unwritten fails the checks that
    // follow.
    int major = -1;
    int minor = -1;
    int build = -1;
    QString revision;
    CommandImpl::GetVersionInformation(major, minor, build, revision);
    EXPECT_GE(major, 0);
    EXPECT_GE(minor, 0);
    EXPECT_GE(build, 0);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{12}$").match(revision).hasMatch()) << revision.toStdString();
    // The resource itself: four fields and an empty one, the build number written with five digits.
    QFile resource(":/BuildInformations.txt");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(resource.readAll());
    // A text such as "1;2;00042;0123456789ab;" matches. The closing semicolon is what makes the
    // empty fifth field.
    EXPECT_TRUE(QRegularExpression("^\\d+;\\d+;\\d{5,};[0-9a-f]{12};$").match(text).hasMatch()) << text.toStdString();
    // Index 2 is the build field. toInt reads base 10 by default, so "00042" gives 42, the number
    // that must come back from GetVersionInformation. The version text is then built from the
    // plain integers and carries no padding: "1.2.42".
    EXPECT_EQ(text.split(';')[2].toInt(), build);
    EXPECT_EQ(CommandImpl::GetVersion(), QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build));
    EXPECT_EQ(CommandImpl::GetFullProgramName(), "Quenvar Light EARLY-ACCESS " + CommandImpl::GetVersion());
    // The day takes two places, and a one-digit day is padded with a space, as the standard
    // __DATE__ macro does. Hence the class that accepts a space or a digit.
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} [ 0-9]\\d \\d{4} at \\d\\d:\\d\\d:\\d\\d$")
                    .match(CommandImpl::GetBuildDate())
                    .hasMatch())
        << CommandImpl::GetBuildDate().toStdString();

    // The scene document stamps the same version through the installed provider.
    int documentBuild = -1;
    QString documentRevision;
    // Reuses major and minor as outputs; the comparison below rests on the build number and the
    // revision, which have variables of their own.
    scenegraph::GetVersionInformation(major, minor, documentBuild, documentRevision);
    EXPECT_EQ(documentBuild, build);
    EXPECT_EQ(documentRevision, revision);
}

TEST_F(ApplicationTest, DataFoldersAreCreatedUnderTheUsersDataLocation)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Guards the recursive delete below: the test stops here unless the data folder lies inside
    // the test home.
    ASSERT_TRUE(data.startsWith(QString::fromStdString(test::TestHome()))) << data.toStdString();
    // Starting without the folder makes GetScreenshotsPath create both the data folder and the
    // subfolder in it.
    QDir(data).removeRecursively();
    const QString screenshots = CommandImpl::GetScreenshotsPath();
    EXPECT_EQ(screenshots, data + "/Screenshots");
    EXPECT_TRUE(QFileInfo(screenshots).isDir());
    EXPECT_EQ(CommandImpl::GetLogFilePath(), gLogger.GetLogFilePath());
    EXPECT_TRUE(CommandImpl::GetAssetsPath().endsWith("/Assets"));
    EXPECT_TRUE(CommandImpl::GetDataPath().endsWith("/Data"));
    EXPECT_TRUE(CommandImpl::GetFunctionalTestsPath().endsWith("/FunctionalTests"));
    // Creating folders that were absent is normal and leaves no report, in contrast to the blocked
    // case in the next test.
    EXPECT_TRUE(m_Bus->Reports().empty());
}

TEST_F(ApplicationTest, UnwritableDataFolderIsReported)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir(data).removeRecursively();
    // The parent has to exist, or the blocking file could not be opened for writing.
    QDir().mkpath(QFileInfo(data).absolutePath());
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    CommandImpl::GetScreenshotsPath();
    // A directory cannot be made below a path that is a regular file, so the call fails and has to
    // say so exactly once.
    EXPECT_EQ(m_Bus->CountReports("Cannot create the folder"), 1);
    // Frees the name again; while the file stands, later tests could not create their data folder.
    QFile::remove(data);
}

TEST_F(ApplicationTest, SecondInitializationDoesNothing)
{
    ASSERT_TRUE(Command::IsInitialized());
    // The node serves as a marker: an initialization that rebuilt the scene would lose it.
    const std::string node = m_Graph->CreateNode(scene::NodeTypes::Transform, "kept");
    Command::InitializeOnce();
    EXPECT_TRUE(m_Graph->NodeExists(node));
}

TEST_F(ApplicationTest, ServicesBelowReachTheCommandLayer)
{
    // The scene is reached here by direct calls, so the test holds the scene mutex itself for the
    // whole body.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(scenegraph::GetDefaultTimeUuid(), SceneImpl::GetDefaultTime());
    scenegraph::RemoveNodeFromRenderer("ABC");
    EXPECT_EQ(m_Renderer->CallsTo("RemoveResources"), std::vector<std::string> { "RemoveResources(ABC)" });
    numik::Report("Solver trouble", "Do something", Logger::Warning);
    // The two texts arrive as one report, joined by "<br>-> ".
    EXPECT_EQ(m_Bus->CountReports("Solver trouble<br>-> Do something"), 1);
}

TEST_F(ApplicationTest, RendererQueuesGoToTheInstalledRendererOrTheStandIn)
{
    CommandImpl::AddNodesToRenderer({ "A", "B" });
    CommandImpl::RemoveNodesFromRenderer({ "C" });
    EXPECT_EQ(m_Renderer->Calls(), (std::vector<std::string> { "AddPendings(A,B)", "RemoveResources(C)" }));
    // A null renderer takes the harness's one out of use. The call for "D" must then run without
    // it, so its record stays at the two earlier calls.
    CommandImpl::SetRenderer(nullptr);
    CommandImpl::AddNodesToRenderer({ "D" });
    EXPECT_NE(CommandImpl::GetRenderer(), m_Renderer.get());
    EXPECT_EQ(m_Renderer->Calls().size(), 2U);
}

TEST_F(ApplicationTest, FirstStartSendsTheUsageEventOnce)
{
    std::vector<std::string> events;
    CommandImpl::SetUsageEventSink(
        [&events](const QString& category, const QString& action, bool forceActive, bool forceCollection) {
            // Folds the four arguments into one string. The "!" is added when both force flags are
            // set, so a single comparison checks the names and the flags.
            events.push_back((category + "/" + action).toStdString() + (forceActive && forceCollection ? "!" : ""));
        });
    // A newly made folder gives the logger a place with no trace of an earlier start. Initialize
    // then runs twice, and the second run must send no further event.
    gLogger.SetLogFolder(QString::fromStdString(test::MakeTempDir("firststart")));
    gLogger.Initialize();
    gLogger.Initialize();
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // returns.
    CommandImpl::SetUsageEventSink(nullptr);
    EXPECT_EQ(events, std::vector<std::string> { "Application/FirstStart!" });
}

TEST(GlobalSignals, TheBusCarriesItsSignalsWithTheirParameterNames)
{
    const QMetaObject& meta = jsengine::GlobalSignals::staticMetaObject;
    std::map<std::string, std::string> signatures;
    // methodOffset skips the methods inherited from QObject, so signals such as destroyed are not
    // counted.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            // Keyed by name, so overloads would share one entry and the total below counts
            // distinct names. A signal without parameters keeps the separating space at its end,
            // as in "sceneNodesDeleted() ".
            signatures[method.name().toStdString()]
                = method.methodSignature().toStdString() + " " + method.parameterNames().join(',').toStdString();
        }
    }
    // Adding or removing a signal name on the bus means changing this number too.
    EXPECT_EQ(signatures.size(), 131U);
    const std::map<std::string, std::string> samples = {
        { "progressChanged", "progressChanged(double,QString) progressValue,progressText" },
        { "progressCancellable", "progressCancellable(bool) cancellable" },
        { "backgroundProgressChanged", "backgroundProgressChanged(double,QString) progressValue,progressText" },
        { "shortcutAfterOperation", "shortcutAfterOperation(QString) shortcut" },
        { "windowGeometryChanged", "windowGeometryChanged(int,int,int,int) glx,gly,glwidth,glheight" },
        { "newUpdateAvailable", "newUpdateAvailable(QString,QString,double) version,updatePath,fileSize" },
        { "receiverDone", "receiverDone(ushort,int) peerPort,flag" },
        { "streamingModeChanged", "streamingModeChanged(velk::scene::StreamingMode) mode" },
        { "streamingFPSChanged", "streamingFPSChanged(int) streamingFps" },
        { "streamingSendNow", "streamingSendNow(bool) selectedOnly" },
        { "animLayerCreated", "animLayerCreated(QString) currentAnimLayerUuid" },
        { "jointEffectorsAttached", "jointEffectorsAttached(std::vector<std::string>) effUuids" },
        { "nodeNameChanged", "nodeNameChanged(QString) uuid" },
        { "timelineCurrentFrameChanged", "timelineCurrentFrameChanged() " },
        { "sceneNodesDeleted", "sceneNodesDeleted() " },
    };
    for (const auto& [name, signature] : samples) {
        // For a missing name, operator[] inserts an empty string, which shows up as a mismatch.
        // The insertion cannot disturb the total, which was checked before.
        EXPECT_EQ(signatures[name], signature);
    }
}

TEST(GlobalSignals, DestroyedBusIsMadeAgainOnDemand)
{
    jsengine::GlobalSignals* first = jsengine::GlobalSignals::GetInstance();
    EXPECT_EQ(jsengine::GlobalSignals::GetInstance(), first);
    jsengine::GlobalSignals::DestroyInstance();
    // Checked against null and not against the first pointer, because a new object may be given
    // the address of the destroyed one.
    EXPECT_NE(jsengine::GlobalSignals::GetInstance(), nullptr);
}

} // namespace
} // namespace velk::command
