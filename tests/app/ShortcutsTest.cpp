// Keyboard shortcuts and menus on the real window: each key reaches its command through the QML actions, as the
// bridge's command log shows; the experimental menu's items and the check marks that follow the scene.

#include "jsengine/bus/GlobalSignals.h"
#include "support/AppHarness.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velk::test {

namespace {

// Drives the real window with simulated key presses and QML expressions, then compares what the
// program logged or shows with what a user should get. Press marks the command log, sends a key,
// spins the event loop and returns the commands logged since the mark; Ran then searches them by
// substring. Menu and panel cases pair a press that must not run a command with a later one that
// must, so silence cannot pass for success. A case can meet state left by an earlier one, such as
// a shown menu or a scene mode, so cases set up what they depend on and mostly put back what they
// changed.
class ShortcutsTest : public ::testing::Test {
protected:
    // Runs before each case. A fatal failure here makes GoogleTest skip the case's body, so the
    // cases use m_Window without checking that the program started.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        // Activation is only a request to the window system, and shortcuts need an active window,
        // so the event loop gets a turn before the first key is sent.
        m_Window->requestActivate();
        AppHarness::Spin(20);
    }

    // The commands one key press ran.
    QStringList Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The mark has to come before the key: a command that runs inside keyClick would otherwise
        // lie before it and be missed.
        const qint64 mark = LogMark();
        QTest::keyClick(m_Window, key, modifiers);
        AppHarness::Spin(20);
        return AppHarness::CommandsSince(mark);
    }

    // Sets the mode on the scene but checks it on userInputListener, so a mode that never reached
    // the key handling fails here. Mode 1 is the curves view, and mode 0 is the one the other
    // cases work in. The ASSERT leaves only this helper: the failure is recorded, yet the calling
    // case goes on.
    void SetSceneMode(int mode)
    {
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(%1)").arg(mode));
        AppHarness::Spin(20);
        ASSERT_EQ(AppHarness::Qml(QStringLiteral("userInputListener.sceneMode")).toInt(), mode);
    }

    // Waits for frames to be drawn, then lets the event loop settle before the grab. The wait is
    // an EXPECT, so frames that never come are reported while the picture is still taken.
    static QImage GrabAfterFrames(int frames)
    {
        EXPECT_TRUE(AppHarness::WaitForFrames(frames));
        AppHarness::Spin(100);
        return AppHarness::GrabInterface();
    }

    // The texts of a menu's entries in order, "|" for a separator.
    static QStringList MenuTexts(const QString& menu)
    {
        // An entry without text, as a separator is, becomes "|", so every entry keeps its place:
        // position i in the list is also the index for itemAt(i). The experimental menu's case
        // relies on that when it triggers entries by their position in this list.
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

    // Sends a command to the scene by the JSON route instead of a menu action. The parameters are
    // pasted in as raw JSON: "toggleWindow" with {"checked":"false"} gives
    // {"object":"scene","command":"toggleWindow","parameters":{"checked":"false"}}. The result
    // goes into a single-quoted JavaScript string, so neither argument may hold an apostrophe or a
    // backslash.
    static void RunJson(const char* command, const char* parameters)
    {
        const QString json = QStringLiteral("{\"object\":\"scene\",\"command\":\"%1\",\"parameters\":%2}")
                                 .arg(QLatin1String(command), QLatin1String(parameters));
        AppHarness::Qml(QStringLiteral("quenvar.executeJsonCommand('%1')").arg(json));
    }

    // Borrowed from AppHarness, fetched again before each case and not deleted here.
    QQuickWindow* m_Window = nullptr;
};

// Matches by case-sensitive substring. A bare "scene.setBrush" therefore finds the command with
// any brush, which suits checks that nothing ran, while "scene.setBrush brush:1" also pins the
// argument.
bool Ran(const QStringList& commands, const QString& command)
{
    return !commands.filter(command).isEmpty();
}

TEST_F(ShortcutsTest, EachKeyReachesItsCommand)
{
    // Each row checks one command, so a key that runs two has two rows: S sets brush 5 and also
    // sketching mode 0, D sets brush 6 and mode 1. Escape and Right appear once per scene mode
    // because the mode decides which command they run.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int sceneMode;
        const char* expected;
    } rows[] = {
        { Qt::Key_W, Qt::NoModifier, 0, "scene.setBrush brush:1" },
        { Qt::Key_Q, Qt::NoModifier, 0, "scene.setBrush brush:0" },
        { Qt::Key_E, Qt::NoModifier, 0, "scene.setBrush brush:2" },
        { Qt::Key_F, Qt::NoModifier, 0, "scene.setBrush brush:4" },
        { Qt::Key_S, Qt::NoModifier, 0, "scene.setBrush brush:5" },
        { Qt::Key_S, Qt::NoModifier, 0, "scene.setSketchSketchingMode mode:0" },
        { Qt::Key_D, Qt::NoModifier, 0, "scene.setBrush brush:6" },
        { Qt::Key_D, Qt::NoModifier, 0, "scene.setSketchSketchingMode mode:1" },
        { Qt::Key_Z, Qt::ControlModifier, 0, "scene.undo" },
        { Qt::Key_1, Qt::NoModifier, 0, "scene.toggleRootSelectionGroup" },
        { Qt::Key_Escape, Qt::NoModifier, 0, "scene.clearDefaultNodesSelectionGroup" },
        { Qt::Key_Escape, Qt::NoModifier, 1, "scene.clearDefaultKeysInACVSelectionGroup" },
        { Qt::Key_Right, Qt::NoModifier, 0, "scene.goToNextFrame" },
        { Qt::Key_Right, Qt::NoModifier, 1, "scene.goToNextFrameInACV" },
    };
    // The mode is set before Press takes its mark, so whatever the switch itself logs does not
    // count as the key's doing.
    for (const auto& row : rows) {
        SetSceneMode(row.sceneMode);
        const QStringList commands = Press(row.key, row.modifiers);
        EXPECT_TRUE(Ran(commands, QString::fromLatin1(row.expected)))
            << row.expected << " after key " << row.key << "; ran: " << commands.join(" | ").toStdString();
    }
    // Leaves mode 0 for the cases that press keys without setting a mode themselves.
    SetSceneMode(0);
}

TEST_F(ShortcutsTest, KeyOneDoesNothingInTheCurvesView)
{
    // The same key is pressed in both modes. The second press, which must run the command, shows
    // that the first one's silence comes from the mode and not from a key that never reached the
    // window.
    SetSceneMode(1);
    EXPECT_FALSE(Ran(Press(Qt::Key_1), QStringLiteral("toggleRootSelectionGroup")));
    SetSceneMode(0);
    EXPECT_TRUE(Ran(Press(Qt::Key_1), QStringLiteral("toggleRootSelectionGroup")));
}

TEST_F(ShortcutsTest, EscapeInAFocusedNumberFieldOnlyLeavesTheField)
{
    AppHarness::Qml(QStringLiteral("Qt.createQmlObject('import QtQuick.Controls 2.15; SpinBox { objectName: "
                                   "\"probeSpinBox\"; editable: true; y: 40 }', glViewport, 'probe')"));
    // A new child is appended to its parent's children, so the last one is the spin box just
    // created. Its contentItem is the editor inside it, which is what takes the keyboard focus
    // when a user types a number.
    AppHarness::Qml(
        QStringLiteral("glViewport.children[glViewport.children.length - 1].contentItem.forceActiveFocus()"));
    AppHarness::Spin(20);
    // Tells a focus that never arrived apart from a shortcut that ignored it: without this, both
    // would show up as the same failure on the next check.
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("actions.numberFieldFocused")).toBool());
    EXPECT_FALSE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")));

    // Moves the focus out of the field explicitly, so the second press tests the shortcut alone
    // and does not depend on where Esc left the focus.
    AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    AppHarness::Spin(20);
    EXPECT_TRUE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")));
}

TEST_F(ShortcutsTest, EscapeOverAnOpenMenuOnlyClosesTheMenu)
{
    for (const int menu : { 0, 1, 2 }) {
        AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).open()").arg(menu));
        // A popup counts as opened only once its enter transition is over, so the key is held back
        // until then. The wait's own result is dropped; the ASSERT after it decides whether the
        // menu really opened.
        AppHarness::WaitUntil(
            [menu] { return AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).opened").arg(menu)).toBool(); });
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).opened").arg(menu)).toBool());
        EXPECT_FALSE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup"))) << "menu " << menu;
        // Bounded, so that a menu the key never reaches fails here rather than at the suite's time-out.
        for (int spins = 0;
             spins < 100 && AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).visible").arg(menu)).toBool();
             ++spins)
            AppHarness::Spin(20);
        // The loop above ends either when the menu is gone or after 100 spins, so this check tells
        // the two apart. It reads visible and not opened, because a popup stays visible until its
        // exit transition has finished.
        EXPECT_FALSE(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).visible").arg(menu)).toBool())
            << "Esc closes menu " << menu;
    }
    AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    AppHarness::Spin(20);
    EXPECT_TRUE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")))
        << "once the menu is closed, Esc clears the selection again";
}

// Each panel of the main window that Esc closes holds the key while it is open, as the clear-selection shortcut
// does: Esc closes the panel, whichever of the two would have its turn, and leaves the selection alone.
TEST_F(ShortcutsTest, EscapeOverAnOpenPanelOnlyClosesThePanel)
{
    // Pairs the QML call that shows a panel with the object name under which the panel is found.
    struct PanelCase {
        const char* show;
        const char* panel;
    };
    // Two holders of one key take it in turns: the shortcuts panel comes twice, so that one of its two presses
    // would have gone to the other holder.
    const PanelCase rows[] = {
        { "showDialog('shortcuts')", "shortcutsPanel" },
        { "showDialog('about')", "aboutPanel" },
        { "showDialog('shortcuts')", "shortcutsPanel" },
        { "showSavePanel('new')", "saveChangesPanel" },
        { "showDialog('import')", "importPanel" },
        { "showDialog('exportAnimation')", "exportPanel" },
    };
    for (const PanelCase& row : rows) {
        SCOPED_TRACE(row.panel);
        // The panel is looked up before it is shown, so it has to exist while closed; the same
        // pointer then serves to follow its opening and closing.
        QObject* panel = AppHarness::Find(QLatin1String(row.panel));
        ASSERT_NE(panel, nullptr);
        AppHarness::Qml(QLatin1String(row.show));
        AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
        EXPECT_FALSE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")));
        // Gives the exit transition time to finish, for at most 100 spins, so that a panel Esc
        // does not close fails on the next check and cannot hang the run.
        for (int spins = 0; spins < 100 && panel->property("visible").toBool(); ++spins)
            AppHarness::Spin(20);
        EXPECT_FALSE(panel->property("visible").toBool()) << "Esc left the panel open";
    }
    AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    AppHarness::Spin(20);
    EXPECT_TRUE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")))
        << "once the panels are closed, Esc clears the selection again";
}

// Ctrl+N over a scene with a joint selected: the information line names nothing of the scene that closed.
TEST_F(ShortcutsTest, ANewSceneEmptiesTheInformationLine)
{
    QObject* line = AppHarness::Find(QStringLiteral("informationLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(AppHarness::Qml(
        QStringLiteral("currentScene.openFile('%1')")
            .arg(QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString()))
                    .toBool());
    AppHarness::Spin(20);
    // Selects the scene's first joint and returns its name from the same call, so the expected
    // text comes from the opened file and is not written into the test.
    const QString joint = AppHarness::Qml(QStringLiteral("(function () { var joint = currentScene.getJoints()[0]; "
                                                         "currentScene.selectByUuid(joint.uuid, true, false); "
                                                         "return joint.getName() })()"))
                              .toString();
    // The line must first name the joint, or finding it empty at the end would prove nothing.
    ASSERT_EQ(line->property("text").toString().toStdString(), joint.toStdString() + " (Joint)");
    // The file keeps the selection: saved, the scene is its file again and Ctrl+N asks nothing.
    const QString saved = QString::fromStdString(MakeTempDir("new-scene-after-a-selection")) + "/selected.qnvr";
    ASSERT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(saved).toString())).toBool());
    ASSERT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());

    const QStringList commands = Press(Qt::Key_N, Qt::ControlModifier);
    // Fatal, because an empty line only means something once the new scene has really been made.
    ASSERT_TRUE(Ran(commands, QStringLiteral("scene.createNew"))) << commands.join(" | ").toStdString();
    EXPECT_EQ(line->property("text").toString().toStdString(), "");
}

TEST_F(ShortcutsTest, MenuItemsShowTheirShortcuts)
{
    // The menu text is the action's name, four spaces, the shortcut in brackets and two trailing
    // spaces. An action without a shortcut, as Merge shows below, has its name alone.
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("actions.undoAction.menuText")).toString(),
        QStringLiteral("Undo    [Ctrl+Z]  "));
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("actions.mergeAction.menuText")).toString(), QStringLiteral("Merge..."));
}

TEST_F(ShortcutsTest, ExperimentalMenuAppearsWithItsChord)
{
    // Counted before the chord, since the menu shows up as one entry more. The sum holds only if
    // the experimental menu is hidden when the case starts.
    const int menus = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt();
    // The two presses form one key sequence and follow each other directly, with no spin or other
    // key between them.
    QTest::keyClick(m_Window, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(m_Window, Qt::Key_P, Qt::ControlModifier);
    AppHarness::Spin(20);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt(), menus + 1);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(mainMenuBar.count - 2).title")).toString(),
        QStringLiteral("Experimental"));
}

// The sample the build wrote into the application folder. A test program whose folder does not reach the
// application folder's data gets a copy for the key's time.
TEST_F(ShortcutsTest, CtrlTwoOpensTheFirstSampleCharacter)
{
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/Data");
    const QString characters = data + QStringLiteral("/Characters");
    const QString sample = characters + QStringLiteral("/003_Qnvro.qnvr");
    // Both flags are read before anything is created, so the clean-up removes only what this case
    // made. A folder or sample that was already there is left in place.
    const bool madeData = !QDir(data).exists();
    const bool copied = !QFile::exists(sample);
    if (copied) {
        ASSERT_TRUE(QDir().mkpath(characters));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr"), sample));
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    // The scene must hold no unsaved changes, so that the key can open the sample without a
    // question about them.
    ASSERT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());

    const QStringList commands = Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(Ran(commands, QStringLiteral("scene.openFile"))) << commands.join(" | ").toStdString();
    // The joint count shows that the sample was actually loaded: the log alone says only that the
    // command was run.
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), 27);
    EXPECT_TRUE(AppHarness::WaitForFrames(2));

    // The sample's scene is closed before its file is removed below.
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    if (copied) {
        // Removed from the inside out, since rmdir takes only an empty folder. If something else
        // lies in Characters, that folder and its parent stay.
        QFile::remove(sample);
        QDir().rmdir(characters);
    }
    if (madeData) {
        QDir().rmdir(data);
    }
}

TEST_F(ShortcutsTest, TheExperimentalMenuEndsWithSketchAfterTheStateItemsAndTheIconsViewer)
{
    // An earlier case may have shown it already.
    const bool shownBefore = AppHarness::Qml(QStringLiteral("actions.experimentalMenuVisible")).toBool();
    // The action is a toggle, so triggering it while the menu is shown would hide it. The state
    // found here is brought back at the end of the case.
    if (!shownBefore)
        AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("actions.experimentalMenuVisible")).toBool());
    const QStringList texts = MenuTexts(QStringLiteral("mainMenuBar.experimentalMenu"));
    const int load = texts.indexOf(QStringLiteral("Load State"));
    // indexOf gives -1 when the entry is absent and 0 when nothing stands before it. Requiring at
    // least 1 rules out both, so at(load - 1) stays in range. The entries after it are read with
    // value(), which gives an empty string past the end.
    ASSERT_GE(load, 1) << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(texts.at(load - 1), QStringLiteral("Save State"));
    // Compares only the start, because the menu text carries trailing spaces after the shortcut.
    EXPECT_TRUE(texts.value(load + 1).startsWith(QStringLiteral("Sketch    [S]")))
        << texts.value(load + 1).toStdString();
    EXPECT_EQ(texts.value(load + 2), QStringLiteral("|"));
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList { QStringLiteral("|"), QStringLiteral("Icons Viewer") }));

    // The experimental menu stands just before Help.
    const int count = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt();
    // The last menu has index count - 1, so count - 2 is the one before it: with eight menus,
    // index 6 next to Help at 7.
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).title").arg(count - 2)).toString(),
        QStringLiteral("Experimental"));
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).open()").arg(count - 2));
    AppHarness::Spin(300);
    // Scrolled to its end, where the new items are.
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(%1).contentItem.positionViewAtEnd()").arg(count - 2));
    EXPECT_FALSE(AppHarness::SaveScreenshot(GrabAfterFrames(2), QStringLiteral("experimental-menu-open")).isEmpty());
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
    // Both ends of the range count, hence the + 1: 0xf37f - 0xf000 is 895, so the grid holds 896
    // glyphs.
    EXPECT_EQ(grid->property("count").toInt(), 0xf37f - 0xf000 + 1);
    EXPECT_EQ(viewer->property("fontFamily").toString(), AppHarness::Qml(QStringLiteral("iconFontFamily")).toString());
    viewer->close();
    if (!shownBefore)
        AppHarness::Qml(QStringLiteral("actions.toggleXPModeAction.trigger()"));
}

// A display setting changed by a JSON command shows in the Display menu at once, a new scene brings the defaults
// back, and an opened scene shows its own settings; the sketch items follow their settings the same way.
TEST_F(ShortcutsTest, DisplayAndSketchMarksFollowTheScene)
{
    // Starts from a new scene, so the marks compared below are the defaults and not what an
    // earlier case left.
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

    // Each of the three settings is turned away from its default: grid on to off, wireframe off to
    // on, window on to off. The new scene must then flip all three back and the reopened file flip
    // them again, so a mark that stops following its scene is caught at one of the steps.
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
    // Creating a scene must reset the marks as well as the settings. It also makes the next check
    // meaningful, since the marks now differ from those saved in the file.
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
    // The menu is opened by a fixed position, so its title is checked too: a changed menu order
    // fails here and does not yield a picture of the wrong menu.
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(5).title")).toString(), QStringLiteral("Display"));
    EXPECT_FALSE(
        AppHarness::SaveScreenshot(GrabAfterFrames(2), QStringLiteral("display-menu-marks-after-open")).isEmpty());
    AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(5).close()"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    QFile::remove(file);
}

// A motion import shows the progress bar moving, and a key pressed while it runs (here at its first joint) runs
// no shortcut then or once the import is over; the next press does.
TEST_F(ShortcutsTest, KeysPressedDuringAnAnimationImportRunNoShortcut)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("walk.bvh"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The smallest take with a child joint. Each motion line has nine numbers, six for Hips and
    // three for Chest: "0 1 0 5 0 0 0 0 0" puts the root at height 1 turned 5 degrees about Z,
    // with Chest unturned.
    file.write("HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 6 Xposition Yposition Zposition Zrotation "
               "Xrotation Yrotation\n JOINT Chest\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation "
               "Yrotation\n  End Site\n  {\n   OFFSET 0 5 0\n  }\n }\n}\nMOTION\nFrames: 3\nFrame Time: "
               "0.04\n0 1 0 5 0 0 0 0 0\n0 2 0 6 0 0 1 0 0\n0 3 0 7 0 0 2 0 0\n");
    // Closing flushes the text to disk, so the import reads the whole take.
    file.close();
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    SetSceneMode(0);
    QObject* panel = AppHarness::Find(QStringLiteral("progressPanel"));
    ASSERT_NE(panel, nullptr);

    std::vector<double> percents;
    bool panelShown = true;
    bool pressed = false;
    // Context object that ties the connection's life to this case. It is declared after the
    // variables the lambda captures by reference, so it is destroyed before them and no late
    // signal can write to a dead variable, even when an ASSERT leaves early.
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double percent, const QString& text) {
            percents.push_back(percent);
            // Once false it stays false, so a single report with the panel hidden is enough to
            // fail the check at the end.
            panelShown = panelShown && panel->property("visible").toBool();
            // Reports whose text starts with "Keying" come during the import, one after another;
            // the flag lets only the first of them send a key.
            if (!pressed && text.startsWith(QStringLiteral("Keying"))) {
                pressed = true;
                // Delivered while the import lets the event loop run, as a user's key would be.
                QTimer::singleShot(0, m_Window, [this] { QTest::keyClick(m_Window, Qt::Key_W); });
            }
        });
    // Taken after the new scene and the mode switch, so the log read later covers only the import
    // and the key pressed during it.
    const qint64 mark = LogMark();
    AppHarness::Qml(QStringLiteral("currentScene.importAnimation(['%1'])").arg(QUrl::fromLocalFile(path).toString()));
    AppHarness::Spin(20);
    QObject::disconnect(jsengine::GlobalSignals::GetInstance(), nullptr, &receiver, nullptr);
    const QStringList commands = AppHarness::CommandsSince(mark);

    // Guards the check below that no brush was set: had the key never been sent, that check would
    // pass for the wrong reason.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(panel->property("visible").toBool());
    // Fatal, because front() and back() below must not be called on an empty vector.
    ASSERT_GE(percents.size(), 4U);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << percents.front() << " .. " << percents.back();
    // Sorting alone also accepts equal values, such as 50, 50, 50, 50. The first being below the
    // last shows that the bar moved.
    EXPECT_LT(percents.front(), percents.back());
    // Hips, Chest and the end site, which the import turns into a joint as well.
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), 3);
    EXPECT_FALSE(Ran(commands, QStringLiteral("scene.setBrush"))) << commands.join(" | ").toStdString();
    // The same key now has to work, which shows that keys are held back only for the time of the
    // import.
    EXPECT_TRUE(Ran(Press(Qt::Key_W), QStringLiteral("scene.setBrush brush:1")));

    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
}

} // namespace

} // namespace velk::test
