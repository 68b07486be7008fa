// The 3D cursor and the menus as the user meets them on the real window: the cursor drawn by the renderer while
// the mouse is over the view and gone when it leaves or is switched off, the experimental menu's items, and the
// display and sketch check marks following the scene they show.

#include "support/AppHarness.h"
#include "support/TestEnvironment.h"

#include "command/CommandImpl.h"
#include "renderer/OVRARenderer.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velk::test {

namespace {

class MenusAndCursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
    }

    static QImage GrabAfterFrames(int frames)
    {
        EXPECT_TRUE(AppHarness::WaitForFrames(frames));
        AppHarness::Spin(100);
        return AppHarness::GrabInterface();
    }

    // The texts of a menu's entries in order, "|" for a separator.
    static QStringList MenuTexts(const QString& menu)
    {
        return AppHarness::Qml(QStringLiteral("(function() { var m = %1; var texts = [];"
                                              " for (var i = 0; i < m.count; ++i) {"
                                              "   var item = m.itemAt(i); texts.push(item.text ? item.text : '|') }"
                                              " return texts })()")
                                   .arg(menu))
            .toStringList();
    }

    static bool Checked(const char* action)
    {
        return AppHarness::Qml(QStringLiteral("actions.%1.checked").arg(QLatin1String(action))).toBool();
    }

    static void RunJson(const char* command, const char* parameters)
    {
        const QString json = QStringLiteral("{\"object\":\"scene\",\"command\":\"%1\",\"parameters\":%2}")
                                 .arg(QLatin1String(command), QLatin1String(parameters));
        AppHarness::Qml(QStringLiteral("quenvar.executeJsonCommand('%1')").arg(json));
    }

    QQuickWindow* m_Window = nullptr;
};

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
TEST_F(MenusAndCursorTest, TheShapedCursorIsDrawnOverTheViewThenHidden)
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
    AppHarness::Spin(50);
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool()) << "the mouse entered the view";
    const QRect glyph = toolCursor->mapRectToScene(toolCursor->boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
    // The ring's radius is about the sketch brush threshold: 40 pixels, for a ring well clear of that glyph.
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.setBrushThreshold(40)")).toBool());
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
    AppHarness::Spin(50);
    ASSERT_FALSE(AppHarness::Qml(QStringLiteral("toolCursorVisible")).toBool()) << "the mouse left the view";
    const QImage hidden = GrabAfterFrames(3);
    EXPECT_FALSE(renderer->IsShapedCursorVisible());
    EXPECT_FALSE(AppHarness::SaveScreenshot(hidden, QStringLiteral("cursor-hidden")).isEmpty());
    EXPECT_GT(CountChangedAround(shown, hidden, at, half, glyph), 300) << "leaving the view hides the ring";
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

TEST_F(MenusAndCursorTest, TheExperimentalMenuEndsWithSketchAfterTheStateItemsAndTheIconsViewer)
{
    AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("actions.experimentalMenuVisible")).toBool());
    const QStringList texts = MenuTexts(QStringLiteral("mainMenuBar.experimentalMenu"));
    const int load = texts.indexOf(QStringLiteral("Load State"));
    ASSERT_GE(load, 1) << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(texts.at(load - 1), QStringLiteral("Save State"));
    EXPECT_TRUE(texts.value(load + 1).startsWith(QStringLiteral("Sketch    [S]"))) << texts.value(load + 1).toStdString();
    EXPECT_EQ(texts.value(load + 2), QStringLiteral("|"));
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList { QStringLiteral("|"), QStringLiteral("Icons Viewer") }));

    // The experimental menu stands just before Help.
    const int count = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt();
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).title").arg(count - 2)).toString(),
        QStringLiteral("Experimental"));
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).open()").arg(count - 2));
    AppHarness::Spin(300);
    // Scrolled to its end, where the new items are.
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).contentItem.positionViewAtEnd()").arg(count - 2));
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(GrabAfterFrames(2), QStringLiteral("experimental-menu-open")).isEmpty());
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).close()").arg(count - 2));

    // Its "Sketch" picks the sketch brush.
    AppHarness::Qml(QStringLiteral("setBrush(0)"));
    AppHarness::Qml(QStringLiteral("mainMenuBar.experimentalMenu.itemAt(%1).action.trigger()").arg(load + 1));
    AppHarness::Spin(20);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("readBrush()")).toInt(), 5);

    // The icons viewer shows every glyph of the icon font's block in the icon font.
    AppHarness::Qml(QStringLiteral("mainMenuBar.experimentalMenu.itemAt(%1).action.trigger()").arg(texts.size() - 1));
    AppHarness::Spin(100);
    QQuickWindow* viewer = AppHarness::FindWindow(QStringLiteral("iconsViewer"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->title(), QStringLiteral("Icons Viewer"));
    QObject* grid = viewer->findChild<QObject*>(QStringLiteral("iconsGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("count").toInt(), 0xf37f - 0xf000 + 1);
    EXPECT_EQ(viewer->property("fontFamily").toString(), AppHarness::Qml(QStringLiteral("iconFontFamily")).toString());
    viewer->close();
    AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("actions.experimentalMenuVisible")).toBool());
}

// A display setting changed by a JSON command shows in the Display menu at once, a new scene brings the defaults
// back, and an opened scene shows its own settings; the sketch items follow their settings the same way.
TEST_F(MenusAndCursorTest, DisplayAndSketchMarksFollowTheScene)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    const struct {
        const char* action;
        bool byDefault;
    } defaults[] = { { "setGridVisibilityAction", true }, { "setWireframeVisibilityAction", false },
        { "setShadowsVisibilityAction", true }, { "setJointsVisibilityAction", true },
        { "setMeshesVisibilityAction", true }, { "windowAction", true }, { "renormalizeAction", true },
        { "visualizeSketchAction", false } };
    for (const auto& row : defaults)
        EXPECT_EQ(Checked(row.action), row.byDefault) << row.action;

    RunJson("setGridVisibility", "{\"visible\":\"false\"}");
    RunJson("setWireframeVisibility", "{\"visible\":\"true\"}");
    RunJson("toggleWindow", "{\"checked\":\"false\"}");
    AppHarness::Spin(20);
    EXPECT_FALSE(Checked("setGridVisibilityAction"));
    EXPECT_TRUE(Checked("setWireframeVisibilityAction"));
    EXPECT_FALSE(Checked("windowAction"));

    const QString file = QString::fromStdString(MakeTempDir("menu-marks")) + QStringLiteral("/marks.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.save('file://%1')").arg(file)).toBool());
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    EXPECT_TRUE(Checked("setGridVisibilityAction"));
    EXPECT_FALSE(Checked("setWireframeVisibilityAction"));
    EXPECT_TRUE(Checked("windowAction"));

    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(file)).toBool());
    AppHarness::Spin(20);
    EXPECT_FALSE(Checked("setGridVisibilityAction")) << "the opened scene's grid is off";
    EXPECT_TRUE(Checked("setWireframeVisibilityAction"));
    EXPECT_FALSE(Checked("windowAction"));

    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(5).open()"));
    AppHarness::Spin(300);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(5).title")).toString(), QStringLiteral("Display"));
    EXPECT_FALSE(AppHarness::SaveScreenshot(GrabAfterFrames(2), QStringLiteral("display-menu-marks-after-open"))
                     .isEmpty());
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(5).close()"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    QFile::remove(file);
}

} // namespace

} // namespace velk::test
