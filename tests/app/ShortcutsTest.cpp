// Keyboard shortcuts on the real window: each key reaches its command through the QML actions, as the
// bridge's command log shows.

#include "jsengine/bus/GlobalSignals.h"
#include "support/AppHarness.h"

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

class ShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        m_Window->requestActivate();
        AppHarness::Spin(20);
    }

    // The commands one key press ran.
    QStringList Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const qint64 mark = AppHarness::LogMark();
        QTest::keyClick(m_Window, key, modifiers);
        AppHarness::Spin(20);
        return AppHarness::CommandsSince(mark);
    }

    void SetSceneMode(int mode)
    {
        AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(%1)").arg(mode));
        AppHarness::Spin(20);
        ASSERT_EQ(AppHarness::Qml(QStringLiteral("userInputListener.sceneMode")).toInt(), mode);
    }

    QQuickWindow* m_Window = nullptr;
};

bool Ran(const QStringList& commands, const QString& command)
{
    return !commands.filter(command).isEmpty();
}

TEST_F(ShortcutsTest, EachKeyReachesItsCommand)
{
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
    for (const auto& row : rows) {
        SetSceneMode(row.sceneMode);
        const QStringList commands = Press(row.key, row.modifiers);
        EXPECT_TRUE(Ran(commands, QString::fromLatin1(row.expected)))
            << row.expected << " after key " << row.key << "; ran: " << commands.join(" | ").toStdString();
    }
    SetSceneMode(0);
}

TEST_F(ShortcutsTest, KeyOneDoesNothingInTheCurvesView)
{
    SetSceneMode(1);
    EXPECT_FALSE(Ran(Press(Qt::Key_1), QStringLiteral("toggleRootSelectionGroup")));
    SetSceneMode(0);
    EXPECT_TRUE(Ran(Press(Qt::Key_1), QStringLiteral("toggleRootSelectionGroup")));
}

TEST_F(ShortcutsTest, EscapeInAFocusedNumberFieldOnlyLeavesTheField)
{
    AppHarness::Qml(QStringLiteral("Qt.createQmlObject('import QtQuick.Controls 2.15; SpinBox { objectName: "
                                   "\"probeSpinBox\"; editable: true; y: 40 }', glViewport, 'probe')"));
    AppHarness::Qml(
        QStringLiteral("glViewport.children[glViewport.children.length - 1].contentItem.forceActiveFocus()"));
    AppHarness::Spin(20);
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("actions.numberFieldFocused")).toBool());
    EXPECT_FALSE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")));

    AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    AppHarness::Spin(20);
    EXPECT_TRUE(Ran(Press(Qt::Key_Escape), QStringLiteral("clearDefaultNodesSelectionGroup")));
}

TEST_F(ShortcutsTest, MenuItemsShowTheirShortcuts)
{
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("actions.undoAction.menuText")).toString(),
        QStringLiteral("Undo    [Ctrl+Z]  "));
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("actions.mergeAction.menuText")).toString(), QStringLiteral("Merge..."));
}

TEST_F(ShortcutsTest, ExperimentalMenuAppearsWithItsChord)
{
    const int menus = AppHarness::Qml(QStringLiteral("mainMenuBar.count")).toInt();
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
    const bool madeData = !QDir(data).exists();
    const bool copied = !QFile::exists(sample);
    if (copied) {
        ASSERT_TRUE(QDir().mkpath(characters));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr"), sample));
    }
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    ASSERT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());

    const QStringList commands = Press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(Ran(commands, QStringLiteral("scene.openFile"))) << commands.join(" | ").toStdString();
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), 27);
    EXPECT_TRUE(AppHarness::WaitForFrames(2));

    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
    if (copied) {
        QFile::remove(sample);
        QDir().rmdir(characters);
    }
    if (madeData) {
        QDir().rmdir(data);
    }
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
    file.write("HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n CHANNELS 6 Xposition Yposition Zposition Zrotation "
               "Xrotation Yrotation\n JOINT Chest\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation "
               "Yrotation\n  End Site\n  {\n   OFFSET 0 5 0\n  }\n }\n}\nMOTION\nFrames: 3\nFrame Time: "
               "0.04\n0 1 0 5 0 0 0 0 0\n0 2 0 6 0 0 1 0 0\n0 3 0 7 0 0 2 0 0\n");
    file.close();
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    SetSceneMode(0);
    QObject* panel = AppHarness::Find(QStringLiteral("progressPanel"));
    ASSERT_NE(panel, nullptr);

    std::vector<double> percents;
    bool panelShown = true;
    bool pressed = false;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double percent, const QString& text) {
            percents.push_back(percent);
            panelShown = panelShown && panel->property("visible").toBool();
            if (!pressed && text.startsWith(QStringLiteral("Keying"))) {
                pressed = true;
                // Delivered while the import lets the event loop run, as a user's key would be.
                QTimer::singleShot(0, m_Window, [this] { QTest::keyClick(m_Window, Qt::Key_W); });
            }
        });
    const qint64 mark = AppHarness::LogMark();
    AppHarness::Qml(QStringLiteral("mainWindow.withProgress(function () { currentScene.importAnimation(['%1']) })")
                        .arg(QUrl::fromLocalFile(path).toString()));
    AppHarness::Spin(20);
    QObject::disconnect(jsengine::GlobalSignals::GetInstance(), nullptr, &receiver, nullptr);
    const QStringList commands = AppHarness::CommandsSince(mark);

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(panel->property("visible").toBool());
    ASSERT_GE(percents.size(), 4U);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << percents.front() << " .. " << percents.back();
    EXPECT_LT(percents.front(), percents.back());
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), 3);
    EXPECT_FALSE(Ran(commands, QStringLiteral("scene.setBrush"))) << commands.join(" | ").toStdString();
    EXPECT_TRUE(Ran(Press(Qt::Key_W), QStringLiteral("scene.setBrush brush:1")));

    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Spin(20);
}

} // namespace

} // namespace velk::test
