// The program on a desktop: under a window manager (openbox on an X server of the test's own, see
// run-under-window-manager.sh), started with a scene to open as a user does from the command line. The window
// manager maximises the main window after the open has begun; the 3D view must still take the whole window, and
// the tool windows must stay above the main window, below its menus. The menus, the information line and the
// tool tips are then used through the display's own pointer, which reaches whichever window is on top.

#include "support/AppHarness.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <QUrl>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace velk::test {

namespace {

const char* const kToolWindows[] = { "brushesWindow", "propertiesWindow", "sceneViewerWindow" };

// Lets events run until the condition holds; false when it still does not after the time-out. The window
// manager answers through the X server, at its own pace, which a loaded machine slows a great deal: the time-out
// only ends a wait for what never comes.
bool WaitForDesktop(const std::function<bool()>& condition, int timeoutMs = 120000)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (condition()) {
            return true;
        }
        AppHarness::Spin(20);
    }
    return condition();
}

// The client windows from the bottom to the top of the window manager's stack.
std::vector<xcb_window_t> StackingOrder()
{
    std::vector<xcb_window_t> order;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const char name[] = "_NET_CLIENT_LIST_STACKING";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr);
        if (atom != nullptr) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
            if (reply != nullptr) {
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
                order.assign(ids, ids + xcb_get_property_value_length(reply) / sizeof(xcb_window_t));
                std::free(reply);
            }
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return order;
}

// Asks the window manager to activate the window as a pager or a click would (a request from the program itself
// may be refused): the window manager raises it.
void ActivateAsTheUserWould(const QWindow* window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
        if (atom != nullptr) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = static_cast<xcb_window_t>(window->winId());
            event.type = atom->atom;
            event.data.data32[0] = 2; // the request comes from a pager, which stands for the user
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, screen->root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&event));
            xcb_flush(connection);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
}

// Where the window stands in the stack, counted from the bottom; -1 when the window manager does not list it.
int StackIndex(const std::vector<xcb_window_t>& order, const QWindow* window)
{
    const auto found = std::find(order.begin(), order.end(), static_cast<xcb_window_t>(window->winId()));
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

bool ToolWindowsAboveTheMainWindow()
{
    const std::vector<xcb_window_t> order = StackingOrder();
    const int main = StackIndex(order, AppHarness::MainWindow());
    if (main < 0) {
        return false;
    }
    for (const char* name : kToolWindows) {
        if (StackIndex(order, AppHarness::FindWindow(QLatin1String(name))) <= main) {
            return false;
        }
    }
    return true;
}

// The main window's menu bar, in screen coordinates.
QRect MenuBarOnScreen()
{
    const auto* bar = qvariant_cast<QQuickItem*>(AppHarness::Qml(QStringLiteral("mainMenuBar")));
    if (bar == nullptr) {
        return {};
    }
    const QRectF rect = bar->mapRectToScene(bar->boundingRect());
    return rect.toRect().translated(AppHarness::MainWindow()->position());
}

// The display's pointer, moved and pressed through the X server as a mouse would be: the server hands each event
// to the window on top at that point, so a window covering another takes the click.
void PointerInput(QPoint at, const std::vector<std::pair<uint8_t, uint8_t>>& buttonEvents)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
            static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0);
        for (const auto& [type, button] : buttonEvents) {
            xcb_test_fake_input(connection, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        // A round trip: the server has taken the events when it answers.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
}

void MovePointer(QPoint at)
{
    PointerInput(at, {});
}

void ClickPointer(QPoint at)
{
    PointerInput(at, { { XCB_BUTTON_PRESS, 1 }, { XCB_BUTTON_RELEASE, 1 } });
}

// A key typed on the display's keyboard, by its key symbol, with the modifier keys held down around it: the X
// server hands it to the window with the input focus. False when no key of the server's keyboard map bears one of
// the symbols.
bool TypeKey(xcb_keysym_t symbol, const std::vector<xcb_keysym_t>& modifiers = {})
{
    bool typed = false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int codes = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(codes)), nullptr);
        if (map != nullptr) {
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map);
            const auto keyOf = [&](xcb_keysym_t wanted) -> int {
                for (int code = 0; code < codes; ++code) {
                    if (symbols[code * map->keysyms_per_keycode] == wanted) {
                        return setup->min_keycode + code;
                    }
                }
                return -1;
            };
            std::vector<uint8_t> held;
            for (xcb_keysym_t modifier : modifiers) {
                if (keyOf(modifier) >= 0) {
                    held.push_back(static_cast<uint8_t>(keyOf(modifier)));
                }
            }
            const int key = keyOf(symbol);
            typed = key >= 0 && held.size() == modifiers.size();
            if (typed) {
                for (uint8_t modifier : held) {
                    xcb_test_fake_input(connection, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                }
                xcb_test_fake_input(
                    connection, XCB_KEY_PRESS, static_cast<uint8_t>(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(
                    connection, XCB_KEY_RELEASE, static_cast<uint8_t>(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
                    xcb_test_fake_input(connection, XCB_KEY_RELEASE, *modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                }
            }
            std::free(map);
        }
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
    return typed;
}

const xcb_keysym_t kEscape = 0xff1b;
const xcb_keysym_t kControl = 0xffe3;
const xcb_keysym_t kShift = 0xffe1;

// One notch of the wheel: button 4 rolls up, 5 down.
void RollWheel(QPoint at, bool down)
{
    const uint8_t button = down ? 5 : 4;
    PointerInput(at, { { XCB_BUTTON_PRESS, button }, { XCB_BUTTON_RELEASE, button } });
}

// The screen rectangle of an item of the main window named by a QML expression.
QRect ItemOnScreen(const QString& item)
{
    const QVariantList corners = AppHarness::Qml(
        QStringLiteral(
            "(function (item) { var p = item.mapToGlobal(0, 0); return [p.x, p.y, item.width, item.height] })(%1)")
            .arg(item))
                                     .toList();
    if (corners.size() != 4) {
        return {};
    }
    return QRect(corners[0].toInt(), corners[1].toInt(), corners[2].toInt(), corners[3].toInt());
}

// What a tool window on show covers on the screen: its mask where it has one, else the whole window.
QRegion CoveredBy(const QWindow* tool)
{
    if (tool == nullptr || !tool->isVisible()) {
        return {};
    }
    return tool->mask().isEmpty() ? QRegion(tool->geometry()) : tool->mask().translated(tool->position());
}

// The tool windows on show, where they stand on the screen.
QRegion ToolWindowsOnScreen()
{
    QRegion covered;
    for (const char* name : { "brushesWindow", "propertiesWindow", "sceneViewerWindow", "animLayersWindow" }) {
        covered += CoveredBy(AppHarness::FindWindow(QLatin1String(name)));
    }
    return covered;
}

class UnderAWindowManagerTest : public ::testing::Test {
protected:
    // A test that stopped with a menu open would leave it covering the bar for the next one, whose clicks on the
    // titles would then land on that menu.
    void TearDown() override
    {
        if (AppHarness::MainWindow() == nullptr) {
            return;
        }
        AppHarness::Qml(QStringLiteral("mainMenuBar.closeShownMenu()"));
        EXPECT_TRUE(WaitForDesktop([] { return !AppHarness::Qml(QStringLiteral("mainMenuBar.menuShown")).toBool(); }));
    }

    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QUENVAR_TEST_WINDOW_MANAGER")) {
            GTEST_SKIP() << "runs on the X server of run-under-window-manager.sh only";
        }
        QString error;
        ASSERT_TRUE(AppHarness::Start(
            &error, { QStringLiteral("--open"), QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr") }))
            << error.toStdString();
        QQuickWindow* window = AppHarness::MainWindow();
        // Maximised, the window covers most of the 1600 x 1000 screen.
        ASSERT_TRUE(WaitForDesktop([window] { return window->width() > 1000 && window->height() > 800; }))
            << window->width() << " x " << window->height();
    }
};

TEST_F(UnderAWindowManagerTest, AnOpenAtStartLeavesTheViewAtTheSizeOfTheMaximisedWindow)
{
    EXPECT_TRUE(AppHarness::MainWindow()->title().contains(QStringLiteral("003_Qnvro.qnvr")))
        << AppHarness::MainWindow()->title().toStdString();
    QQuickItem* view = AppHarness::FindItem(QStringLiteral("glViewport"));
    ASSERT_NE(view, nullptr);
    const double ratio = view->property("pixelRatio").toDouble();
    const auto cameraSize = [] {
        return QSize(
            AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getAttributeInfos('Width').value")).toInt(),
            AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getAttributeInfos('Height').value"))
                .toInt());
    };
    const QSize wanted(static_cast<int>(view->width() * ratio), static_cast<int>(view->height() * ratio));
    EXPECT_TRUE(WaitForDesktop([&] { return cameraSize() == wanted; }))
        << cameraSize().width() << " x " << cameraSize().height() << " for a view of " << wanted.width() << " x "
        << wanted.height();

    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_FALSE(AppHarness::SaveScreenshot(screen, QStringLiteral("open-at-start-under-window-manager")).isEmpty());
}

TEST_F(UnderAWindowManagerTest, ToolWindowsStayAboveTheMainWindowBelowItsMenus)
{
    QQuickWindow* main = AppHarness::MainWindow();
    const QRect menus = MenuBarOnScreen();
    ASSERT_FALSE(menus.isEmpty());
    for (const char* name : kToolWindows) {
        QQuickWindow* tool = AppHarness::FindWindow(QLatin1String(name));
        ASSERT_NE(tool, nullptr) << name;
        EXPECT_TRUE(tool->isVisible()) << name;
        EXPECT_GE(tool->y(), menus.bottom()) << name << " leaves the menus uncovered";
    }

    // Activated as by a click in the view, the main window comes to the front; its tool windows stay above it.
    ActivateAsTheUserWould(main);
    EXPECT_TRUE(WaitForDesktop([main] { return main->isActive(); }));
    EXPECT_TRUE(WaitForDesktop(ToolWindowsAboveTheMainWindow));

    AppHarness::Qml(QStringLiteral("for (var i = 0; i < 3; ++i) toolWindowLoaders[i].item.expanded = true"));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    AppHarness::Spin(200);
    EXPECT_FALSE(AppHarness::SaveScreenshot(
        QGuiApplication::primaryScreen()->grabWindow(0).toImage(), QStringLiteral("tool-windows-under-window-manager"))
                     .isEmpty());

    // Moved away and behind the main window, a tool window comes back to its place and to the front with Reset
    // Workspace.
    QQuickWindow* brushes = AppHarness::FindWindow(QStringLiteral("brushesWindow"));
    const QPoint home = brushes->position();
    brushes->setPosition(home + QPoint(500, 400));
    EXPECT_TRUE(WaitForDesktop([brushes, home] { return brushes->position() == home + QPoint(500, 400); }));
    ActivateAsTheUserWould(main);
    EXPECT_TRUE(WaitForDesktop([main] { return main->isActive(); }));
    AppHarness::Qml(QStringLiteral("resetWorkspace()"));
    EXPECT_TRUE(WaitForDesktop([brushes, home] { return brushes->position() == home; }))
        << brushes->x() << "," << brushes->y() << " instead of " << home.x() << "," << home.y();
    EXPECT_TRUE(WaitForDesktop(ToolWindowsAboveTheMainWindow));
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded")).toBool());
}

// Every tool window collapsed or expanded, as a user leaves them.
void SetToolWindowsExpanded(bool expanded)
{
    AppHarness::Qml(QStringLiteral("for (var i = 0; i < toolWindowLoaders.length; ++i) "
                                   "if (toolWindowLoaders[i].item) toolWindowLoaders[i].item.expanded = %1")
                        .arg(expanded ? QStringLiteral("true") : QStringLiteral("false")));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::Spin(200);
}

QImage GrabScreen()
{
    EXPECT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::Spin(200);
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// How far apart two rectangles stand, the larger of the two axes' gaps; 0 when they touch or overlap.
int Gap(const QRect& a, const QRect& b)
{
    const int dx = std::max({ 0, a.left() - b.right(), b.left() - a.right() });
    const int dy = std::max({ 0, a.top() - b.bottom(), b.top() - a.bottom() });
    return std::max(dx, dy);
}

QRect ItemOnScreen(const QQuickItem* item)
{
    const QPointF corner = item->mapToGlobal(QPointF(0, 0));
    return QRect(corner.toPoint(), QSize(qRound(item->width()), qRound(item->height())));
}

// The first item under `root` that runs the user action, through the visual tree.
QQuickItem* ButtonOf(QQuickItem* root, const QObject* action)
{
    if (root == nullptr) {
        return nullptr;
    }
    if (qvariant_cast<QObject*>(root->property("userAction")) == action) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = ButtonOf(child, action)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(UnderAWindowManagerTest, TheSelectionIsNamedClearOfTheToolWindowButtons)
{
    SetToolWindowsExpanded(false);
    const QString name = AppHarness::Qml(QStringLiteral("(function () { var joint = currentScene.getJoints()[0]; "
                                                        "currentScene.selectByUuid(joint.uuid, true, false); "
                                                        "return joint.getName() })()"))
                             .toString();
    ASSERT_FALSE(name.isEmpty());
    QQuickItem* line = AppHarness::FindItem(QStringLiteral("informationLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->property("text").toString().startsWith(name)) << line->property("text").toString().toStdString();
    const QImage screen = GrabScreen();
    const QRect text(ItemOnScreen(line).topLeft(),
        QSize(line->property("contentWidth").toInt(), line->property("contentHeight").toInt()));
    EXPECT_FALSE(ToolWindowsOnScreen().intersects(text))
        << "the name at " << text.x() << "," << text.y() << " lies under a tool window's button";
    EXPECT_FALSE(AppHarness::SaveScreenshot(screen, QStringLiteral("information-line-under-window-manager")).isEmpty());
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
}

// How many pixels of the image, within the rectangle, are near the colour.
int PixelsNear(const QImage& image, const QRect& rect, QColor colour, int tolerance)
{
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance
                && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// With any two of the three tool windows expanded by the pointer, which brings each to the front, the third's
// button stays in sight and takes the pointer's click, and the selection's name stays in sight: without a
// compositor, whatever a tool window does not draw would be drawn black over the windows below.
TEST_F(UnderAWindowManagerTest, WithAnyTwoToolWindowsExpandedTheThirdsButtonAndTheSelectionStayInReach)
{
    struct Pair {
        int expanded[2];
        int third;
    };
    const Pair pairs[] = { { { 0, 1 }, 2 }, { { 0, 2 }, 1 }, { { 1, 2 }, 0 } };
    const QString name = AppHarness::Qml(QStringLiteral("(function () { var joint = currentScene.getJoints()[0]; "
                                                        "currentScene.selectByUuid(joint.uuid, true, false); "
                                                        "return joint.getName() })()"))
                             .toString();
    ASSERT_FALSE(name.isEmpty());
    QQuickItem* line = AppHarness::FindItem(QStringLiteral("informationLine"));
    ASSERT_NE(line, nullptr);
    for (const Pair& pair : pairs) {
        QQuickWindow* third = AppHarness::FindWindow(QLatin1String(kToolWindows[pair.third]));
        ASSERT_NE(third, nullptr);
        SCOPED_TRACE(kToolWindows[pair.third]);
        SetToolWindowsExpanded(false);
        // Expanded by the pointer, each comes to the front, above the third.
        for (const int index : pair.expanded) {
            QQuickWindow* tool = AppHarness::FindWindow(QLatin1String(kToolWindows[index]));
            ASSERT_NE(tool, nullptr);
            ClickPointer(tool->position() + QPoint(20, 20));
            ASSERT_TRUE(WaitForDesktop([tool] { return tool->property("expanded").toBool(); }))
                << kToolWindows[index] << " did not expand";
        }
        const QImage screen = GrabScreen();
        if (pair.third == 2) {
            EXPECT_FALSE(
                AppHarness::SaveScreenshot(screen, QStringLiteral("two-tool-windows-expanded-under-window-manager"))
                    .isEmpty());
        }

        // The button's own face, not a black strip of a window above it.
        const QRect button(third->position(), QSize(40, 40));
        EXPECT_GT(PixelsNear(screen, button.adjusted(2, 2, -2, -2), QColor(0x3c, 0x3c, 0x3c), 12), 600)
            << "the button at " << button.x() << "," << button.y() << " is out of sight";
        const QRect text(ItemOnScreen(line).topLeft(),
            QSize(line->property("contentWidth").toInt(), line->property("contentHeight").toInt()));
        EXPECT_FALSE(ToolWindowsOnScreen().intersects(text))
            << "the name at " << text.x() << "," << text.y() << " lies under a tool window";
        EXPECT_GT(PixelsNear(screen, text, Qt::white, 40), 20) << "the name is out of sight";

        ClickPointer(button.center());
        EXPECT_TRUE(WaitForDesktop([third] { return third->property("expanded").toBool(); }))
            << "the click did not reach the button";
    }
    SetToolWindowsExpanded(false);
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
}

// A tool window that opens expanded, as the last session left it, takes only what it draws from its first show:
// the brushes window, made again over the properties window's button, leaves that button in sight.
TEST_F(UnderAWindowManagerTest, AToolWindowOpenedExpandedLeavesTheNextButtonInSight)
{
    SetToolWindowsExpanded(false);
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded = true; toolWindowLoaders[0].active = false"));
    // The loader lets its window go later, as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(AppHarness::FindWindow(QStringLiteral("brushesWindow")), nullptr);
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].active = true"));
    QQuickWindow* brushes = nullptr;
    ASSERT_TRUE(WaitForDesktop([&] {
        brushes = AppHarness::FindWindow(QStringLiteral("brushesWindow"));
        return brushes != nullptr && brushes->isExposed() && brushes->property("expanded").toBool();
    }));
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    const QRect button(properties->position(), QSize(40, 40));
    ASSERT_TRUE(brushes->geometry().intersects(button)) << "the brushes window does not reach the next button";
    EXPECT_GT(PixelsNear(GrabScreen(), button.adjusted(2, 2, -2, -2), QColor(0x3c, 0x3c, 0x3c), 12), 600)
        << "the button at " << button.x() << "," << button.y() << " is out of sight";
    SetToolWindowsExpanded(false);
    // The window manager gave the new window the focus: the main window takes it back, as after a click in it.
    QQuickWindow* main = AppHarness::MainWindow();
    ActivateAsTheUserWould(main);
    EXPECT_TRUE(WaitForDesktop([main] { return main->isActive(); }));
}

// The first item of File, Edit and Sketch, clicked with the pointer while every tool window is collapsed, then
// expanded: the tool windows step aside from the open menu, its item runs its action, and once the menu closes
// the tool windows are back where they stood, above the main window.
TEST_F(UnderAWindowManagerTest, MenusOpenClearOfTheToolWindowsAndTheirFirstItemsRunUnderThePointer)
{
    struct MenuCase {
        int menu;
        const char* item;
        const char* command;
    };
    const MenuCase menus[] = {
        { 0, "New", "scene.createNew" },
        { 1, "Undo", "scene.undo" },
        { 2, "Sketch", "scene.setBrush brush:5" },
    };
    AppHarness::Qml(QStringLiteral("animLayersLoader.shown = true"));
    ASSERT_TRUE(WaitForDesktop([] {
        const QQuickWindow* layers = AppHarness::FindWindow(QStringLiteral("animLayersWindow"));
        return layers != nullptr && layers->isVisible();
    }));
    for (const bool expanded : { false, true }) {
        SCOPED_TRACE(expanded ? "tool windows expanded" : "tool windows collapsed");
        SetToolWindowsExpanded(expanded);
        AppHarness::Qml(QStringLiteral("createNewScene()"));
        AppHarness::Qml(QStringLiteral("setBrush(0)"));
        // The file keeps the brush: saved, the scene is unmodified, so that New runs without asking to save first.
        const QString saved = QString::fromStdString(MakeTempDir("menus-clear-of-tool-windows")) + "/brush.qnvr";
        ASSERT_TRUE(
            AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(saved).toString()))
                .toBool());
        AppHarness::Spin(100);
        const QRegion toolWindows = ToolWindowsOnScreen();
        for (const MenuCase& row : menus) {
            SCOPED_TRACE(row.item);
            const QString menu = QStringLiteral("mainMenuBar.menuAt(%1)").arg(row.menu);
            const QString first = menu + QStringLiteral(".itemAt(0)");
            ClickPointer(ItemOnScreen(QStringLiteral("mainMenuBar.itemAt(%1)").arg(row.menu)).center());
            ASSERT_TRUE(WaitForDesktop([&] { return AppHarness::Qml(menu + QStringLiteral(".opened")).toBool(); }));
            EXPECT_TRUE(AppHarness::Qml(first + QStringLiteral(".text")).toString().startsWith(row.item));
            const QRect target = ItemOnScreen(first);
            EXPECT_TRUE(WaitForDesktop([&] { return !ToolWindowsOnScreen().intersects(target); }))
                << "a tool window covers the item at " << target.x() << "," << target.y();
            const QImage screen = GrabScreen();
            if (expanded && row.menu == 0) {
                EXPECT_FALSE(AppHarness::SaveScreenshot(
                    screen, QStringLiteral("file-menu-over-tool-windows-under-window-manager"))
                                 .isEmpty());
            }
            const qint64 mark = LogMark();
            ClickPointer(target.center());
            EXPECT_TRUE(WaitForDesktop([&] {
                const QStringList commands = AppHarness::CommandsSince(mark);
                return std::any_of(commands.begin(), commands.end(),
                    [&](const QString& command) { return command.startsWith(QLatin1String(row.command)); });
            })) << AppHarness::CommandsSince(mark).join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(WaitForDesktop([&] { return !AppHarness::Qml(menu + QStringLiteral(".visible")).toBool(); }));
            EXPECT_TRUE(WaitForDesktop([&] { return ToolWindowsOnScreen() == toolWindows; }))
                << "the tool windows are not back where they stood";
        }
        EXPECT_TRUE(WaitForDesktop(ToolWindowsAboveTheMainWindow));
    }
    AppHarness::Qml(QStringLiteral("animLayersLoader.shown = false"));
    SetToolWindowsExpanded(false);
}

// The experimental menu, the longest, fits a screen 1000 pixels high to its last item. Taller than the window,
// it is rolled down with the wheel to its last item, which the pointer reaches; opened again, it starts at its
// top.
TEST_F(UnderAWindowManagerTest, TheExperimentalMenuReachesItsLastItemAndReopensAtItsTop)
{
    const bool shownBefore = AppHarness::Qml(QStringLiteral("actions.experimentalMenuVisible")).toBool();
    if (!shownBefore) {
        AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
    }
    // The bar lays out its new menu at the next frame.
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    const QString menu = QStringLiteral("mainMenuBar.experimentalMenu");
    const QString list = menu + QStringLiteral(".contentItem");
    const int index = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt() - 2;
    ASSERT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).title").arg(index)).toString(),
        QStringLiteral("Experimental"));
    const QString first = menu + QStringLiteral(".itemAt(0)");
    const QString last
        = menu + QStringLiteral(".itemAt(%1)").arg(AppHarness::Qml(menu + QStringLiteral(".count")).toInt() - 1);
    ASSERT_EQ(AppHarness::Qml(last + QStringLiteral(".text")).toString(), QStringLiteral("Icons Viewer"));
    // A click on the menu's title in the bar opens it, and another closes it. The two stand apart, so that the
    // window never takes them for a double click.
    const auto click = [&](bool opened) {
        const QRect title = ItemOnScreen(QStringLiteral("mainMenuBar.itemAt(%1)").arg(index));
        ClickPointer(title.center() - QPoint(opened ? 0 : title.width() / 4, 0));
        return WaitForDesktop([&] { return AppHarness::Qml(menu + QStringLiteral(".opened")).toBool() == opened; });
    };
    const auto open = [&] { return click(true); };

    ASSERT_TRUE(open());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect whole = ItemOnScreen(list);
    EXPECT_TRUE(screen.contains(whole)) << "the menu reaches " << whole.bottom() << " on a screen of "
                                        << screen.height();
    EXPECT_TRUE(whole.contains(ItemOnScreen(last))) << "Icons Viewer is out of sight on a 1000-pixel screen";
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(GrabScreen(), QStringLiteral("experimental-menu-under-window-manager")).isEmpty());
    ASSERT_TRUE(click(false));

    // With rows of the usual height, the menu is taller than the window.
    AppHarness::Qml(menu + QStringLiteral(".compact = false"));
    ASSERT_TRUE(open());
    // Where the list shows its rows, read afresh each time: a loaded machine may lay the open menu out again after
    // it opened.
    const auto shown = [&] { return ItemOnScreen(list); };
    // A press on a list still rolling would only stop it: each notch is let come to rest, or to a standstill.
    const auto atRest = [&] {
        const double before = AppHarness::Qml(list + QStringLiteral(".contentY")).toDouble();
        AppHarness::Spin(200);
        return !AppHarness::Qml(list + QStringLiteral(".moving")).toBool()
            || AppHarness::Qml(list + QStringLiteral(".contentY")).toDouble() == before;
    };
    // How far a notch rolls the list depends on how fast the notches come and how the list's flick runs between
    // them, which a loaded machine changes; the list may also lay its taller rows out again after it opened, and
    // its end moves with them. The wheel rolls on until a few notches in a row leave the last item where it was,
    // with a ceiling only against a list that never stops.
    int unmoved = 0;
    for (int notch = 0; notch < 1000 && !shown().contains(ItemOnScreen(last)) && unmoved < 5; ++notch) {
        const QRect before = ItemOnScreen(last);
        RollWheel(shown().center(), true);
        ASSERT_TRUE(WaitForDesktop(atRest));
        unmoved = ItemOnScreen(last) == before ? unmoved + 1 : 0;
    }
    // A list that came to a standstill only for want of the processor rolls on to where it rests.
    EXPECT_TRUE(WaitForDesktop([&] { return !AppHarness::Qml(list + QStringLiteral(".moving")).toBool(); }));
    const QRect iconsViewer = ItemOnScreen(last);
    ASSERT_TRUE(shown().contains(iconsViewer))
        << "Icons Viewer at " << iconsViewer.y() << ", below the menu's end at " << shown().bottom();
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(GrabScreen(), QStringLiteral("experimental-menu-scrolled-under-window-manager"))
            .isEmpty());
    ClickPointer(iconsViewer.center());
    QQuickWindow* viewer = nullptr;
    EXPECT_TRUE(WaitForDesktop([&] {
        viewer = AppHarness::FindWindow(QStringLiteral("iconsViewer"));
        return viewer != nullptr && viewer->isVisible();
    }));
    if (viewer != nullptr) {
        viewer->hide();
    }

    ASSERT_TRUE(open());
    EXPECT_EQ(ItemOnScreen(first).top(), ItemOnScreen(list).top())
        << "the menu opens where it was left, not at its top";
    // Taller than the window, the menu covers the bar. Closed through the bar, as Esc closes it: closed from
    // code while the pointer rests on its title, it would leave the bar believing it open.
    AppHarness::Qml(QStringLiteral("mainMenuBar.closeShownMenu()"));
    AppHarness::Qml(menu + QStringLiteral(".compact = true"));
    if (!shownBefore) {
        AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
    }
}

// A tool tip stands beside the button it names, where no tool window hides it: a timeline button of the main
// window, and a button of the expanded brushes window.
TEST_F(UnderAWindowManagerTest, ToolTipsShowBesideTheirButton)
{
    struct TipCase {
        const char* window;
        const char* action;
        const char* name;
        const char* screenshot;
    };
    const TipCase tips[] = {
        { nullptr, "goToNextFrameAction", "GO TO NEXT FRAME", "timeline-tool-tip-under-window-manager" },
        { "brushesWindow", "activateSketchBrushAction", "SKETCH", "brushes-tool-tip-under-window-manager" },
    };
    SetToolWindowsExpanded(false);
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded = true"));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    auto* tip = AppHarness::FindItem(QStringLiteral("toolTooltip"));
    ASSERT_NE(tip, nullptr);
    const QRect view = ItemOnScreen(AppHarness::FindItem(QStringLiteral("glViewport")));
    for (const TipCase& row : tips) {
        SCOPED_TRACE(row.name);
        QQuickWindow* window
            = row.window != nullptr ? AppHarness::FindWindow(QLatin1String(row.window)) : AppHarness::MainWindow();
        ASSERT_NE(window, nullptr);
        const QObject* action
            = qvariant_cast<QObject*>(AppHarness::Qml(QStringLiteral("actions.%1").arg(QLatin1String(row.action))));
        QQuickItem* button = ButtonOf(window->contentItem(), action);
        ASSERT_NE(button, nullptr);
        MovePointer(ItemOnScreen(button).center());
        EXPECT_TRUE(WaitForDesktop(
            [&] { return tip->isVisible() && tip->property("text").toString().contains(QLatin1String(row.name)); }));
        const QRect placed = ItemOnScreen(tip);
        EXPECT_LE(Gap(placed, ItemOnScreen(button)), 110) << "the tip stands at " << placed.x() << "," << placed.y();
        EXPECT_FALSE(ToolWindowsOnScreen().intersects(placed)) << "a tool window covers the tip";
        EXPECT_FALSE(AppHarness::SaveScreenshot(GrabScreen(), QLatin1String(row.screenshot)).isEmpty());
        MovePointer(view.center());
        EXPECT_TRUE(WaitForDesktop([&] { return !tip->isVisible(); }));
    }
    SetToolWindowsExpanded(false);
}

// Esc closes the menu the pointer opened, and a single click on another title then opens that menu: the pointer
// passes over the new title on its way, and the bar must not open the menu there and take the click for the
// one that closes it.
TEST_F(UnderAWindowManagerTest, AfterEscClosesAMenuOneClickOnAnotherTitleOpensIt)
{
    struct EscCase {
        int closed;
        int opened;
    };
    // Edit then Sketch, Animate then Camera, Camera then Edit.
    const EscCase rows[] = { { 1, 2 }, { 4, 6 }, { 6, 1 } };
    SetToolWindowsExpanded(false);
    const auto title = [](int menu) { return ItemOnScreen(QStringLiteral("mainMenuBar.itemAt(%1)").arg(menu)); };
    const auto opened
        = [](int menu) { return AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).opened").arg(menu)).toBool(); };
    const auto shown
        = [](int menu) { return AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).visible").arg(menu)).toBool(); };
    for (const EscCase& row : rows) {
        SCOPED_TRACE(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).title + ' then ' + "
                                                    "mainMenuBar.menuAt(%2).title")
                                         .arg(row.closed)
                                         .arg(row.opened))
                         .toString()
                         .toStdString());
        ClickPointer(title(row.closed).center());
        ASSERT_TRUE(WaitForDesktop([&] { return opened(row.closed); }));
        ASSERT_TRUE(TypeKey(kEscape));
        ASSERT_TRUE(WaitForDesktop([&] { return !shown(row.closed); }));

        ClickPointer(title(row.opened).center());
        EXPECT_TRUE(WaitForDesktop([&] { return opened(row.opened); }));
        // A menu opened as the pointer passed and closed by the click would be gone by now.
        AppHarness::Spin(400);
        EXPECT_TRUE(opened(row.opened)) << "the click on the title left its menu closed";
        if (row.closed == 1) {
            EXPECT_FALSE(AppHarness::SaveScreenshot(GrabScreen(), QStringLiteral("menu-opened-by-one-click-after-esc"))
                             .isEmpty());
        }
        ASSERT_TRUE(TypeKey(kEscape));
        ASSERT_TRUE(WaitForDesktop([&] { return !shown(row.opened); }));
    }
    MovePointer(ItemOnScreen(QStringLiteral("glViewport")).center());
}

// The items of a panel of the main window, through the visual tree.
QQuickItem* PanelItem(const QString& panel, const QString& objectName)
{
    QObject* popup = AppHarness::Find(panel);
    auto* content = popup != nullptr ? qvariant_cast<QQuickItem*>(popup->property("contentItem")) : nullptr;
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
        if (item == nullptr || item->objectName() == objectName) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child)) {
                return found;
            }
        }
        return nullptr;
    };
    return find(content);
}

// Help > Shortcuts..., chosen with the pointer on a screen 1000 pixels high: the whole panel stands on the screen
// with its Close button, its text rolls with the wheel to its last line, and Esc closes it without a click inside
// first; opened again, a press beside it closes it too.
TEST_F(UnderAWindowManagerTest, TheShortcutsPanelFitsTheScreenRollsToItsEndAndClosesWithEsc)
{
    SetToolWindowsExpanded(false);
    const QString panel = QStringLiteral("shortcutsPanel");
    QObject* popup = AppHarness::Find(panel);
    ASSERT_NE(popup, nullptr);
    const int help = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt() - 1;
    const QString menu = QStringLiteral("mainMenuBar.menuAt(%1)").arg(help);
    ASSERT_EQ(AppHarness::Qml(menu + QStringLiteral(".title")).toString(), QStringLiteral("Help"));
    ClickPointer(ItemOnScreen(QStringLiteral("mainMenuBar.itemAt(%1)").arg(help)).center());
    ASSERT_TRUE(WaitForDesktop([&] { return AppHarness::Qml(menu + QStringLiteral(".opened")).toBool(); }));
    const QString item = menu + QStringLiteral(".itemAt(2)");
    ASSERT_TRUE(AppHarness::Qml(item + QStringLiteral(".text")).toString().startsWith(QLatin1String("Shortcuts...")));
    ClickPointer(ItemOnScreen(item).center());
    ASSERT_TRUE(WaitForDesktop([&] { return popup->property("opened").toBool(); }));
    // The panel takes its size from its text as it lays out.
    const QImage shown = GrabScreen();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect whole = ItemOnScreen(qvariant_cast<QQuickItem*>(popup->property("background")));
    QQuickItem* close = PanelItem(panel, QStringLiteral("panelButton:Close"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(screen.contains(whole)) << "the panel spans " << whole.top() << " to " << whole.bottom()
                                        << " on a screen of " << screen.height();
    const QRect button = ItemOnScreen(close);
    EXPECT_TRUE(whole.contains(button) && screen.contains(button))
        << "the Close button stands at " << button.top() << ", out of the panel or the screen";
    EXPECT_FALSE(AppHarness::SaveScreenshot(shown, QStringLiteral("shortcuts-panel-under-window-manager")).isEmpty());
    QQuickItem* body = PanelItem(panel, QStringLiteral("panelBodyView"));
    ASSERT_NE(body, nullptr);

    // The text is taller than the panel: the wheel rolls it to its end, where the last menu's lines are.
    ASSERT_GT(body->property("contentHeight").toDouble(), body->height());
    const QRect text = ItemOnScreen(body);
    for (int notch = 0; notch < 1000 && !body->property("atYEnd").toBool(); ++notch) {
        RollWheel(text.center(), true);
        AppHarness::Spin(50);
    }
    EXPECT_TRUE(WaitForDesktop([&] { return body->property("atYEnd").toBool(); }))
        << "rolled to " << body->property("contentY").toDouble() << " of "
        << body->property("contentHeight").toDouble();
    EXPECT_FALSE(AppHarness::SaveScreenshot(GrabScreen(), QStringLiteral("shortcuts-panel-rolled-under-window-manager"))
                     .isEmpty());

    ASSERT_TRUE(TypeKey(kEscape));
    EXPECT_TRUE(WaitForDesktop([&] { return !popup->property("visible").toBool(); })) << "Esc left the panel open";

    AppHarness::Qml(QStringLiteral("showDialog('shortcuts')"));
    ASSERT_TRUE(WaitForDesktop([&] { return popup->property("opened").toBool(); }));
    const QRect beside = ItemOnScreen(qvariant_cast<QQuickItem*>(popup->property("background")));
    ClickPointer(QPoint(beside.left() - 40, beside.center().y()));
    EXPECT_TRUE(WaitForDesktop([&] { return !popup->property("visible").toBool(); }))
        << "a press beside the panel left it open";
    AppHarness::Qml(QStringLiteral("informationPanels.closeAll()"));
}

// File > Open..., chosen with the pointer: while its dialog shows, the keys typed are the dialog's, whichever
// window the window manager leaves the keyboard to; none runs an action of the scene behind it. The dialog is
// given the keyboard.
TEST_F(UnderAWindowManagerTest, KeysTypedWhileTheOpenDialogChosenWithThePointerShowsRunNoAction)
{
    SetToolWindowsExpanded(false);
    QObject* counter = AppHarness::Qml(
        QStringLiteral("(function() {"
                       "  var counter = Qt.createQmlObject('import QtQml 2.15; QtObject { property int runs: 0 }',"
                       "                                   mainWindow, 'dialogKeyRuns');"
                       "  for (var name in actions) {"
                       "    var action = actions[name];"
                       "    if (action && action !== actions && action.internalAction !== undefined)"
                       "      action.triggered.connect(function() { counter.runs += 1 });"
                       "  }"
                       "  return counter })()"))
                           .value<QObject*>();
    ASSERT_NE(counter, nullptr);
    const QString state = QStringLiteral("JSON.stringify([readBrush(), currentScene.getSelectedNodeUUIDs(),"
                                         " currentScene.getJoints().length, currentScene.isModified()])");
    const QString before = AppHarness::Qml(state).toString();

    const QString file = QStringLiteral("mainMenuBar.menuAt(0)");
    ClickPointer(ItemOnScreen(QStringLiteral("mainMenuBar.itemAt(0)")).center());
    ASSERT_TRUE(WaitForDesktop([&] { return AppHarness::Qml(file + QStringLiteral(".opened")).toBool(); }));
    const int index = AppHarness::Qml(QStringLiteral("(function (menu) { for (var i = 0; i < menu.count; ++i) {"
                                                     " var item = menu.itemAt(i);"
                                                     " if (item && String(item.text).indexOf('Open...') === 0)"
                                                     " return i } return -1 })(%1)")
                                          .arg(file))
                          .toInt();
    ASSERT_GE(index, 0);
    const int runs = counter->property("runs").toInt();
    ClickPointer(ItemOnScreen(file + QStringLiteral(".itemAt(%1)").arg(index)).center());
    ASSERT_TRUE(WaitForDesktop([] { return AppHarness::Qml(QStringLiteral("fileDialogShown")).toBool(); }));
    EXPECT_EQ(counter->property("runs").toInt(), runs + 1) << "the menu item ran its action once";
    const auto dialogWindow = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() && window->title() == QLatin1String("Please choose a file")) {
                return window;
            }
        }
        return static_cast<QWindow*>(nullptr);
    };
    EXPECT_TRUE(WaitForDesktop([&] {
        return dialogWindow() != nullptr && QGuiApplication::focusWindow() == dialogWindow();
    })) << "the keyboard stayed with "
        << (QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow()->title().toStdString() : "none");

    const struct {
        xcb_keysym_t key;
        std::vector<xcb_keysym_t> modifiers;
    } typed[] = { { 'w', {} }, { 'f', {} }, { '1', {} }, { 'z', { kControl } }, { 'i', { kControl } },
        { 's', { kControl, kShift } } };
    for (const auto& row : typed) {
        ASSERT_TRUE(TypeKey(row.key, row.modifiers));
        AppHarness::Spin(50);
    }
    EXPECT_EQ(counter->property("runs").toInt(), runs + 1) << "a key typed while the dialog showed ran an action";
    EXPECT_EQ(QGuiApplication::focusWindow(), dialogWindow()) << "the dialog lost the keyboard";
    EXPECT_EQ(AppHarness::Qml(state).toString().toStdString(), before.toStdString());
    AppHarness::Qml(QStringLiteral("fileDialogsLoader.item.dialog.close()"));
    EXPECT_TRUE(WaitForDesktop([] { return !AppHarness::Qml(QStringLiteral("fileDialogShown")).toBool(); }));
    AppHarness::Qml(QStringLiteral("importPanel.close(); exportPanel.close(); saveChangesPanel.close()"));
    counter->deleteLater();
}

} // namespace

} // namespace velk::test
