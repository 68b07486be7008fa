// Mouse input over the 3D view on the real window: what is a click and what is a drag, which command each
// press-move-release reaches, and the renderer's 3D cursor that follows the mouse over the view.

#include "support/AppHarness.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/OVRARenderer.h"
#include "renderer/ViewportClass.h"
#include "scenegraph/SceneGraph.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

struct Move {
    int dx;
    int dy;
    int afterMs;
};

class ViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
        ASSERT_NE(listener, nullptr);
        m_Start = listener->mapToScene(QPointF(listener->width() / 2, listener->height() / 2)).toPoint();
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
        SetBrush(5);
    }

    void SetBrush(int brush)
    {
        AppHarness::Qml(QStringLiteral("setBrush(%1)").arg(brush));
        AppHarness::Spin(10);
    }

    // One press, its moves and its release; the commands they ran. Each event is delivered at once and carries the
    // time it stands for: the press the fixture's event clock, each move `afterMs` after the event before it, the
    // release `releaseAfterMs` after the last move. The view judges clicks and jitter by those times, so no load can
    // turn a quick press into a slow one, and no timer can fire between the events. A `held` press is kept still
    // until the listener has taken it as held (Qt's timer, which runs by the wall clock): its later events are as
    // much later by the events' clock.
    // `afterPress`, when given, runs right after the press is handled.
    QStringList Gesture(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const std::vector<Move>& moves,
        int releaseAfterMs, bool held = false, const std::function<void()>& afterPress = {})
    {
        const qint64 mark = LogMark();
        QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
        QSignalSpy holds(listener, SIGNAL(pressAndHold(QQuickMouseEvent*)));
        Send(QEvent::MouseButtonPress, m_Start, button, button, modifiers);
        if (afterPress) {
            afterPress();
        }
        if (held) {
            AppHarness::WaitUntil([&holds] { return !holds.isEmpty(); });
            m_EventTime += listener->property("pressAndHoldInterval").toInt();
        }
        QPoint at = m_Start;
        for (const Move& move : moves) {
            m_EventTime += move.afterMs;
            at = m_Start + QPoint(move.dx, move.dy);
            Send(QEvent::MouseMove, at, Qt::NoButton, button, modifiers);
        }
        m_EventTime += releaseAfterMs;
        Send(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        // The next gesture comes a while after this one, as a user's would.
        m_EventTime += 1000;
        return AppHarness::CommandsSince(mark);
    }

    void Send(
        QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, at, m_Window->mapToGlobal(at), button, buttons, modifiers);
        event.setTimestamp(m_EventTime);
        QCoreApplication::sendEvent(m_Window, &event);
    }

    static QImage GrabAfterFrames(int frames)
    {
        EXPECT_TRUE(AppHarness::WaitForFrames(frames));
        AppHarness::Spin(100);
        return AppHarness::GrabInterface();
    }

    QQuickWindow* m_Window = nullptr;
    QPoint m_Start;
    // The time the fixture's next mouse event carries, in milliseconds.
    ulong m_EventTime = 1000;
};

int Count(const QStringList& commands, const char* command)
{
    return commands.filter(QString::fromLatin1(command)).size();
}

TEST_F(ViewInputTest, ClickAndDragThresholds)
{
    const struct {
        const char* name;
        std::vector<Move> moves;
        int releaseAfterMs;
        Qt::KeyboardModifiers modifiers;
        bool click;
        bool drags;
        // How long the program is busy between the press and the release, as a loaded machine is.
        int busyMs;
    } rows[] = {
        { "still quick press", {}, 0, Qt::NoModifier, true, false, 0 },
        { "released 1 px away", { { 1, 0, 0 } }, 0, Qt::NoModifier, true, false, 0 },
        { "released 3 px away", { { 3, 0, 0 } }, 0, Qt::NoModifier, false, false, 0 },
        { "held too long", {}, 600, Qt::NoModifier, false, false, 0 },
        { "shift held", {}, 0, Qt::ShiftModifier, false, false, 0 },
        { "pen jitter of 5 px", { { 5, 0, 0 }, { 0, 5, 50 }, { -4, 3, 50 } }, 0, Qt::NoModifier, false, false, 0 },
        { "a real move", { { 12, 0, 0 } }, 0, Qt::NoModifier, false, true, 0 },
        { "5 px after the jitter time", { { 5, 0, 550 } }, 0, Qt::NoModifier, false, true, 0 },
        { "a quick click handled late", {}, 0, Qt::NoModifier, true, false, 600 },
        { "pen jitter handled late", { { 5, 0, 0 }, { -4, 3, 50 } }, 0, Qt::NoModifier, false, false, 600 },
    };
    for (const auto& row : rows) {
        SetBrush(5);
        const QStringList commands = Gesture(Qt::LeftButton, row.modifiers, row.moves, row.releaseAfterMs, false,
            [&row] { QThread::msleep(static_cast<unsigned long>(row.busyMs)); });
        const bool shift = row.modifiers & Qt::ShiftModifier;
        if (!shift) {
            EXPECT_EQ(Count(commands, "scene.startSketch"), 1) << row.name;
            EXPECT_EQ(Count(commands, "scene.endSketch"), 1) << row.name;
        }
        EXPECT_EQ(Count(commands, "scene.addLine") > 0, row.drags)
            << row.name << ": " << commands.join(" | ").toStdString();
        // A click selects what lies under the cursor; the shift press's own selection is its stroke's.
        EXPECT_EQ(Count(commands, "scene.selectByClick") > 0 && !shift, row.click)
            << row.name << ": " << commands.join(" | ").toStdString();
    }
}

TEST_F(ViewInputTest, PressesReachTheirTools)
{
    const struct {
        const char* name;
        int brush;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } rows[] = {
        { "Alt+left orbits", 5, Qt::LeftButton, Qt::AltModifier, "camera.orbit" },
        { "Alt+right pans", 5, Qt::RightButton, Qt::AltModifier, "camera.pan" },
        { "Alt+middle zooms", 5, Qt::MiddleButton, Qt::AltModifier, "camera.zoom" },
        { "right drag selects in a rectangle", 5, Qt::RightButton, Qt::NoModifier, "scene.selectByRect" },
        { "IK translation drags the selection", 1, Qt::LeftButton, Qt::NoModifier, "scene.manipulateSelectedNodes" },
        { "FK rotation rotates it", 4, Qt::LeftButton, Qt::NoModifier, "scene.rotateSelectedNodes" },
        { "selection brush strokes", 0, Qt::LeftButton, Qt::NoModifier, "scene.addSceneLine" },
    };
    for (const auto& row : rows) {
        SetBrush(row.brush);
        const QStringList commands = Gesture(row.button, row.modifiers, { { 15, 10, 0 }, { 30, 20, 0 } }, 0);
        EXPECT_GT(Count(commands, row.expected), 0) << row.name << ": " << commands.join(" | ").toStdString();
    }
    SetBrush(5);
}

// The mouse lines of the shortcuts panel, each done over the view: every gesture the panel names reaches the
// command its line promises, and the panel names no gesture besides these. The middle button alone reaches no
// camera command.
TEST_F(ViewInputTest, TheShortcutsPanelSaysWhatEachDragOverTheViewDoes)
{
    const struct {
        const char* line;
        int brush;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool held;
        const char* expected;
    } rows[] = {
        { "<b>LMB</b>: click: select the joint under the pointer; drag: use the active tool", 5, Qt::LeftButton,
            Qt::NoModifier, false, "scene.addLine" },
        { "<b>Shift+LMB drag</b>: add the joints the stroke passes over", 5, Qt::LeftButton, Qt::ShiftModifier, false,
            "scene.addSceneLine" },
        { "<b>RMB drag</b>: select the joints in a rectangle", 5, Qt::RightButton, Qt::NoModifier, false,
            "scene.startSelectByRect eraseGroup:1" },
        { "<b>Shift+RMB drag</b>: add the joints in a rectangle", 5, Qt::RightButton, Qt::ShiftModifier, false,
            "scene.startSelectByRect eraseGroup:0" },
        { "<b>Alt+LMB drag</b>: orbit the view", 5, Qt::LeftButton, Qt::AltModifier, false, "camera.orbit" },
        { "<b>Alt+MMB drag</b>: zoom the view", 5, Qt::MiddleButton, Qt::AltModifier, false, "camera.zoom" },
        { "<b>Alt+RMB drag</b>: pan the view", 5, Qt::RightButton, Qt::AltModifier, false, "camera.pan" },
        { "<b>Hold LMB</b>: with Select: select the joint with its children", 0, Qt::LeftButton, Qt::NoModifier, true,
            "selectChildren:1" },
        { "while sketching: drag the joint under the pointer", 5, Qt::LeftButton, Qt::NoModifier, true,
            "scene.manipulateSelectedNodes" },
    };
    AppHarness::Qml(QStringLiteral("showDialog('shortcuts')"));
    QObject* panel = AppHarness::Find(QStringLiteral("shortcutsPanel"));
    ASSERT_NE(panel, nullptr);
    const QString text = panel->property("body").toString();
    QMetaObject::invokeMethod(panel, "close");
    AppHarness::Spin(20);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_TRUE(text.contains(QLatin1String(row.line))) << text.left(800).toStdString();
        SetBrush(row.brush);
        const QStringList commands = Gesture(row.button, row.modifiers, { { 15, 10, 0 }, { 30, 20, 0 } }, 0, row.held);
        EXPECT_GT(Count(commands, row.expected), 0) << commands.join(" | ").toStdString();
    }
    // The wheel's line, and nothing of the middle button without Alt.
    EXPECT_TRUE(text.contains(QLatin1String("<b>Wheel</b>: zoom the view")));
    const QStringList middle = Gesture(Qt::MiddleButton, Qt::NoModifier, { { 15, 10, 0 }, { 30, 20, 0 } }, 0);
    EXPECT_EQ(Count(middle, "camera."), 0) << middle.join(" | ").toStdString();
    // The gestures come before the first menu's heading, one a line: as many as checked above, with the wheel.
    const QString gestures = text.left(text.indexOf(QLatin1String("<u>")));
    EXPECT_EQ(gestures.count(QLatin1String("</b>: ")), 9) << gestures.toStdString();
    SetBrush(5);
}

TEST_F(ViewInputTest, PlainWheelZoomsAndModifiedWheelDoesNothing)
{
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool zooms;
    } rows[] = { { Qt::NoModifier, true }, { Qt::ControlModifier, false }, { Qt::ShiftModifier, false } };
    for (const auto& row : rows) {
        const qint64 mark = LogMark();
        QWheelEvent wheel(QPointF(m_Start), QPointF(m_Window->mapToGlobal(m_Start)), QPoint(), QPoint(0, 120),
            Qt::NoButton, row.modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_Window, &wheel);
        AppHarness::Spin(10);
        EXPECT_EQ(Count(AppHarness::CommandsSince(mark), "camera.zoom") > 0, row.zooms) << row.modifiers;
    }
}

// Alt with a second button joining the first: the press of each held button is sent, left first, and the drag the
// first one started goes on until a release.
TEST_F(ViewInputTest, AltWithTwoButtonsKeepsTheDragOfTheFirst)
{
    const qint64 mark = LogMark();
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    QTest::mousePress(m_Window, Qt::LeftButton, Qt::AltModifier, m_Start);
    QMouseEvent second(
        QEvent::MouseButtonPress, m_Start, m_Window->mapToGlobal(m_Start), Qt::RightButton, both, Qt::AltModifier);
    QCoreApplication::sendEvent(m_Window, &second);
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = m_Start + QPoint(12 * step, 8 * step);
        QMouseEvent move(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, both, Qt::AltModifier);
        QCoreApplication::sendEvent(m_Window, &move);
    }
    const QPoint end = m_Start + QPoint(36, 24);
    QMouseEvent right(
        QEvent::MouseButtonRelease, end, m_Window->mapToGlobal(end), Qt::RightButton, Qt::LeftButton, Qt::AltModifier);
    QCoreApplication::sendEvent(m_Window, &right);
    QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::AltModifier, end);
    AppHarness::Spin(10);
    const QStringList commands = AppHarness::CommandsSince(mark);
    EXPECT_GT(Count(commands, "camera.orbit"), 0) << commands.join(" | ").toStdString();
    EXPECT_EQ(Count(commands, "camera.pan"), 0) << commands.join(" | ").toStdString();
}

// Curve editing has no cursor of its own: the view keeps showing the one of the tool chosen before it, also
// through a curve-edit drag.
TEST_F(ViewInputTest, CurveEditKeepsThePreviousToolCursor)
{
    const auto cursor = [] { return AppHarness::Qml(QStringLiteral("toolCursorState")).toString(); };
    for (const auto& [brush, shown] : { std::pair<int, const char*> { 5, "sketch" }, { 1, "translateIK" } }) {
        SetBrush(brush);
        ASSERT_EQ(cursor(), QLatin1String(shown));
        SetBrush(8);
        EXPECT_EQ(cursor(), QLatin1String(shown)) << brush;
        const QStringList commands = Gesture(Qt::LeftButton, Qt::NoModifier, { { 20, 0, 0 }, { 40, 10, 0 } }, 0);
        EXPECT_EQ(Count(commands, "scene.startCurveEdit"), 1) << commands.join(" | ").toStdString();
        EXPECT_EQ(cursor(), QLatin1String(shown)) << brush << " after a curve-edit drag";
    }
    SetBrush(5);
}

// A drag that moves the selection asks for its own frames: with the tool cursor hidden nothing else repaints the
// window, yet every step of the drag is drawn.
TEST_F(ViewInputTest, EachDragStepIsDrawnWithTheCursorHidden)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    const QString light = AppHarness::Qml(QStringLiteral("currentScene.createLight('DraggedLight')")).toString();
    ASSERT_FALSE(light.isEmpty());
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(light));
    SetBrush(4);
    // The mouse enters the view first, whatever ran before: the press would otherwise be its entering, which
    // shows the cursor again.
    QTest::mouseMove(m_Window, m_Start);
    AppHarness::WaitUntil([] { return AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool(); });
    AppHarness::Qml(QStringLiteral("toolCursorVisible = false"));
    AppHarness::Qml(QStringLiteral("quenvar.showShapedCursor(false)"));
    // A hidden cursor that still followed the mouse would have Qt Quick repaint on each move all the same.
    AppHarness::Qml(QStringLiteral("toolCursor.x = 0; toolCursor.y = 0"));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));

    int frames = 0;
    const QMetaObject::Connection counting
        = QObject::connect(m_Window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    // Waits for a frame after `before` without asking the window for one; it only times out when no step asked
    // either. The count is taken before the step, as the render thread may swap its frame at once.
    const auto frameCameAfter = [&frames](int before) {
        QElapsedTimer waited;
        waited.start();
        while (frames == before && waited.elapsed() < 10000) {
            AppHarness::Spin(5);
        }
        return frames > before;
    };
    const qint64 mark = LogMark();
    QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, m_Start);
    // Whatever the press itself redrew: the second frame from here was begun after it.
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    // The steps go the way the window system's moves go, so that Qt knows where the mouse is: a release away from
    // where Qt last saw it would have Qt send a move there first, a further step once the press is older than a
    // click.
    for (int step = 1; step <= 3; ++step) {
        const int before = frames;
        QTest::mouseMove(m_Window, m_Start + QPoint(15 * step, 10 * step));
        EXPECT_TRUE(frameCameAfter(before)) << "step " << step;
    }
    QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, m_Start + QPoint(45, 30));
    AppHarness::Spin(10);
    QObject::disconnect(counting);
    const QStringList commands = AppHarness::CommandsSince(mark);
    EXPECT_EQ(Count(commands, "scene.rotateSelectedNodes"), 3) << commands.join(" | ").toStdString();
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool());
    AppHarness::Qml(QStringLiteral("toolCursor.x = Qt.binding(function() { return userInputListener.mouseX - 6 }); "
                                   "toolCursor.y = Qt.binding(function() { return userInputListener.mouseY - 6 })"));
    // The mouse never left the view: put back what its entering had shown.
    AppHarness::Qml(QStringLiteral("toolCursorVisible = true"));
    AppHarness::Qml(QStringLiteral("quenvar.showShapedCursor(true)"));
    SetBrush(5);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// The GUI tests' synthetic clicks and drags reach the view's input area, which takes them without a word and
// does with them what it does with the user's: a right drag around a light selects it, and so does a click on it.
TEST_F(ViewInputTest, SyntheticInputOverTheViewPrintsNoEventError)
{
    auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    ASSERT_NE(renderer, nullptr);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    const auto [lightTransform, light] = command::Scene::CreateLight("SyntheticInputLight");
    ASSERT_FALSE(light.empty());
    maths::Real3 at;
    {
        // A new light stands away from the new scene's view; the rectangle's corners must lie inside the view.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        ASSERT_TRUE(graph->SetAttributeValue(lightTransform, "LocalTranslation", maths::Real3(0.0, 0.0, 0.0)));
        maths::Matrix4x4 world;
        ASSERT_TRUE(graph->GetAttributeValue(light, "WorldTransform", world));
        at = world.GetTranslation();
    }
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    maths::Vec2 pixel;
    {
        const auto lock = renderer->LockRenderer();
        pixel = renderer->GetViewports().front()->ProjectToPixels(at);
    }
    // The synthetic calls take the input area's own coordinates, which are the view's pixels.
    const QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(QRectF(20, 20, listener->width() - 40, listener->height() - 40).contains(pixel.x, pixel.y))
        << pixel.x << ", " << pixel.y;
    const QString x = QString::number(std::round(pixel.x));
    const QString y = QString::number(std::round(pixel.y));
    const QString before = QStringLiteral("%1 - 20, %2 - 20").arg(x, y);
    const QString after = QStringLiteral("%1 + 20, %2 + 20").arg(x, y);
    const QString on = QStringLiteral("%1, %2").arg(x, y);
    const struct {
        const char* name;
        std::vector<QString> calls;
        const char* command;
    } gestures[] = {
        { "right drag around the light",
            { QStringLiteral("normalRMBPress(null, %1)").arg(before),
                QStringLiteral("normalRMBMove(null, %1)").arg(after),
                QStringLiteral("normalRMBRelease(null, %1)").arg(after) },
            "scene.selectByRect" },
        { "click on the light", { QStringLiteral("normalLMBClick(null, %1)").arg(on) }, "scene.selectByClick" },
    };
    for (const auto& gesture : gestures) {
        command::Scene::DeselectAll();
        ASSERT_TRUE(command::Scene::GetSelectedNodes(0).empty());
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        const qint64 mark = LogMark();
        ::testing::internal::CaptureStdout();
        for (const QString& call : gesture.calls)
            AppHarness::Qml(QStringLiteral("quenvar.") + call);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        AppHarness::Spin(10);
        EXPECT_EQ(printed.find("event error"), std::string::npos) << gesture.name << ": " << printed;
        const QStringList commands = AppHarness::CommandsSince(mark);
        EXPECT_GT(Count(commands, gesture.command), 0) << gesture.name << ": " << commands.join(" | ").toStdString();
        EXPECT_EQ(command::Scene::GetSelectedNodes(0), std::vector<std::string> { light }) << gesture.name;
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Pixels of a square around the centre that differ between two pictures by more than 24 in a channel, outside
// the rectangle left out (where the interface's own tool cursor is drawn).
int CountChangedAround(const QImage& a, const QImage& b, QPoint centre, int half, const QRect& leftOut)
{
    int count = 0;
    for (int y = centre.y() - half; y <= centre.y() + half; ++y)
        for (int x = centre.x() - half; x <= centre.x() + half; ++x) {
            if (leftOut.contains(x, y) || !a.valid(x, y) || !b.valid(x, y))
                continue;
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 24 || std::abs(p.green() - q.green()) > 24
                || std::abs(p.blue() - q.blue()) > 24)
                ++count;
        }
    return count;
}

// The renderer's ring follows the mouse over the view; the menu item switches it off and on, and leaving the view
// hides it.
TEST_F(ViewInputTest, TheShapedCursorIsDrawnOverTheViewThenHidden)
{
    auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
    ASSERT_NE(renderer, nullptr);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
    QQuickItem* toolCursor = AppHarness::FindItem(QStringLiteral("toolCursor"));
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(toolCursor, nullptr);
    const QPoint at = listener->mapToScene(QPointF(listener->width() / 3, listener->height() / 3)).toPoint();
    QTest::mouseMove(m_Window, at);
    // A loaded machine may take more than a few milliseconds to deliver the hover.
    AppHarness::WaitUntil([] { return AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool(); });
    const QRect glyph = toolCursor->mapRectToScene(toolCursor->boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
    // The ring's radius is about the sketch brush threshold: 40 pixels, for a ring well clear of that glyph. On a
    // loaded machine the settings panel may still be refreshing from the new scene and write its own value after
    // ours: the ring is grabbed once the scene has kept 40 over a few frames.
    for (int tries = 0; tries < 10; ++tries) {
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.setBrushThreshold(40)")).toBool());
        EXPECT_TRUE(AppHarness::WaitForFrames(3));
        AppHarness::Spin(100);
        if (command::SceneImpl::GetSketchBrushThreshold() == 40)
            break;
    }
    ASSERT_EQ(40, command::SceneImpl::GetSketchBrushThreshold());
    const int half = 48;

    const QImage shown = GrabAfterFrames(3);
    EXPECT_TRUE(renderer->IsShapedCursorVisible());
    EXPECT_FALSE(AppHarness::SaveScreenshot(shown, QStringLiteral("cursor-shown")).isEmpty());

    AppHarness::Qml(QStringLiteral("actions.shapedCursorAction.trigger()"));
    const QImage switchedOff = GrabAfterFrames(3);
    EXPECT_FALSE(renderer->IsShapedCursorVisible());
    EXPECT_GT(CountChangedAround(shown, switchedOff, at, half, glyph), 300) << "the menu item takes the ring away";

    AppHarness::Qml(QStringLiteral("actions.shapedCursorAction.trigger()"));
    const QImage switchedOn = GrabAfterFrames(3);
    EXPECT_LT(CountChangedAround(shown, switchedOn, at, half, glyph), 30) << "and brings it back";

    // Out of the view, over the animation panel below it.
    const QPoint below = listener->mapToScene(QPointF(listener->width() / 3, listener->height() + 40)).toPoint();
    QTest::mouseMove(m_Window, below);
    AppHarness::WaitUntil([] { return !AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool(); });
    const QImage hidden = GrabAfterFrames(3);
    EXPECT_FALSE(renderer->IsShapedCursorVisible());
    EXPECT_FALSE(AppHarness::SaveScreenshot(hidden, QStringLiteral("cursor-hidden")).isEmpty());
    EXPECT_GT(CountChangedAround(shown, hidden, at, half, glyph), 300) << "leaving the view hides the ring";
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

} // namespace

} // namespace velk::test
