// The interface keeps copies of the scene's state: the view's brush and scene mode, the menus' check marks. A
// command the scene refuses (during a playblast's pictures, during a save) changes none of them: afterwards the
// view shows what the scene holds.

#include "support/AppHarness.h"
#include "support/DesktopRecorder.h"
#include "support/TestEnvironment.h"

#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QFile>
#include <QObject>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace velk::test::refused_commands {

namespace {

// The brush, tool-mode and view keys, as the user presses them.
const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
} kKeys[] = {
    { Qt::Key_W, Qt::NoModifier },
    { Qt::Key_E, Qt::NoModifier },
    { Qt::Key_Q, Qt::NoModifier },
    { Qt::Key_F, Qt::NoModifier },
    { Qt::Key_D, Qt::NoModifier },
    { Qt::Key_A, Qt::NoModifier },
    { Qt::Key_Minus, Qt::NoModifier },
    { Qt::Key_Plus, Qt::NoModifier },
    { Qt::Key_Minus, Qt::ControlModifier },
    { Qt::Key_F3, Qt::NoModifier },
    { Qt::Key_W, Qt::NoModifier },
};

// The actions the menus and the brushes panel trigger: the checkable items each flip their mark as they fire.
const char* const kActions[] = { "activateTranslateIKBrushAction", "activateRotateIKBrushAction",
    "activateRotateFKBrushAction", "activateSelectionBrushAction", "activatePlanarSketchBrushAction",
    "activateAnimCurvesModeAction", "setGridVisibilityAction", "setWireframeVisibilityAction",
    "setShadowsVisibilityAction", "setSkinWeightsVisibilityAction", "setJointsVisibilityAction",
    "setMeshesVisibilityAction", "visualizeSketchAction", "verboseSketchAction", "cameraNormalAction", "windowAction",
    "renormalizeAction", "twistRemovalAction", "whiteBackgroundAction" };

// A key pressed and released with its shortcuts, delivered at once without letting other events run (QTest's
// clicks run them), so that no picture is taken and no operation ends in the middle of the keys.
void Click(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
}

// What the interface shows of the scene's state and the scene holds otherwise, one line each.
QStringList Differences()
{
    return AppHarness::Qml(QStringLiteral(R"((function() {
        var differences = []
        function differ(what, shown, stored) {
            if (shown !== stored)
                differences.push(what + ": shown " + shown + ", scene " + stored)
        }
        differ("brush", userInputListener.brush, readBrush())
        differ("scene mode", userInputListener.sceneMode, readSceneMode())
        var groups = [[actions.displayMarks, currentScene.getDefaultDisplaySettings()],
                      [actions.sketchMarks, currentScene.getDefaultSketchSettings()]]
        for (var g = 0; g < groups.length; ++g) {
            for (var i = 0; i < groups[g][0].length; ++i) {
                var mark = groups[g][0][i]
                var value = groups[g][1].getAttributeInfos(mark[1]).value
                differ(mark[1], mark[0].checked, value === true || value === "true")
            }
        }
        return differences
    })())"))
        .toStringList();
}

// The marks and names the interface holds alone, which the scene's refusals must leave as they were.
QString OwnState()
{
    return AppHarness::Qml(QStringLiteral("[actions.whiteBackgroundAction.checked, quenvar.currentScreenName,"
                                          " userInputListener.brush, userInputListener.sceneMode].join(' ')"))
        .toString();
}

class RefusedCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        m_Window->requestActivate();
        AppHarness::Spin(20);
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &m_Receiver,
            [this](const QVariant& text) { m_Reports.append(text.toString()); });
    }
    void TearDown() override
    {
        AppHarness::Qml(QStringLiteral("createNewScene()"));
        AppHarness::Spin(50);
    }

    // The sketch brush in the camera view, as the user left them.
    void StartFromTheSketchBrush()
    {
        AppHarness::Qml(QStringLiteral("actions.activateCameraViewModeAction.trigger()"));
        AppHarness::Qml(QStringLiteral("setBrush(5)"));
        AppHarness::Spin(20);
        ASSERT_EQ(AppHarness::Qml(QStringLiteral("userInputListener.brush")).toInt(), 5);
        ASSERT_TRUE(Differences().isEmpty()) << Differences().join('\n').toStdString();
    }

    // Every key, then every action, at once; whether a long operation held the scene throughout.
    bool PressEverything(bool withKeys)
    {
        const bool heldBefore = command::CommandRunner::Query(
            [] { return command::SceneImpl::Ask(command::SceneImpl::Gate::Purpose::Look).Refused(); });
        if (withKeys)
            for (const auto& row : kKeys)
                Click(m_Window, row.key, row.modifiers);
        for (const char* action : kActions)
            AppHarness::Qml(QStringLiteral("actions.%1.trigger()").arg(QLatin1String(action)));
        return heldBefore && command::CommandRunner::Query([] {
            return command::SceneImpl::Ask(command::SceneImpl::Gate::Purpose::Look).Refused();
        });
    }

    int Reports(const char* words) const { return m_Reports.filter(QLatin1String(words)).size(); }

    QQuickWindow* m_Window = nullptr;
    QObject m_Receiver;
    QStringList m_Reports;
};

// Keys and menu items used while the pictures are taken: the scene refuses them with the playblast's words, and
// the view keeps the sketch brush the scene still has (the next drag sketches), the marks keep the scene's values.
TEST_F(RefusedCommandsTest, KeysAndMenuItemsDuringAPlayblastLeaveTheViewAsTheSceneIs)
{
    DesktopRecorder desktop;
    StartFromTheSketchBrush();
    ASSERT_EQ(command::Scene::SetPlaybackStartFrame(0.0), 0.0);
    ASSERT_EQ(command::Scene::SetPlaybackEndFrame(12.0), 12.0);
    const QString own = OwnState();

    bool pressed = false;
    bool held = false;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
        [&](double, const QString& text) {
            if (!pressed && text == QLatin1String("Rendering the playblast pictures")) {
                pressed = true;
                // As the user's keys come: between two drawn frames, not inside one.
                QTimer::singleShot(0, m_Window, [&] { held = PressEverything(true); });
            }
        });
    AppHarness::Qml(QStringLiteral("actions.outputPlayblastAction.trigger()"));
    command::Scene::ForceRedraw();
    for (int waited = 0; desktop.m_Opened.isEmpty() && waited < 120000; waited += 50)
        AppHarness::Spin(50);
    ASSERT_FALSE(desktop.m_Opened.isEmpty()) << "the playblast's video";
    QFile::remove(desktop.m_Opened.front().toLocalFile());
    AppHarness::Spin(50);

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(held) << "the keys came while the pictures were taken";
    EXPECT_EQ(Reports("a playblast is being made"), 1);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("readBrush()")).toInt(), 5) << "the scene kept the sketch brush";
    EXPECT_TRUE(Differences().isEmpty()) << Differences().join('\n').toStdString();
    EXPECT_EQ(OwnState(), own);
}

// The same actions run while a save lets events run (the keys themselves are dropped then, as every press is, and
// each is told): refused with the file's words, they leave the view as the scene is.
TEST_F(RefusedCommandsTest, MenuItemsDuringASaveLeaveTheViewAsTheSceneIs)
{
    const QString sample = QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString();
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('%1')").arg(sample)).toBool());
    StartFromTheSketchBrush();
    const QString own = OwnState();
    const QString path = QString::fromStdString(MakeTempDir("refused-commands")) + QStringLiteral("/saved.qnvr");

    bool pressed = false;
    bool held = false;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
        [&](double, const QString& text) {
            if (!pressed && text == QLatin1String("Saving scene")) {
                pressed = true;
                // Run by the save's first pump.
                QTimer::singleShot(0, m_Window, [&] { held = PressEverything(true); });
            }
        });
    EXPECT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString())).toBool());
    AppHarness::Spin(50);

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(held) << "the actions ran while the save let events run";
    EXPECT_EQ(Reports("This action was ignored because a file is being read or written"), 1);
    EXPECT_EQ(Reports("was ignored because a file is being read or written"), 1 + static_cast<int>(std::size(kKeys)))
        << "a word for each key dropped: " << m_Reports.join('\n').toStdString();
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("readBrush()")).toInt(), 5) << "the scene kept the sketch brush";
    EXPECT_TRUE(Differences().isEmpty()) << Differences().join('\n').toStdString();
    EXPECT_EQ(OwnState(), own);
}

} // namespace
} // namespace velk::test::refused_commands
