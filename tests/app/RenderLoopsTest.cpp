// The long operations on whichever render loop Qt chose: the threaded one draws on a render thread of its own,
// the basic one (which Qt's GLX integration also picks by itself where it turns threaded GL off) draws on the GUI
// thread, where the frame's update holds the renderer's lock while it reads the scene and solves. CTest runs this
// suite under both.

#include "support/AppHarness.h"
#include "support/FatalRecorder.h"
#include "support/TestEnvironment.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "maths/Real3.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace velk::test::render_loops {

namespace {

namespace T = velk::scene::NodeTypes;
constexpr int kWorld = static_cast<int>(velk::scene::Space::World);

QString Send(const QString& object, const QString& command, const QMap<QString, QString>& parameters = {})
{
    jsonengine::ExecutionStatus status;
    return jsonengine::ExecuteCommand(object, command, parameters, status);
}

// The joint whose name ends with `name` (a sample's names carry the character's prefix), or empty.
std::string JointNamedLike(const std::string& name)
{
    for (const std::string& joint : command::Scene::GetJoints()) {
        const std::string named = command::Node::GetName(joint);
        if (named.size() >= name.size() && named.compare(named.size() - name.size(), name.size(), name) == 0) {
            return joint;
        }
    }
    return std::string();
}

// Lets events run until `condition` holds or the ceiling passes; whether it held.
bool SpinUntil(const std::function<bool()>& condition, int ceilingMs = 120000)
{
    for (int waited = 0; !condition() && waited < ceilingMs; waited += 20)
        AppHarness::Spin(20);
    return condition();
}

class RenderLoopsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The multi-frame solve runs on the processor's OpenCL device, as on a machine without a GPU.
        qputenv(numik::NumIKOpenCL::kAllowCpuVariable, "1");
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    }
};

// The render loop this process runs under draws where CTest said it would: on the GUI thread for the basic loop,
// on a thread of its own for the threaded one. The other cases would prove nothing on the wrong one.
TEST_F(RenderLoopsTest, TheFramesUpdateRunsWhereTheRenderLoopSays)
{
    std::atomic<QThread*> synchronizing { nullptr };
    QObject receiver;
    QObject::connect(
        AppHarness::MainWindow(), &QQuickWindow::afterSynchronizing, &receiver,
        [&synchronizing] { synchronizing = QThread::currentThread(); }, Qt::DirectConnection);
    command::Scene::ForceRedraw();
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    ASSERT_NE(synchronizing.load(), nullptr);
    const bool onGuiThread = synchronizing.load() == QCoreApplication::instance()->thread();
    EXPECT_EQ(onGuiThread, qgetenv("QSG_RENDER_LOOP") == "basic") << qgetenv("QSG_RENDER_LOOP").toStdString();
}

// What the display shows of each tool window's button: its face, never the black of a window that no context could
// draw (the basic loop draws every window with the main window's context, whose pixels have no alpha).
TEST_F(RenderLoopsTest, EveryToolWindowsButtonIsOnTheDisplay)
{
    // The layers window starts hidden.
    for (const char* name : { "brushesWindow", "propertiesWindow", "sceneViewerWindow" }) {
        SCOPED_TRACE(name);
        QQuickWindow* window = nullptr;
        ASSERT_TRUE(SpinUntil([&window, name] {
            window = AppHarness::FindWindow(QString::fromLatin1(name));
            return window != nullptr && window->isExposed();
        })) << "the tool window on show";
        const QPoint centre = window->geometry().topLeft() + QPoint(20, 20);
        const auto face = [window, centre] {
            const QImage grabbed = window->screen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
            return grabbed.isNull() ? QColor() : grabbed.pixelColor(0, 0);
        };
        // The button's face (#3c3c3c) with its icon's glyph over part of it: the centre is the glyph's or the
        // face's, both far from black.
        EXPECT_TRUE(SpinUntil([&face] { return face().isValid() && face().lightness() >= 0x30; }, 20000))
            << face().name().toStdString();
    }
}

// A pinned effector dragged in multi-frame mode: the next frame's update solves every frame of the playback range
// and reports its progress. On the basic loop it does so on the GUI thread with the renderer's lock held, where
// letting events run would draw the next frame inside this one. The solve's result reaches the joints, the panel
// hears its progress after the frame, the window keeps drawing, and a save then writes the scene.
TEST_F(RenderLoopsTest, AMultiFrameSolveInTheFramesUpdateThenASave)
{
    FatalRecorder fatal;
    const QString sample = QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString();
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('%1')").arg(sample)).toBool());
    // A hand: the turns of the arm above it move it wherever a translation pin pulls it. Not whichever joint the
    // graph lists last, which hangs on the scene's identities and may be one that no joint above it can move.
    const std::string hand = JointNamedLike("LeftHand");
    ASSERT_FALSE(hand.empty()) << "the sample's left hand";
    Send("scene", "selectByUuid",
        { { "uuid", QString::fromStdString(hand) }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } });
    Send("scene", "attachNumIKEffector");
    const std::vector<std::string> selected = command::Scene::GetSelectedNodes(T::NumIKEffector);
    ASSERT_EQ(selected.size(), 1U);
    const QString effector = QString::fromStdString(selected.front());
    Send("effector", "setPinningMode", { { "uuid", effector }, { "pinningMode", "1" } });
    ASSERT_EQ(Send("scene", "setPFIKMode", { { "pfikmode", "1" } }), QStringLiteral("1"));
    Send("scene", "setBrush", { { "brush", "1" } });
    ASSERT_TRUE(AppHarness::WaitForFrames(3));

    QStringList reports;
    bool finished = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&reports](double, const QString& text) { reports.append(text); });
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressFinished, &receiver,
        [&finished] { finished = true; });
    const maths::Real3 before = command::Node::GetTranslation(hand, kWorld);
    Send("scene", "translateSelectedNodes", { { "deltaX", "40" }, { "deltaY", "25" } });
    command::Scene::ForceRedraw();
    EXPECT_TRUE(SpinUntil([&] { return finished; })) << "the multi-frame solve's end";
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    EXPECT_EQ(fatal.Count(), 0) << fatal.Message();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.front().startsWith(QStringLiteral("Multi-frame IK"))) << reports.front().toStdString();
    EXPECT_FALSE(command::Node::GetTranslation(hand, kWorld).Equals(before, 1e-6))
        << "the dragged joint follows its effector";

    const QString path = QString::fromStdString(MakeTempDir("render-loops")) + QStringLiteral("/saved.qnvr");
    reports.clear();
    EXPECT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString())).toBool());
    EXPECT_TRUE(reports.contains(QStringLiteral("Saving scene"))) << reports.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_FALSE(command::Scene::IsModified());
    command::Scene::ForceRedraw();
    EXPECT_TRUE(AppHarness::WaitForFrames(2));
    EXPECT_EQ(fatal.Count(), 0) << fatal.Message();
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(50);
}

} // namespace
} // namespace velk::test::render_loops
