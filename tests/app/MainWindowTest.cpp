// The main window as the program starts it: its layout, the renderer it runs on, the view's hooks, messages,
// the close button, and screenshots of the real window.

#include "support/AppHarness.h"
#include "support/DesktopRecorder.h"
#include "support/FbxTextScene.h"
#include "support/TestEnvironment.h"

#include "app/Shell.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "fenlo/GLViewport.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/bus/GlobalSignals.h"
#include "renderer/OVRARenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

namespace velk::test {

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
    }
};

TEST_F(MainWindowTest, OpensWithViewPanelAndToolWindowsOnTheRealRenderer)
{
    QQuickWindow* window = AppHarness::MainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_GE(window->width(), 640);
    EXPECT_GE(window->height(), 480);
    EXPECT_TRUE(window->title().contains(QStringLiteral("Untitled"))) << window->title().toStdString();
    EXPECT_EQ(window->title().endsWith(QLatin1Char('*')),
        AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool())
        << window->title().toStdString();

    QQuickItem* view = AppHarness::FindItem(QStringLiteral("glViewport"));
    QQuickItem* panel = AppHarness::FindItem(QStringLiteral("animationPanel"));
    QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
    ASSERT_NE(qobject_cast<fenlo::GLViewport*>(view), nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(panel->height(), 130.0);
    EXPECT_EQ(view->height() + panel->height(), view->parentItem()->height()) << "the view fills the rest";
    EXPECT_EQ(listener->parentItem(), view);

    const struct {
        const char* name;
        bool shown;
    } toolWindows[] = { { "brushesWindow", true }, { "propertiesWindow", true }, { "sceneViewerWindow", true },
        { "animLayersWindow", false } };
    for (const auto& row : toolWindows) {
        QQuickWindow* tool = AppHarness::FindWindow(QString::fromLatin1(row.name));
        ASSERT_NE(tool, nullptr) << row.name;
        EXPECT_EQ(tool->isVisible(), row.shown) << row.name;
        EXPECT_EQ(tool->width(), 40) << row.name << " starts collapsed";
        // What keeps it above the main window under a window manager (UnderAWindowManagerTest shows it there).
        EXPECT_EQ(tool->transientParent(), window) << row.name;
        EXPECT_TRUE(tool->flags().testFlag(Qt::Tool)) << row.name;
    }

    EXPECT_NE(dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer()), nullptr)
        << "never the recording stand-in, whose list grows with every frame";
    EXPECT_TRUE(fenlo::IsFirstSynchronizationDone());
}

TEST_F(MainWindowTest, TheFirstFrameStartsTheRendererWithItsProgramsAndEngineMeshes)
{
    ASSERT_TRUE(AppHarness::WaitForFrames(1));
    auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->IsOvraReady());
    EXPECT_EQ(renderer->GetViewports().size(), 5u);
    const std::vector<int>& meshes = renderer->GetEngineMeshes();
    EXPECT_EQ(meshes.size(), 18u);
    EXPECT_TRUE(std::all_of(meshes.begin(), meshes.end(), [](int id) { return id > 0; }))
        << "every engine mesh file found in the application folder";

    const QStringList log = LogLinesSince(0);
    for (const char* line : { "Done loading shaders with gJointsNbMax at 200.", "Done loading engine meshes.",
             "Done Renderer initialisation." })
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << "\n" << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("WARNING")).isEmpty()) << log.join('\n').toStdString();
}

TEST_F(MainWindowTest, ViewHooksRunOnTheRenderThreadAndUsageEventsOnTheGuiThread)
{
    QQuickWindow* window = AppHarness::MainWindow();
    std::atomic<QThread*> synchronizing { nullptr };
    std::atomic<QThread*> rendering { nullptr };
    const QMetaObject::Connection sync = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [&] { synchronizing = QThread::currentThread(); },
        Qt::DirectConnection);
    const QMetaObject::Connection render = QObject::connect(
        window, &QQuickWindow::beforeRendering, window, [&] { rendering = QThread::currentThread(); },
        Qt::DirectConnection);
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    QObject::disconnect(sync);
    QObject::disconnect(render);
    EXPECT_NE(synchronizing.load(), nullptr);
    EXPECT_NE(synchronizing.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(rendering.load(), synchronizing.load());

    jsengine::GAnalytics* analytics = jsengine::GAnalytics::GetInstance();
    analytics->ClearCalls();
    std::thread renderSide([] {
        command::CommandImpl::SendUsageEvent(QStringLiteral("Features"), QStringLiteral("Playblast"), false, false);
    });
    renderSide.join();
    EXPECT_TRUE(analytics->GetCalls().isEmpty()) << "handed to the GUI thread, not run on the caller's";
    AppHarness::WaitUntil([analytics] { return !analytics->GetCalls().isEmpty(); });
    EXPECT_EQ(analytics->GetCalls(), QStringList { QStringLiteral("SendEvent:Features/Playblast/0/0") });
    EXPECT_EQ(analytics->thread(), QCoreApplication::instance()->thread());
}

TEST_F(MainWindowTest, UserMessagesReachTheMessageLine)
{
    command::gLogger.Report(
        QStringLiteral("Joint limits reached"), QStringLiteral("Drag less far"), command::Logger::Warning);
    const QString text = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Joint limits reached"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Drag less far"))) << text.toStdString();
}

TEST_F(MainWindowTest, ClosingAModifiedSceneAsksToSaveInsteadOfClosing)
{
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
    QQuickWindow* window = AppHarness::MainWindow();
    window->close();
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
    EXPECT_TRUE(window->isVisible());

    // Cancel leaves the scene and the window as they were.
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    AppHarness::Spin(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
}

// Lets events run until the condition holds (a window's new geometry comes back through the X server); false
// when it still does not after the time-out, which only ends a wait for what never comes.
bool SpinUntil(const std::function<bool()>& condition, int timeoutMs = 120000)
{
    for (int waited = 0; waited < timeoutMs && !condition(); waited += 10) {
        AppHarness::Spin(10);
    }
    return condition();
}

// A model dropped on a freshly opened scene makes it differ from its file: New, Open, Quit and the close button
// each ask before they throw it away. Drawing the opened scene, before, left it its file.
TEST_F(MainWindowTest, NewOpenQuitAndCloseAskAfterAModelIsDroppedOnAnOpenedScene)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QString sample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(sample)).toBool());
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    AppHarness::Spin(50);
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
    EXPECT_FALSE(window->title().endsWith(QLatin1Char('*'))) << window->title().toStdString();

    const QString folder = QString::fromStdString(MakeTempDir("dropped-on-an-opened-scene"));
    FbxTextScene box;
    box.Cube(box.Model("Box", "Mesh", 0, { 0, 50, 0 }), 20.0, false);
    ASSERT_TRUE(box.Write((folder + QStringLiteral("/box.fbx")).toStdString()));
    AppHarness::Qml(QStringLiteral("openDroppedFiles(['file://%1/box.fbx'])").arg(folder));
    ASSERT_TRUE(SpinUntil([] { return AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool(); }))
        << "the dropped model to mark the scene modified";
    EXPECT_TRUE(window->title().endsWith(QLatin1Char('*'))) << window->title().toStdString();

    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_NE(panel, nullptr);
    const int joints = AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt();
    const struct {
        const char* what;
        std::function<void()> ask;
    } rows[] = {
        { "Ctrl+N", [window] { QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier); } },
        { "Ctrl+O", [window] { QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier); } },
        { "Ctrl+Q", [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); } },
        { "the close button", [window] { window->close(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        window->requestActivate();
        AppHarness::Spin(20);
        row.ask();
        EXPECT_TRUE(SpinUntil([panel] { return panel->property("opened").toBool(); }))
            << "the save-before panel after " << row.what;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), joints);
        AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
        EXPECT_TRUE(SpinUntil([panel] { return !panel->property("visible").toBool(); }));
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// The title once the window has heard of every change: a frame drawn (the render thread's writes are in), then the
// events that tell the window.
QString SettledTitle()
{
    EXPECT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::Spin(50);
    return AppHarness::MainWindow()->title();
}

// A character of two joints and a box, written as an FBX file in the folder.
QString WriteCharacter(const QString& folder, const QString& name)
{
    FbxTextScene character;
    const std::int64_t hips = character.Model("Hips", "LimbNode", 0, { 0, 50, 0 });
    character.Model("Spine", "LimbNode", hips, { 0, 20, 0 });
    character.Cube(character.Model(name.toStdString(), "Mesh", 0, { 0, 50, 0 }), 20.0, false);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".fbx");
    EXPECT_TRUE(character.Write(path.toStdString()));
    return path;
}

// The title's star is the scene's modified flag at every step a user takes, whichever way the flag went; an import
// into an opened file keeps that file, which Ctrl+S then writes.
TEST_F(MainWindowTest, TheTitlesStarIsTheModifiedFlagAndAnImportKeepsTheOpenedFile)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QString folder = QString::fromStdString(MakeTempDir("title-follows-the-flag"));
    const QString scene = folder + QStringLiteral("/scene.qnvr");
    const auto modified = [] { return AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool(); };
    const auto joints = [] { return AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(); };
    const auto expectTitle = [&](const char* after, const char* file, int flag) {
        const QString title = SettledTitle();
        const bool isModified = modified();
        EXPECT_EQ(title.endsWith(QLatin1Char('*')), isModified) << "after " << after << ": " << title.toStdString();
        if (flag >= 0) {
            EXPECT_EQ(isModified, flag == 1) << "after " << after;
        }
        const QString shown = file != nullptr ? QString::fromLatin1(file) : QStringLiteral(" - Untitled");
        EXPECT_TRUE(title.contains(shown)) << "after " << after << ": " << title.toStdString();
    };

    expectTitle("the start", nullptr, -1);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    expectTitle("New", nullptr, 0);
    AppHarness::Qml(QStringLiteral("currentScene.loadFile('file://%1')").arg(WriteCharacter(folder, "First")));
    ASSERT_TRUE(SpinUntil([&] { return joints() == 2; })) << "the first character to come in";
    expectTitle("an import into a new scene", nullptr, 1);
    ASSERT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.save('file://%1')").arg(scene)).toString().isEmpty());
    expectTitle("Save As", "scene.qnvr", 0);
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(scene)).toBool());
    expectTitle("Open", "scene.qnvr", 0);
    AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(7)"));
    expectTitle("a scrub", "scene.qnvr", -1);
    AppHarness::Qml(
        QStringLiteral("currentScene.selectByUuid(currentScene.getJointByName('Spine').uuid, true, false)"));
    expectTitle("a selection", "scene.qnvr", 0);
    window->requestActivate();
    ASSERT_TRUE(SpinUntil([window] { return QGuiApplication::focusWindow() == window; }));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    expectTitle("Ctrl+S", "scene.qnvr", 0);

    AppHarness::Qml(QStringLiteral("currentScene.loadFile('file://%1')").arg(WriteCharacter(folder, "Second")));
    ASSERT_TRUE(SpinUntil([&] { return joints() == 4; })) << "the second character to come in";
    expectTitle("an import into the opened file", "scene.qnvr", 1);
    const QByteArray before = [&] {
        QFile file(scene);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    expectTitle("Ctrl+S after the import", "scene.qnvr", 0);
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("fileDialogShown")).toBool()) << "Ctrl+S asked for a new name";
    AppHarness::Qml(QStringLiteral("if (fileDialogsLoader.item && fileDialogsLoader.item.dialog)"
                                   " fileDialogsLoader.item.dialog.close()"));
    QFile written(scene);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), before) << "Ctrl+S wrote nothing to the opened file";
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(scene)).toBool());
    EXPECT_EQ(joints(), 4) << "the file holds both characters";
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.getNodeByName('Second')")).isNull());

    AppHarness::Qml(QStringLiteral("currentScene.getJointByName('Spine').setName('Chest')"));
    expectTitle("a rename", "scene.qnvr", 1);
    AppHarness::Qml(QStringLiteral("currentScene.undo()"));
    expectTitle("an undo", "scene.qnvr", -1);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    expectTitle("New again", nullptr, 0);
}

// After New the user's line no longer says what happened to the scene that went.
TEST_F(MainWindowTest, NewClearsTheLineThatSpokeOfTheSceneBefore)
{
    const QString folder = QString::fromStdString(MakeTempDir("new-clears-the-line"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Qml(QStringLiteral("currentScene.loadFile('file://%1')").arg(WriteCharacter(folder, "Cleared")));
    QObject* line = AppHarness::Find(QStringLiteral("messageLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(SpinUntil([line] { return line->property("text").toString().contains(QStringLiteral("Imported")); }))
        << line->property("text").toString().toStdString();
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
    EXPECT_EQ(line->property("text").toString().toStdString(), "");
}

TEST_F(MainWindowTest, AViewWithoutAWindowSaysItCannotUpdate)
{
    fenlo::GLViewport orphan;
    ::testing::internal::CaptureStdout();
    orphan.ScheduleUpdate();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot update window\n");
}

// The clean-up runs on the render thread; the refresh timer it releases belongs to the GUI thread, which makes a
// new one, joined to the bus once, at the next refresh request.
TEST_F(MainWindowTest, AfterACleanUpTheNextRefreshRequestRunsANewTimer)
{
    fenlo::GLViewport view;
    view.StartRefreshTimer();
    ASSERT_EQ(view.findChildren<QTimer*>().size(), 1);
    EXPECT_FALSE(view.findChild<QTimer*>()->isActive()) << "made stopped";
    std::thread renderSide([&view] { view.ReleaseRefreshTimerLater(); });
    renderSide.join();
    AppHarness::Spin(20);
    EXPECT_EQ(view.findChild<QTimer*>(), nullptr) << "released on the GUI thread";

    emit jsengine::GlobalSignals::GetInstance()->startGLViewportTimer();
    ASSERT_EQ(view.findChildren<QTimer*>().size(), 1);
    EXPECT_TRUE(view.findChild<QTimer*>()->isActive());
    view.findChild<QTimer*>()->stop();
}

TEST_F(MainWindowTest, ScreenshotsOfTheRealWindow)
{
    ASSERT_TRUE(AppHarness::WaitForFrames(1));
    const QImage collapsed = AppHarness::GrabInterface();
    ASSERT_FALSE(collapsed.isNull());
    EXPECT_FALSE(AppHarness::SaveScreenshot(collapsed, QStringLiteral("main-window-tool-windows-collapsed")).isEmpty());

    AppHarness::Qml(QStringLiteral("for (var i = 0; i < toolWindowLoaders.length; ++i) "
                                   "toolWindowLoaders[i].item.expanded = true"));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::Spin(100);
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    EXPECT_EQ(properties->width(), properties->property("expandedWidth").toInt());
    EXPECT_GT(properties->width(), 40);
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("main-window-tool-windows-open"))
            .isEmpty());

    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).open()"));
    // Opened once its opening transition has run, as late as a loaded machine runs it.
    AppHarness::WaitUntil([] { return AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).opened")).toBool(); });
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("main-window-file-menu")).isEmpty());
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).close()"));
    // The suite's later cases share this window: leave the view uncovered, as it starts.
    AppHarness::Qml(QStringLiteral("for (var i = 0; i < toolWindowLoaders.length; ++i) "
                                   "toolWindowLoaders[i].item.expanded = false"));
    AppHarness::Spin(100);
}

// Pixels of the image close to the colour, each channel within 40.
int CountNear(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

// Pixels that differ between two images of the same size by more than 24 in some channel.
int CountDifferent(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24
                || std::abs(p.blue() - q.blue()) > 24)
                ++count;
        }
    return count;
}

QImage GrabAfterFrames(int frames)
{
    EXPECT_TRUE(AppHarness::WaitForFrames(frames));
    AppHarness::Spin(100);
    return AppHarness::GrabInterface();
}

// Imports into an empty scene come into view at their size: a centimetre rig (joints in metres under a root scaled
// 100, its body a 60 cm block) and, framed by its bounds since it has no joint, a 2 cm box alone.
TEST_F(MainWindowTest, ImportsComeInAtTheirSizeAndInView)
{
    const QString folder = QString::fromStdString(MakeTempDir("imports-in-view"));
    FbxTextScene rig; // centimetres
    const auto armature = rig.Model("Armature", "Null", 0, { 0, 0, 0 }, { 0, 0, 0 }, { 100, 100, 100 });
    const auto hips = rig.Model("Hips", "LimbNode", armature, { 0, 0.9, 0 });
    const auto spine = rig.Model("Spine", "LimbNode", hips, { 0, 0.3, 0 });
    rig.Model("Head", "LimbNode", spine, { 0, 0.4, 0 });
    rig.Model("LeftHand", "LimbNode", spine, { 0.6, 0.1, 0 });
    rig.Model("RightHand", "LimbNode", spine, { -0.6, 0.1, 0 });
    rig.Cube(rig.Model("Body", "Mesh", 0, { 0, 120, 0 }, { 0, 0, 0 }, { 100, 100, 100 }), 0.3, false);
    FbxTextScene box;
    box.Cube(box.Model("Box", "Mesh", 0, { 500, 0, 0 }), 1.0, false);
    const struct {
        FbxTextScene* scene;
        const char* file;
        const char* screenshot;
    } rows[] = {
        { &rig, "/rig.fbx", "imported-centimetre-rig" },
        { &box, "/box.fbx", "imported-small-box" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screenshot);
        AppHarness::Qml(QStringLiteral("createNewScene()"));
        const QImage empty = GrabAfterFrames(3);
        ASSERT_TRUE(row.scene->Write((folder + QLatin1String(row.file)).toStdString()));
        ASSERT_TRUE(AppHarness::Qml(
            QStringLiteral("currentScene.importFiles(['file://%1'])").arg(folder + QLatin1String(row.file)))
                        .toBool());
        const QImage imported = GrabAfterFrames(3);
        EXPECT_FALSE(AppHarness::SaveScreenshot(imported, QString::fromLatin1(row.screenshot)).isEmpty());
        // A fiftieth of the window or more changed: the model is neither a dot in the distance nor all around the eye.
        EXPECT_GT(CountDifferent(empty, imported), empty.width() * empty.height() / 50);
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// A model imported into an empty scene stays in sight while the import or the export panel is open: the panels
// stand clear of the view's middle, where the import framed it, on a window wide enough to have room for that.
// Whether the meshes are shown or hidden then changes the picture behind the panel.
TEST_F(MainWindowTest, AnImportedModelStaysInSightBehindTheImportAndExportPanels)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QSize before = window->size();
    const QSize wide(1280, 720);
    window->resize(wide);
    ASSERT_TRUE(SpinUntil([window, wide] { return window->size() == wide; }));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    const QString file = QString::fromStdString(MakeTempDir("model-behind-panels")) + QStringLiteral("/box.fbx");
    FbxTextScene box;
    box.Cube(box.Model("Box", "Mesh", 0, { 500, 0, 0 }), 1.0, false);
    ASSERT_TRUE(box.Write(file.toStdString()));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.importFiles(['file://%1'])").arg(file)).toBool());
    const auto pictureWithMeshes = [](bool shown) {
        AppHarness::Qml(QStringLiteral("currentScene.setMeshesVisibility(%1)").arg(shown ? "true" : "false"));
        return GrabAfterFrames(3);
    };
    const QImage hidden = pictureWithMeshes(false);
    const int model = CountDifferent(pictureWithMeshes(true), hidden);
    ASSERT_GT(model, 1000) << "the model in the view";

    for (const char* name : { "importPanel", "exportPanel" }) {
        SCOPED_TRACE(name);
        QObject* panel = AppHarness::Find(QString::fromLatin1(name));
        ASSERT_NE(panel, nullptr);
        QMetaObject::invokeMethod(panel, "open");
        ASSERT_TRUE(SpinUntil([panel] { return panel->property("opened").toBool(); })) << "the panel to open";
        const QImage hiddenBehind = pictureWithMeshes(false);
        const QImage shownBehind = pictureWithMeshes(true);
        EXPECT_FALSE(AppHarness::SaveScreenshot(shownBehind, QStringLiteral("model-behind-%1").arg(QLatin1String(name)))
                         .isEmpty());
        // The panel's dimming halves the model's contrast: some of its pixels no longer count as changed.
        EXPECT_GT(CountDifferent(shownBehind, hiddenBehind), model / 3) << "of " << model << " pixels of the model";
        QMetaObject::invokeMethod(panel, "close");
        ASSERT_TRUE(SpinUntil([panel] { return !panel->property("visible").toBool(); })) << "the panel to close";
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    window->resize(before);
    EXPECT_TRUE(SpinUntil([window, before] { return window->size() == before; }));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
}

// The first sample character in the view: lit with its shadow on the ground, then in wireframe, then during its
// playback.
TEST_F(MainWindowTest, ScreenshotsOfTheSampleCharacterLitInWireframeAndPlaying)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    const QImage empty = GrabAfterFrames(3);
    const QString sample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(sample)).toBool());
    AppHarness::Qml(QStringLiteral("currentScene.setGroundVisibility(true)")); // what the shadow falls on

    const QImage lit = GrabAfterFrames(3);
    EXPECT_FALSE(AppHarness::SaveScreenshot(lit, QStringLiteral("character-lit-shadowed")).isEmpty());
    EXPECT_GT(CountDifferent(empty, lit), 2000) << "the character and its shadow";
    // The sample's own light casts: with shadows off, the dark patch on the ground goes. (The ground is off in
    // a scene by default, and the grid's lines and the skinned character itself take no shadow.)
    AppHarness::Qml(QStringLiteral("currentScene.setShadowsVisibility(false)"));
    const QImage unshadowed = GrabAfterFrames(3);
    AppHarness::Qml(QStringLiteral("currentScene.setShadowsVisibility(true)"));
    EXPECT_GT(CountDifferent(unshadowed, lit), 1000) << "the shadow on the ground";

    // The wireframe overlay draws every triangle's edges in the wireframe colour (240, 102, 33).
    const QColor wire(240, 102, 33);
    AppHarness::Qml(QStringLiteral("currentScene.setWireframeVisibility(true)"));
    const QImage wireframe = GrabAfterFrames(3);
    EXPECT_FALSE(AppHarness::SaveScreenshot(wireframe, QStringLiteral("character-wireframe")).isEmpty());
    EXPECT_GT(CountNear(wireframe, wire), CountNear(lit, wire) + 500);
    AppHarness::Qml(QStringLiteral("currentScene.setWireframeVisibility(false)"));

    // Half a second of playback moves the keyed body.
    AppHarness::Qml(QStringLiteral("currentScene.togglePlayPause()"));
    AppHarness::Spin(600);
    const QImage playing = GrabAfterFrames(2);
    AppHarness::Qml(QStringLiteral("currentScene.togglePlayPause()"));
    EXPECT_FALSE(AppHarness::SaveScreenshot(playing, QStringLiteral("character-mid-playback")).isEmpty());
    EXPECT_GT(CountDifferent(lit, playing), 200) << "the pose moved";
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// Pixels where the ghosts' tint shows: changed from the picture without ghosts and leaning to one hue, the
// preceding ghosts' red to yellow (red well above blue) or the following ghosts' green to cyan (green well above
// red).
struct GhostTints {
    int changed = 0;
    int preceding = 0;
    int following = 0;
};

GhostTints CountGhostTints(const QImage& without, const QImage& with)
{
    GhostTints tints;
    for (int y = 0; y < with.height() && y < without.height(); ++y)
        for (int x = 0; x < with.width() && x < without.width(); ++x) {
            const QColor p = without.pixelColor(x, y), q = with.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) <= 24 && std::abs(p.green() - q.green()) <= 24
                && std::abs(p.blue() - q.blue()) <= 24)
                continue;
            ++tints.changed;
            if (q.red() > q.blue() + 60 && q.red() > q.green() - 20 && q.green() < 200)
                ++tints.preceding;
            if (q.green() > q.red() + 60)
                ++tints.following;
        }
    return tints;
}

// The 3D view's part of a picture of the interface, without the panel and message line below it.
QImage ViewPart(const QImage& interface)
{
    QQuickItem* view = AppHarness::FindItem(QStringLiteral("glViewport"));
    return view ? interface.copy(view->mapRectToScene(view->boundingRect()).toRect()) : interface;
}

// The sample character at frame 50, seen from its side where the arms swing, with ghosts shown the way the
// properties panel and the ghost slider set them: every 8 frames from 26 to 74, then at the keyed frames (every 4)
// from 40 to 60. The ghosts before the current frame take the preceding colours (red to yellow) and those after
// it the following ones (green to cyan); hidden ghosts leave the view as it was.
TEST_F(MainWindowTest, ScreenshotsOfTheSampleCharacterWithGhostsOnFramesAndAtKeys)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
    const QString sample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(sample)).toBool());
    AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(50)"));
    AppHarness::Qml(QStringLiteral("defaultCamera.orbit(550, 0)"));
    AppHarness::Qml(QStringLiteral("defaultCamera.pan(0, 90)"));
    AppHarness::Qml(QStringLiteral("defaultCamera.zoom(0, 250)"));
    AppHarness::Qml(QStringLiteral("currentScene.setJointsVisibility(false)")); // the bones would hide the ghosts
    const QImage plain = ViewPart(GrabAfterFrames(3));
    auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    ASSERT_NE(renderer, nullptr);
    const auto ghostFrames = [renderer] {
        const auto lock = renderer->LockRenderer();
        return renderer->GetGhostFrames();
    };

    const struct {
        const char* screenshot;
        int viewMode;
        double start, end, snapping;
        std::vector<double> frames;
    } rows[] = {
        { "character-ghosts-on-frames", 0, 26.0, 74.0, 8.0, { 26.0, 34.0, 42.0, 50.0, 58.0, 66.0, 74.0 } },
        { "character-ghosts-at-keys", 1, 40.0, 60.0, 8.0, { 40.0, 44.0, 48.0, 52.0, 56.0, 60.0 } },
    };
    for (const auto& row : rows) {
        AppHarness::Qml(QStringLiteral("currentScene.setGhostsViewMode(%1)").arg(row.viewMode));
        // The end first: a start at or after the stored end is refused.
        AppHarness::Qml(QStringLiteral("currentScene.setGhostsEndFrame(%1)").arg(row.end));
        AppHarness::Qml(QStringLiteral("currentScene.setGhostsStartFrame(%1)").arg(row.start));
        AppHarness::Qml(QStringLiteral("currentScene.setGhostsSnapping(%1)").arg(row.snapping));
        AppHarness::Qml(QStringLiteral("currentScene.setGhostsVisibility(true)"));
        AppHarness::Qml(QStringLiteral("currentScene.updateSceneGhosts()"));
        const QImage interface = GrabAfterFrames(3);
        EXPECT_FALSE(AppHarness::SaveScreenshot(interface, QString::fromLatin1(row.screenshot)).isEmpty());
        EXPECT_EQ(ghostFrames(), row.frames) << row.screenshot;
        EXPECT_DOUBLE_EQ(command::Scene::GetCurrentFrame(), 50.0) << "sampling puts the frame back";
        const GhostTints tints = CountGhostTints(plain, ViewPart(interface));
        EXPECT_GT(tints.changed, 2000) << row.screenshot;
        EXPECT_GT(tints.preceding, 300) << row.screenshot;
        EXPECT_GT(tints.following, 300) << row.screenshot;
    }

    AppHarness::Qml(QStringLiteral("currentScene.setGhostsVisibility(false)"));
    EXPECT_LT(CountDifferent(plain, ViewPart(GrabAfterFrames(3))), 200) << "hidden ghosts leave the view as it was";
    // A new scene brings the camera, the display and the ghost settings back to their defaults.
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// What the progress panel showed while an operation ran: each report's text, and whether every report found
// the panel on show and the File menu put away.
class ProgressWatch {
public:
    ProgressWatch()
        : m_Panel(AppHarness::Find(QStringLiteral("progressPanel")))
    {
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this](double value, const QString& text) {
                m_Values.append(value);
                m_Texts.append(text);
                m_AlwaysShown = m_AlwaysShown && m_Panel->property("visible").toBool();
                m_MenusAway = m_MenusAway && !AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).visible")).toBool()
                    && !AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(6).visible")).toBool();
            });
    }
    bool PanelVisible() const { return m_Panel->property("visible").toBool(); }

    QObject* m_Panel;
    QObject m_Receiver;
    QList<double> m_Values;
    QStringList m_Texts;
    bool m_AlwaysShown = true;
    bool m_MenusAway = true;
};

// The panel follows the core's reports, not the way the operation was started: a script's save, a dropped scene
// and a script's open each show it from their first step, with any menu put away, and it goes when they end.
TEST_F(MainWindowTest, EveryRouteOfALongOperationShowsTheProgressPanel)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString sample = QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString();
    const QString saved = QUrl::fromLocalFile(folder.filePath(QStringLiteral("saved.qnvr"))).toString();
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('%1')").arg(sample)).toBool());
    const struct {
        QString expression;
        const char* firstStep;
    } routes[] = {
        { QStringLiteral("currentScene.save('%1')").arg(saved), "Saving scene" },
        { QStringLiteral("openDroppedFiles(['%1'])").arg(saved), "Importing nodes in SG" },
        { QStringLiteral("currentScene.openFile('%1')").arg(sample), "Creating new scene" },
    };
    for (const auto& route : routes) {
        AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).open()"));
        AppHarness::Spin(20);
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(0).visible")).toBool());
        ProgressWatch watch;
        AppHarness::Qml(route.expression);
        AppHarness::Spin(20);
        ASSERT_FALSE(watch.m_Texts.isEmpty()) << route.expression.toStdString();
        EXPECT_EQ(watch.m_Texts.front(), QLatin1String(route.firstStep)) << route.expression.toStdString();
        EXPECT_EQ(watch.m_Texts.back(), QStringLiteral("Done")) << route.expression.toStdString();
        EXPECT_TRUE(watch.m_AlwaysShown) << route.expression.toStdString();
        EXPECT_TRUE(watch.m_MenusAway) << route.expression.toStdString();
        EXPECT_FALSE(watch.PanelVisible()) << route.expression.toStdString();
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// Each report is a percentage: an operation's first step, 1, shows a ring just begun, not a full one.
TEST_F(MainWindowTest, TheProgressRingShowsTheReportedPercentage)
{
    QObject* panel = AppHarness::Find(QStringLiteral("progressPanel"));
    ASSERT_NE(panel, nullptr);
    for (const auto& [percent, fraction] : { std::pair { 1.0, 0.01 }, std::pair { 0.5, 0.005 },
             std::pair { 35.0, 0.35 }, std::pair { 100.0, 1.0 }, std::pair { 120.0, 1.0 } }) {
        emit jsengine::GlobalSignals::GetInstance()->progressChanged(percent, QStringLiteral("Saving scene"));
        EXPECT_DOUBLE_EQ(panel->property("fraction").toDouble(), fraction) << percent;
    }
    emit jsengine::GlobalSignals::GetInstance()->progressFinished();
    EXPECT_FALSE(panel->property("visible").toBool());
}

// The item drawn last at a point of the window, as Qt Quick stacks items: children over their parent, by z, then
// in the order of the children; a hidden or transparent item and its children draw nothing, and only items with
// contents of their own are drawn.
QQuickItem* TopmostAt(QQuickItem* item, const QPointF& scenePoint)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(
        children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem* found = TopmostAt(*child, scenePoint))
            return found;
    if (item->flags().testFlag(QQuickItem::ItemHasContents) && item->contains(item->mapFromScene(scenePoint)))
        return item;
    return nullptr;
}

// The first objectName up the item's parents, for a message.
std::string OwnerName(const QQuickItem* item)
{
    for (; item != nullptr; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName().toStdString();
    return "an unnamed item";
}

// A panel that asks the user something and opens while a long operation shows its progress ring (the window
// closed while a playblast encodes asks about the unsaved scene) is drawn whole over the ring: at every point of
// the panel the panel is on top.
TEST_F(MainWindowTest, APanelThatAsksIsDrawnWholeOverTheProgressRing)
{
    QQuickWindow* window = AppHarness::MainWindow();
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    emit jsengine::GlobalSignals::GetInstance()->progressChanged(60.0, QStringLiteral("Encoding the playblast video"));
    ASSERT_TRUE(AppHarness::FindItem(QStringLiteral("progressPanel"))->isVisible());
    const struct {
        const char* panel;
        std::function<void()> open;
    } rows[] = {
        { "saveChangesPanel", [window] { window->close(); } },
        { "updatePanel", [] { AppHarness::Qml(QStringLiteral("informationPanels.showUpdate('9.9.9', '', 12.5)")); } },
        { "usageDataPanel", [] { AppHarness::Qml(QStringLiteral("informationPanels.show('usageData')")); } },
        { "importPanel", [] { AppHarness::Qml(QStringLiteral("importPanel.open()")); } },
        { "exportPanel", [] { AppHarness::Qml(QStringLiteral("exportPanel.open()")); } },
    };
    for (const auto& row : rows) {
        QObject* popup = AppHarness::Find(QString::fromLatin1(row.panel));
        ASSERT_NE(popup, nullptr) << row.panel;
        row.open();
        AppHarness::WaitUntil([popup] { return popup->property("opened").toBool(); });
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr) << row.panel;
        QQuickItem* panel = content->parentItem();
        const QRectF area = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).adjusted(2, 2, -2, -2);
        constexpr int kSteps = 8;
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                const QPointF point(area.left() + area.width() * i / kSteps, area.top() + area.height() * j / kSteps);
                QQuickItem* top = TopmostAt(window->contentItem(), point);
                EXPECT_TRUE(top == panel || panel->isAncestorOf(top))
                    << row.panel << " at " << point.x() << ", " << point.y() << ": " << OwnerName(top) << " is on top";
            }
        }
        QMetaObject::invokeMethod(popup, "close");
        AppHarness::WaitUntil([popup] { return !popup->property("visible").toBool(); });
    }
    emit jsengine::GlobalSignals::GetInstance()->progressFinished();
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// The pictures of a second playblast of the same range, or none when it does not end.
std::vector<QImage> PicturesOfAnotherPlayblast(int count, DesktopRecorder& desktop)
{
    desktop.m_Opened.clear();
    // The request waits for the view's next frame, which a still scene does not draw by itself.
    command::Scene::OutputPlayblast();
    command::Scene::ForceRedraw();
    for (int waited = 0; desktop.m_Opened.isEmpty() && waited < 60000; waited += 50)
        AppHarness::Spin(50);
    std::vector<QImage> pictures;
    if (desktop.m_Opened.isEmpty())
        return pictures;
    QFile::remove(desktop.m_Opened.front().toLocalFile());
    for (int number = 0; number < count; ++number)
        pictures.emplace_back(command::CommandImpl::GetScreenshotsPath()
            + QStringLiteral("/Frame-%1.jpg").arg(number, 5, 10, QLatin1Char('0')));
    return pictures;
}

// The playblast runs on the view's render thread in place of a frame; the video is opened and the usage event
// sent from the GUI thread. Each picture holds the pose of its frame: a second run gives it again.
TEST_F(MainWindowTest, APlayblastFromTheMenuEncodesThePlaybackRangeAndOpensTheVideo)
{
    DesktopRecorder desktop;
    jsengine::GAnalytics* analytics = jsengine::GAnalytics::GetInstance();
    analytics->ClearCalls();
    // The sample character, so that the picture and the video kept for review show it dancing.
    const QString sample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(sample)).toBool());
    const double start = command::Scene::SetPlaybackStartFrame(20.0);
    const double end = command::Scene::SetPlaybackEndFrame(23.0);
    ASSERT_EQ(start, 20.0);
    ASSERT_EQ(end, 23.0);
    const QString folder = command::CommandImpl::GetScreenshotsPath();

    // Asked from the Camera menu: the menu goes, and the window shows the progress while the pictures are taken
    // and the video is encoded, one picture per drawn frame.
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(6).open()"));
    AppHarness::Spin(20);
    ProgressWatch watch;
    AppHarness::Qml(QStringLiteral("actions.outputPlayblastAction.trigger()"));
    for (int waited = 0; desktop.m_Opened.isEmpty() && waited < 60000; waited += 100)
        AppHarness::Spin(100);
    AppHarness::Spin(50);
    const QStringList pictures { "Rendering the playblast pictures", "Rendering picture 1 of 4",
        "Rendering picture 2 of 4", "Rendering picture 3 of 4", "Rendering picture 4 of 4" };
    EXPECT_EQ(watch.m_Texts.mid(0, pictures.size()), pictures);
    // The encoding's share of the ring follows the encoder's own progress to the full ring.
    const QStringList encoding = watch.m_Texts.mid(pictures.size());
    EXPECT_GE(encoding.size(), 2) << encoding.join(',').toStdString();
    EXPECT_EQ(encoding.count(QStringLiteral("Encoding the playblast video")), encoding.size());
    EXPECT_TRUE(std::is_sorted(watch.m_Values.begin(), watch.m_Values.end()));
    EXPECT_DOUBLE_EQ(watch.m_Values.back(), 100.0);
    EXPECT_TRUE(watch.m_AlwaysShown);
    EXPECT_TRUE(watch.m_MenusAway);
    EXPECT_FALSE(watch.PanelVisible());

    ASSERT_EQ(desktop.m_Opened.size(), 1);
    const QString video = desktop.m_Opened.front().toLocalFile();
    EXPECT_TRUE(video.startsWith(folder + QLatin1Char('/')) && video.endsWith(QStringLiteral(".webm")))
        << video.toStdString();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=codec_name,nb_read_frames",
            "-of", "csv=p=0", video });
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("vp8,4"));
    const QImage frame(folder + QStringLiteral("/Frame-00003.jpg"));
    EXPECT_FALSE(frame.isNull());
    const QString picture = AppHarness::SaveScreenshot(frame, QStringLiteral("window-playblast-frame"));
    EXPECT_FALSE(picture.isEmpty());
    EXPECT_TRUE(analytics->GetCalls().contains(QStringLiteral("SendEvent:Features/Playblast/0/0")));
    const QString text = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Playblast generated in"))) << text.toStdString();
    // The video goes beside the picture in the build's screenshots folder for review; the test's own data folder
    // keeps nothing.
    if (!picture.isEmpty()) {
        const QString kept = QFileInfo(picture).absolutePath() + QStringLiteral("/window-playblast.webm");
        QFile::remove(kept);
        EXPECT_TRUE(QFile::rename(video, kept) || QFile::copy(video, kept)) << kept.toStdString();
    }
    QFile::remove(video);

    std::vector<QImage> taken;
    for (int number = 0; number < 4; ++number)
        taken.emplace_back(folder + QStringLiteral("/Frame-0000%1.jpg").arg(number));
    // Each picture holds its frame's pose, whatever was shown before: a second run gives each picture its twin, but
    // for a few pixels of the picture's compression at most, while the pictures of frames 20 and 23, three frames
    // apart in the dance, differ in many.
    const std::vector<QImage> again = PicturesOfAnotherPlayblast(4, desktop);
    ASSERT_EQ(again.size(), taken.size())
        << AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString().toStdString();
    const int apart = CountDifferent(taken[0], taken[3]);
    EXPECT_GT(apart, 500);
    constexpr int kFewPixels = 16;
    for (std::size_t number = 0; number < taken.size(); ++number) {
        ASSERT_EQ(taken[number].size(), again[number].size()) << number;
        const int off = CountDifferent(taken[number], again[number]);
        EXPECT_LE(off, kFewPixels) << "picture " << number;
        // Both kept for a look at what differs.
        if (off > kFewPixels) {
            AppHarness::SaveScreenshot(taken[number], QStringLiteral("window-playblast-first-%1").arg(number));
            AppHarness::SaveScreenshot(again[number], QStringLiteral("window-playblast-second-%1").arg(number));
        }
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

// The view's size as the scene's camera holds it, which the renderer draws at.
QSize CameraViewSize()
{
    return QSize(
        AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getAttributeInfos('Width').value")).toInt(),
        AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getAttributeInfos('Height').value")).toInt());
}

QSize ViewPixelSize()
{
    QQuickItem* view = AppHarness::FindItem(QStringLiteral("glViewport"));
    const double ratio = view->property("pixelRatio").toDouble();
    return QSize(static_cast<int>(view->width() * ratio), static_cast<int>(view->height() * ratio));
}

// A window resized while a file opens (a window manager maximising the window of a program started with a file
// to open): the open puts back the view size it found when it began, and the view must still end at the
// window's size.
TEST_F(MainWindowTest, TheViewTakesTheWindowsSizeWhenTheWindowResizesDuringAnOpen)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QSize before = window->size();
    ASSERT_TRUE(AppHarness::WaitForFrames(1));
    ASSERT_EQ(CameraViewSize(), ViewPixelSize());
    AppHarness::Qml(QStringLiteral("(function () {"
                                   "  var grow = function () {"
                                   "    globalSignals.progressChanged.disconnect(grow);"
                                   "    mainWindow.width += 240; mainWindow.height += 120 };"
                                   "  globalSignals.progressChanged.connect(grow) })()"));
    const QString sample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(sample)).toBool());
    ASSERT_TRUE(SpinUntil([window, before] { return window->size() == before + QSize(240, 120); }));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_EQ(CameraViewSize(), ViewPixelSize()) << "the view drawn in a corner of the window";
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(window->grabWindow(), QStringLiteral("view-after-resize-during-open")).isEmpty());

    window->resize(before);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    EXPECT_TRUE(SpinUntil([window, before] { return window->size() == before; }));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    EXPECT_EQ(CameraViewSize(), ViewPixelSize());
}

// The first start has nothing stored: the window shows the whole layout in the middle of the screen rather
// than the minimum size in a corner; a later start takes what was stored.
TEST_F(MainWindowTest, TheFirstStartOpensALargeWindowInTheMiddleOfTheScreen)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QRect before = window->geometry();
    const QSize screen = window->screen()->size();
    AppHarness::Qml(QStringLiteral("applyGeometry({ nbLaunches: 1, x: 0, y: 0, width: 640, height: 480 })"));
    EXPECT_TRUE(SpinUntil([window, before] { return window->geometry() != before; }));
    EXPECT_GE(window->width(), screen.width() * 8 / 10);
    EXPECT_GE(window->height(), screen.height() * 8 / 10);
    EXPECT_NEAR(window->x() + window->width() / 2, screen.width() / 2, 2);
    EXPECT_NEAR(window->y() + window->height() / 2, screen.height() / 2, 2);

    AppHarness::Qml(QStringLiteral("applyGeometry({ nbLaunches: 2, x: %1, y: %2, width: %3, height: %4 })")
                        .arg(before.x())
                        .arg(before.y())
                        .arg(before.width())
                        .arg(before.height()));
    EXPECT_TRUE(SpinUntil([window, before] { return window->geometry() == before; }));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
}

TEST_F(MainWindowTest, AToolWindowComesBackWhereTheUserLeftIt)
{
    QQuickWindow* brushes = AppHarness::FindWindow(QStringLiteral("brushesWindow"));
    ASSERT_NE(brushes, nullptr);
    brushes->setPosition(brushes->position() + QPoint(200, 150));
    const QPoint moved = brushes->position();
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded = true"));
    // Closing the window writes its settings; the next one made reads them.
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].active = false"));
    AppHarness::Spin(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AppHarness::FindWindow(QStringLiteral("brushesWindow")), nullptr);
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].active = true"));
    AppHarness::Spin(20);
    brushes = AppHarness::FindWindow(QStringLiteral("brushesWindow"));
    ASSERT_NE(brushes, nullptr);
    EXPECT_EQ(brushes->position(), moved);
    EXPECT_TRUE(AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded")).toBool());

    AppHarness::Qml(QStringLiteral("resetWorkspace()"));
    EXPECT_EQ(brushes->position(), AppHarness::MainWindow()->position() + QPoint(0, 40));
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded")).toBool());
}

TEST_F(MainWindowTest, GuiTestsRunFromTheRootFunctionThroughTheInputArea)
{
    // The walk's click is told from a hold by the wall clock, which a loaded machine (a sanitizer build beside
    // other tests) can stretch past the limit between the press and the release: the walk gets a few tries.
    QString log;
    QStringList commands;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 mark = LogMark();
        log = AppHarness::Qml(QStringLiteral("quenvar.runGUITests()")).toString();
        commands = AppHarness::CommandsSince(mark);
        if (!commands.filter(QStringLiteral("scene.selectByClick")).isEmpty()) {
            break;
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("click"))) << log.toStdString();
    EXPECT_TRUE(commands.filter(QStringLiteral("scene.selectByClick")).size() >= 1)
        << commands.join('\n').toStdString();
    EXPECT_TRUE(commands.filter(QStringLiteral("scene.startSelectByRect")).size() == 1)
        << commands.join('\n').toStdString();
}

} // namespace

} // namespace velk::test
