// Waits on the model reader in the real window: a reader stopped by a signal in the middle of an import, and the
// import panel's summary of a file whose reader stopped, are each ended by a click on their Cancel while the
// window goes on drawing; the summary of a FIFO is refused at once with its reason. Before, the window dropped
// every click for the reader's whole wall-clock budget, and the summary ran without events at all.

#include "command/CheckedMutex.h"
#include "command/ModelReadWait.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/AppHarness.h"
#include "support/TestEnvironment.h"
#include "support/UnreadablePaths.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace velk::test {

namespace {

using platform::fbx::ModelReaderProcess;

// The visible item of that name in the window's item tree, popups included; null when none shows.
QQuickItem* ShownItem(QQuickItem* item, const QString& objectName)
{
    if (item == nullptr || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == objectName) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = ShownItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Clicks the control once a wait on the reader has begun, the control shows and the window has drawn since: from
// inside the wait, as the user's click comes. Without a Cancel that works the wait lasts the reader's
// own wall-clock budget, the ceiling of these tests, and the click is then found missing.
class ClickOnceWaiting {
public:
    explicit ClickOnceWaiting(const char* objectName)
        : m_Name(QString::fromLatin1(objectName))
    {
        QObject::connect(AppHarness::MainWindow(), &QQuickWindow::frameSwapped, &m_Timer,
            [this] { m_Frames += command::ModelReadWait::AnyRunning() ? 1 : 0; });
        m_Timer.setInterval(20);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { ClickWhenDue(); });
        m_Timer.start();
    }

    bool Clicked() const { return m_Clicked; }
    int FramesWhileWaiting() const { return m_Frames; }

private:
    void ClickWhenDue()
    {
        QQuickItem* control = ShownItem(AppHarness::MainWindow()->contentItem(), m_Name);
        if (!command::ModelReadWait::AnyRunning() || control == nullptr || m_Frames < 1) {
            return;
        }
        m_Timer.stop();
        m_Clicked = true;
        const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        QTest::mouseClick(AppHarness::MainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QString m_Name;
    QTimer m_Timer;
    bool m_Clicked = false;
    int m_Frames = 0;
};

// Clicks the control, as the user's click comes, in the first pump after the import reports a step starting with
// `step`: the click goes through the window while the import lets the events run.
class ClickAtStep {
public:
    ClickAtStep(const char* objectName, const char* step)
        : m_Name(QString::fromLatin1(objectName))
        , m_Step(QString::fromLatin1(step))
    {
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this](double, const QString& text) {
                if (m_Posted || !text.startsWith(m_Step)) {
                    return;
                }
                m_Posted = true;
                QTimer::singleShot(0, &m_Receiver, [this] { Click(); });
            });
    }

    bool Clicked() const { return m_Clicked; }

private:
    void Click()
    {
        QQuickItem* control = ShownItem(AppHarness::MainWindow()->contentItem(), m_Name);
        if (control == nullptr) {
            return;
        }
        m_Clicked = true;
        const QPointF centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        QTest::mouseClick(AppHarness::MainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QString m_Name;
    QString m_Step;
    QObject m_Receiver;
    bool m_Posted = false;
    bool m_Clicked = false;
};

std::size_t MeshCount()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(scene::NodeTypes::Mesh).size();
}

class ReaderCancelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ModelReaderProcess::SetReaderProgram(VELK_FAKE_MODEL_READER);
        m_Folder = MakeTempDir("reader-cancel");
    }

    void TearDown() override
    {
        AppHarness::Qml(QStringLiteral("importPanel.close()"));
        ModelReaderProcess::SetReaderProgram(std::string());
    }

    std::string FileSaying(const std::string& word, const std::string& name) const
    {
        const std::string path = m_Folder + "/" + name;
        std::ofstream(path) << word << "\n";
        return path;
    }

    static QString Url(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); }

    static bool LastMessageSays(const char* words)
    {
        return command::gLogger.GetLastMessage().contains(QString::fromLatin1(words));
    }

    std::string m_Folder;
};

TEST_F(ReaderCancelWindowTest, TheProgressPanelsCancelEndsAnImportWhoseReaderStopped)
{
    const std::string path = FileSaying("stop", "stopped.obj");
    const ClickOnceWaiting click("progressCancelButton");
    const QVariant imported = AppHarness::Qml(QStringLiteral("currentScene.importFiles(['%1'])").arg(Url(path)));
    EXPECT_TRUE(click.Clicked()) << "the Cancel never showed during the wait";
    EXPECT_GE(click.FramesWhileWaiting(), 1) << "the window drew nothing while it waited";
    EXPECT_FALSE(imported.toBool());
    EXPECT_FALSE(command::ModelReadWait::AnyRunning());
    EXPECT_TRUE(LastMessageSays("was cancelled")) << command::gLogger.GetLastMessage().toStdString();
    AppHarness::WaitUntil([] { return !AppHarness::FindItem(QStringLiteral("progressPanel"))->isVisible(); });
}

// The progress panel's Cancel while the import builds the model the reader sent ends the import, and the scene keeps
// no part of it; clicked once the model goes into the scene, it says that it came too late, and the import ends as
// asked. Before, the build let no event run, so the click came after it, and reached nothing.
TEST_F(ReaderCancelWindowTest, TheProgressPanelsCancelEndsTheBuildOfAModelAndSaysWhenItComesTooLate)
{
    ModelReaderProcess::SetReaderProgram(std::string());
    std::ostringstream grid;
    const int side = 120;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            grid << "v " << i << ' ' << j << " 0\n";
        }
    }
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int a = j * side + i + 1;
            grid << "f " << a << ' ' << a + 1 << ' ' << a + side + 1 << "\nf " << a << ' ' << a + side + 1 << ' '
                 << a + side << '\n';
        }
    }
    const std::string path = FileSaying(grid.str(), "grid.obj");
    const struct {
        const char* step;
        bool cancelled;
    } rows[] = { { "Building ", true }, { "Importing nodes in SG", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        command::Scene::CreateNew();
        const ClickAtStep click("progressCancelButton", row.step);
        const QVariant imported = AppHarness::Qml(QStringLiteral("currentScene.importFiles(['%1'])").arg(Url(path)));
        EXPECT_TRUE(click.Clicked()) << "the Cancel did not show at that step";
        EXPECT_EQ(imported.toBool(), !row.cancelled);
        EXPECT_EQ(MeshCount(), row.cancelled ? 0U : 1U);
        EXPECT_TRUE(LastMessageSays(row.cancelled ? "was cancelled" : "can no longer be cancelled"))
            << command::gLogger.GetLastMessage().toStdString();
        AppHarness::WaitUntil([] { return !AppHarness::FindItem(QStringLiteral("progressPanel"))->isVisible(); });
    }
}

TEST_F(ReaderCancelWindowTest, TheImportPanelsCancelEndsASummaryWhoseReaderStopped)
{
    const std::string path = FileSaying("stop", "stopped.dae");
    AppHarness::Qml(QStringLiteral("importPanel.open(); importPanel.fileName = '%1'").arg(Url(path)));
    QObject* panel = AppHarness::Find(QStringLiteral("importPanel"));
    AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
    const ClickOnceWaiting click("importCancelButton");
    AppHarness::Qml(QStringLiteral("importPanel.readInformations()"));
    EXPECT_TRUE(click.Clicked()) << "the Cancel never took a click during the wait";
    EXPECT_GE(click.FramesWhileWaiting(), 1) << "the window drew nothing while it waited";
    EXPECT_FALSE(command::ModelReadWait::AnyRunning());
    EXPECT_TRUE(LastMessageSays("was cancelled")) << command::gLogger.GetLastMessage().toStdString();
    EXPECT_FALSE(panel->property("opened").toBool()) << "the Cancel closes the panel too";
}

TEST_F(ReaderCancelWindowTest, TheSummaryOfAFifoIsRefusedAtOnce)
{
    const std::vector<UnreadablePath> rows = MakeUnreadablePaths(m_Folder, ".obj");
    const FifoWatchdog watchdog({ rows.front().path }, std::chrono::seconds(20));
    AppHarness::Qml(QStringLiteral("importPanel.open(); importPanel.fileName = '%1'; importPanel.readInformations()")
                        .arg(Url(rows.front().path)));
    EXPECT_FALSE(watchdog.HadToUnblock()) << "the summary opened the FIFO and waited on it";
    EXPECT_TRUE(LastMessageSays(kSpecialReason)) << command::gLogger.GetLastMessage().toStdString();
}

} // namespace
} // namespace velk::test
