// The program on a desktop: under a window manager (openbox on an X server of the test's own, see
// run-under-window-manager.sh), started with a scene to open as a user does from the command line. The window
// manager maximises the main window after the open has begun; the 3D view must still take the whole window, and
// the tool windows must stay above the main window, below its menus.

#include "support/AppHarness.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace velk::test {

namespace {

const char* const kToolWindows[] = { "brushesWindow", "propertiesWindow", "sceneViewerWindow" };

// Lets events run until the condition holds; false when it still does not after the time-out. The window
// manager answers through the X server, at its own pace.
bool WaitForDesktop(const std::function<bool()>& condition, int timeoutMs = 20000)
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

class UnderAWindowManagerTest : public ::testing::Test {
protected:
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
        // Maximised, the window covers most of the 1280 x 1024 screen.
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
    AppHarness::Spin(200);
    EXPECT_TRUE(ToolWindowsAboveTheMainWindow());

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
    AppHarness::Spin(200);
    AppHarness::Qml(QStringLiteral("resetWorkspace()"));
    EXPECT_TRUE(WaitForDesktop([brushes, home] { return brushes->position() == home; }))
        << brushes->x() << "," << brushes->y() << " instead of " << home.x() << "," << home.y();
    EXPECT_TRUE(WaitForDesktop(ToolWindowsAboveTheMainWindow));
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("toolWindowLoaders[0].item.expanded")).toBool());
}

} // namespace

} // namespace velk::test
