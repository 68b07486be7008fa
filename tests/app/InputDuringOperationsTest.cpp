// Keys and clicks the user gives the real window while a long operation lets events run are never dropped in
// silence: Ctrl+S during an import and a click on the question panel during an import each say what was ignored
// and why. Quit, whether by Ctrl+Q or by the window's close button, waits for every long operation (an import, a
// save, a playblast, a multi-frame solve) and only then asks whether to save a modified scene: the question never
// covers the operation's progress and Cancel, and nothing the operation brought in is lost.

#include "support/AppHarness.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CurveEdit.h"
#include "command/CurveEditImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scenegraph/SceneGraph.h"
#include "support/DesktopRecorder.h"
#include "support/DocumentSnapshot.h"
#include "support/GridObj.h"
#include "support/LogFileLines.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace velk::test {

namespace {

namespace T = scene::NodeTypes;

// Lets events run until `condition` holds or the ceiling, which only ends a wait for what never comes, passes;
// whether it held. It runs no event loop of its own: once the program has quit, Qt ends every loop at its start.
bool EventsUntil(const std::function<bool()>& condition, int ceilingMs = 120000)
{
    for (int waited = 0; !condition() && waited < ceilingMs; waited += 10) {
        AppHarness::Spin(10);
    }
    return condition();
}

class InputDuringOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        m_Window = AppHarness::MainWindow();
        m_Question = AppHarness::Find(QStringLiteral("saveChangesPanel"));
        ASSERT_NE(m_Question, nullptr);
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &m_Receiver,
            [this](const QVariant& text) { m_Messages << text.toString(); });
        QObject::connect(
            jsengine::JSEngine::GetInstance()->GetQmlEngine(), &QQmlEngine::quit, &m_Receiver, [this] { ++m_Quits; });
        // What the question did while the operation reported its progress, once the user had asked to quit.
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this](double, const QString&) { m_AskedDuring = m_AskedDuring || (m_Given && *m_Given && Asked()); });
        m_Folder = QString::fromStdString(MakeTempDir("input-during-operations"));
    }

    void TearDown() override
    {
        if (m_Question != nullptr && Asked()) {
            AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
        }
    }

    int Count(const QString& words) const
    {
        int count = 0;
        for (const QString& message : m_Messages) {
            count += message.contains(words) ? 1 : 0;
        }
        return count;
    }

    bool Asked() const { return m_Question->property("opened").toBool(); }

    // Sample 003 with its left hand's trail shown, the multi-frame solve on (on the processor's OpenCL device) and
    // a partial curve edit, ready for a stroke.
    void OpenTheSampleWithATrailOnItsLeftHand()
    {
        const QString sample = QUrl::fromLocalFile(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr")).toString();
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('%1')").arg(sample)).toBool());
        std::string hand;
        for (const std::string& joint : command::Scene::GetJoints()) {
            const std::string name = command::Node::GetName(joint);
            if (name.size() >= 8 && name.compare(name.size() - 8, 8, "LeftHand") == 0) {
                hand = joint;
            }
        }
        ASSERT_FALSE(hand.empty());
        command::Scene::SelectByUuids({ hand }, true, false);
        ASSERT_TRUE(command::Scene::CreateTrails());
        ::setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
        numik::NumIKOpenCL::Release();
        ASSERT_EQ(command::Scene::SetPFIKMode(1), 1);
        command::CurveEdit::SetPartialCurveEdit(true);
        command::Scene::CreateVersion();
    }

    // `give` runs once, as the operation's first report lets events run: the user's input arrives then.
    void DuringTheFirstReport(std::function<void()> give)
    {
        auto given = std::make_shared<bool>(false);
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this, given, give](double, const QString&) {
                if (!*given) {
                    QTimer::singleShot(0, m_Window, [given, give] {
                        if (!std::exchange(*given, true)) {
                            give();
                        }
                    });
                }
            });
        m_Given = given;
    }

    // A small OBJ grid, which the model reader reads.
    QString Grid() const
    {
        return QString::fromStdString(WriteGrid((m_Folder + QStringLiteral("/grid.obj")).toStdString(), 11));
    }

    static QString Import(const QString& path)
    {
        jsonengine::ExecutionStatus status;
        return jsonengine::ExecuteCommand(
            QStringLiteral("scene"), QStringLiteral("importFile"), { { QStringLiteral("URL"), path } }, status);
    }

    static bool Save(const QString& path)
    {
        return AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString()))
            .toBool();
    }

    // A new scene with a node, written to its own file: nothing left to save.
    QString SavedScene(const QString& name)
    {
        AppHarness::Qml(QStringLiteral("createNewScene()"));
        AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Saved')"));
        const QString path = m_Folder + QLatin1Char('/') + name;
        EXPECT_TRUE(Save(path));
        EXPECT_FALSE(command::Scene::IsModified());
        return path;
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static std::size_t NodeCount(int type)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(type).size();
    }

    void Press(Qt::Key key)
    {
        m_Window->requestActivate();
        AppHarness::Spin(20);
        QTest::keyClick(m_Window, key, Qt::ControlModifier);
    }

    // The user's close, as the window manager sends it for the title bar's button.
    void Close() { m_Window->close(); }

    QQuickWindow* m_Window = nullptr;
    QObject* m_Question = nullptr;
    QObject m_Receiver;
    QStringList m_Messages;
    QString m_Folder;
    std::shared_ptr<bool> m_Given;
    bool m_AskedDuring = false;
    int m_Quits = 0;
};

TEST_F(InputDuringOperationsTest, CtrlSDuringAnImportSaysItWasIgnored)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    bool saved = false;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &m_Receiver,
        [&saved] { saved = true; });
    DuringTheFirstReport([this] { Press(Qt::Key_S); });
    const qint64 mark = LogMark();
    ASSERT_EQ(Import(Grid()), QStringLiteral("true"));
    AppHarness::Spin(50);
    ASSERT_TRUE(*m_Given);
    EXPECT_EQ(Count(QStringLiteral("The key Ctrl+S was ignored because a file is being read or written.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(Asked());
    // The import's own word is the line's once it has ended, and the log's: the key's "please wait" has gone.
    const QString line = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
    EXPECT_TRUE(line.contains(QStringLiteral("Imported "))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("was ignored"))) << line.toStdString();
    EXPECT_EQ(LogLinesSince(mark).filter(QStringLiteral("Imported ")).size(), 1);
}

// A key pressed during a save is told while the save runs; once it has ended, the "please wait" no longer holds and
// the line says where the scene went, over what it showed before.
TEST_F(InputDuringOperationsTest, AKeyToldDuringASaveGivesTheLineToTheSaveOnceItHasEnded)
{
    command::gLogger.Report(
        QStringLiteral("Joint limits reached"), QStringLiteral("Drag less far"), command::Logger::Warning);
    QObject* line = AppHarness::Find(QStringLiteral("messageLine"));
    QString during;
    DuringTheFirstReport([this, line, &during] {
        Press(Qt::Key_S);
        during = line->property("text").toString();
    });
    ASSERT_TRUE(Save(m_Folder + QStringLiteral("/line.qnvr")));
    ASSERT_TRUE(*m_Given);
    EXPECT_TRUE(during.contains(QStringLiteral("The key Ctrl+S was ignored"))) << during.toStdString();
    EXPECT_TRUE(EventsUntil([line] { return !line->property("text").toString().contains(QStringLiteral("ignored")); }))
        << line->property("text").toString().toStdString();
    const QString after = line->property("text").toString();
    EXPECT_TRUE(
        after.contains(QStringLiteral("Saved ") + QDir::toNativeSeparators(m_Folder + QStringLiteral("/line.qnvr"))))
        << after.toStdString();
}

TEST_F(InputDuringOperationsTest, AClickOnTheQuestionPanelDuringAnImportSaysItWasIgnored)
{
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    AppHarness::Qml(QStringLiteral("showSavePanel('new')"));
    ASSERT_TRUE(EventsUntil([this] { return Asked(); }));
    QQuickItem* discard = AppHarness::FindItem(QStringLiteral("discardButton"));
    ASSERT_NE(discard, nullptr);
    const QPoint centre = discard->mapToScene(QPointF(discard->width() / 2, discard->height() / 2)).toPoint();
    DuringTheFirstReport([this, centre] { QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre); });
    ASSERT_EQ(Import(Grid()), QStringLiteral("true"));
    AppHarness::Spin(50);
    ASSERT_TRUE(*m_Given);
    EXPECT_EQ(Count(QStringLiteral("A click was ignored because a file is being read or written.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Asked()) << "the click reached no button";
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Closed during the import of a model into a saved scene: the import ends, and then the question asks whether to
// save the scene it changed; the file stays as it was until the user answers, and Cancel keeps the model.
TEST_F(InputDuringOperationsTest, TheCloseButtonDuringAnImportAsksOnceTheModelIsIn)
{
    const QString path = SavedScene(QStringLiteral("import.qnvr"));
    const QByteArray saved = Bytes(path);
    DuringTheFirstReport([this] { Close(); });
    ASSERT_EQ(Import(Grid()), QStringLiteral("true"));
    ASSERT_TRUE(*m_Given);
    EXPECT_FALSE(m_AskedDuring) << "the question came up in the middle of the import";
    EXPECT_EQ(Count(QStringLiteral("Quit runs once the operation under way has finished.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(EventsUntil([this] { return Asked(); })) << "the question once the import is over";
    EXPECT_EQ(m_Quits, 0);
    EXPECT_EQ(Bytes(path), saved);
    EXPECT_TRUE(m_Window->isVisible());

    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    AppHarness::Spin(50);
    EXPECT_EQ(NodeCount(T::Mesh), 1U) << "the imported model";
    EXPECT_TRUE(command::Scene::IsModified());
    EXPECT_EQ(m_Quits, 0);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Closed during an import into a modified scene, the window keeps the import's Cancel within reach: a click on it
// ends the import, and only then the question comes.
TEST_F(InputDuringOperationsTest, TheCloseButtonDuringAnImportLeavesItsCancelWorking)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    ASSERT_TRUE(command::Scene::IsModified());
    DuringTheFirstReport([this] { Close(); });
    bool clicked = false;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
        [this, &clicked](double, const QString& step) {
            if (clicked || !step.startsWith(QStringLiteral("Building ")) || !*m_Given) {
                return;
            }
            clicked = true;
            QTimer::singleShot(0, m_Window, [this] {
                QQuickItem* cancel = AppHarness::FindItem(QStringLiteral("progressCancelButton"));
                ASSERT_NE(cancel, nullptr);
                const QPointF centre = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
                QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            });
        });
    EXPECT_NE(Import(Grid()), QStringLiteral("true"));
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(m_AskedDuring) << "the question came up over the import's progress";
    EXPECT_EQ(NodeCount(T::Mesh), 0U) << "the Cancel ended the import";
    EXPECT_GE(Count(QStringLiteral("was cancelled")), 1) << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(EventsUntil([this] { return Asked(); })) << "the question once the import is over";
    EXPECT_EQ(m_Quits, 0);
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Closed while a playblast takes its pictures: the pictures and the video are made whole, and then the question
// asks for the modified scene.
TEST_F(InputDuringOperationsTest, TheCloseButtonDuringAPlayblastAsksOnceTheVideoIsMade)
{
    DesktopRecorder desktop;
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    ASSERT_EQ(command::Scene::SetPlaybackEndFrame(2.0), 2.0);
    DuringTheFirstReport([this] { Close(); });
    bool askedWhileUnderWay = false;
    AppHarness::Qml(QStringLiteral("actions.outputPlayblastAction.trigger()"));
    command::Scene::ForceRedraw();
    EXPECT_TRUE(EventsUntil([&] {
        askedWhileUnderWay
            = askedWhileUnderWay || (Asked() && command::CommandImpl::IsPlayblastUnderWayFromAnyThread());
        return !desktop.m_Opened.isEmpty() && Asked();
    })) << "the video, then the question";
    ASSERT_TRUE(*m_Given);
    EXPECT_FALSE(askedWhileUnderWay) << "the question came up in the middle of the playblast";
    EXPECT_EQ(m_Quits, 0);
    ASSERT_EQ(desktop.m_Opened.size(), 1);
    EXPECT_GT(QFile(desktop.m_Opened.front().toLocalFile()).size(), 0);
    QFile::remove(desktop.m_Opened.front().toLocalFile());
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    EXPECT_TRUE(command::Scene::IsModified());
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Closed while a curve edit's multi-frame solve runs on the GUI thread and lets events run: the solve ends and its
// keys stay, and then the question asks.
TEST_F(InputDuringOperationsTest, TheCloseButtonDuringAMultiFrameSolveAsksOnceItIsOver)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSampleWithATrailOnItsLeftHand());
    const auto pixel = [](std::size_t frame) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        scene::Polyline trail;
        graph->GetAttributeValue(graph->GetNodesOfType(T::Trail).front(), "Polyline", trail);
        return command::SceneImpl::NDCToScreen(trail.GetPoint(frame)->GetPosition());
    };
    const maths::Vec2 from = pixel(4);
    const maths::Vec2 to = pixel(12);

    DuringTheFirstReport([this] { Close(); });
    command::CurveEdit::StartCurveEdit(static_cast<int>(from.x), static_cast<int>(from.y));
    for (int i = 1; i < 10; ++i) {
        const double u = i / 10.0;
        command::CurveEdit::AddLineCurveEdit(static_cast<int>(from.x + (to.x - from.x) * u),
            static_cast<int>(from.y + (to.y - from.y) * u + 40.0 * u * (1.0 - u)));
    }
    const int edited = command::CurveEdit::EndCurveEdit(static_cast<int>(to.x), static_cast<int>(to.y));
    EXPECT_EQ(edited, 0) << m_Messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(m_Given && *m_Given) << "the solve reported no progress";
    EXPECT_FALSE(m_AskedDuring) << "the question came up in the middle of the solve";
    EXPECT_TRUE(EventsUntil([this] { return Asked(); })) << "the question once the solve is over";
    EXPECT_EQ(m_Quits, 0);
    EXPECT_TRUE(command::Scene::IsModified());

    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    command::Scene::SetPFIKMode(0);
    numik::NumIKOpenCL::Release();
    ::unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// The Cancel under the progress ring, clicked with the pointer while a curve edit's multi-frame solve lets events
// run: the click goes through where other presses are held back, the solve ends, the scene and the title are as
// they were before the stroke, the ring goes, and the same stroke drawn again is applied.
TEST_F(InputDuringOperationsTest, TheCancelUnderTheRingEndsAMultiFrameSolveAndGivesTheSceneBack)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheSampleWithATrailOnItsLeftHand());
    const auto document = [] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return NormalisedDocument(scenegraph::SceneGraph::GetInstance()->ToJsonDocument());
    };
    const QJsonObject before = document();
    const bool modified = command::Scene::IsModified();
    const auto pixel = [](std::size_t frame) {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        scene::Polyline trail;
        graph->GetAttributeValue(graph->GetNodesOfType(T::Trail).front(), "Polyline", trail);
        return command::SceneImpl::NDCToScreen(trail.GetPoint(frame)->GetPosition());
    };
    const maths::Vec2 from = pixel(4);
    const maths::Vec2 to = pixel(12);
    const auto stroke = [&from, &to] {
        command::CurveEdit::StartCurveEdit(static_cast<int>(from.x), static_cast<int>(from.y));
        for (int i = 1; i < 10; ++i) {
            const double u = i / 10.0;
            command::CurveEdit::AddLineCurveEdit(static_cast<int>(from.x + (to.x - from.x) * u),
                static_cast<int>(from.y + (to.y - from.y) * u + 40.0 * u * (1.0 - u)));
        }
        return command::CurveEdit::EndCurveEdit(static_cast<int>(to.x), static_cast<int>(to.y));
    };

    bool offered = false;
    DuringTheFirstReport([this, &offered] {
        QQuickItem* cancel = AppHarness::FindItem(QStringLiteral("progressCancelButton"));
        ASSERT_NE(cancel, nullptr);
        offered = cancel->isVisible();
        const QPointF centre = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
        QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    });
    EXPECT_EQ(stroke(), command::CurveEditImpl::kCancelled) << m_Messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(m_Given && *m_Given) << "the solve reported no progress";
    EXPECT_TRUE(offered) << "no Cancel under the ring";
    EXPECT_EQ(Count(QStringLiteral("The curve edit was cancelled.")), 1);
    ExpectSameDocument(before, document());
    EXPECT_EQ(command::Scene::IsModified(), modified);
    QObject* ring = AppHarness::Find(QStringLiteral("progressPanel"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(EventsUntil([ring] { return !ring->property("visible").toBool(); })) << "the ring stays up";

    EXPECT_EQ(stroke(), 0) << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(command::Scene::IsModified());

    command::Scene::SetPFIKMode(0);
    numik::NumIKOpenCL::Release();
    ::unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Last of the suite: the program quits. Quit during a save, by its keys or by the close button, waits for the
// file to be written, and then asks nothing of the scene it saved: the program quits.
TEST_F(InputDuringOperationsTest, QuitDuringASaveQuitsOnceTheFileIsWritten)
{
    const struct {
        const char* route;
        std::function<void()> quit;
    } rows[] = {
        { "Ctrl+Q", [this] { Press(Qt::Key_Q); } },
        { "the close button", [this] { Close(); } },
    };
    int quitsBefore = m_Quits;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.route);
        AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Saved')"));
        int quitsWhenSaved = -1;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &receiver,
            [this, &quitsWhenSaved] { quitsWhenSaved = m_Quits; });
        DuringTheFirstReport(row.quit);
        m_AskedDuring = false;
        const int told = Count(QStringLiteral("runs once the operation under way has finished."));
        const QString path = m_Folder + QStringLiteral("/quit.qnvr");
        ASSERT_TRUE(Save(path));
        ASSERT_TRUE(*m_Given);
        EXPECT_EQ(quitsWhenSaved, quitsBefore) << "nothing quits in the middle of the save";
        EXPECT_FALSE(m_AskedDuring) << "the question came up in the middle of the save";
        EXPECT_EQ(Count(QStringLiteral("runs once the operation under way has finished.")), told + 1)
            << m_Messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(EventsUntil([this, quitsBefore] { return m_Quits == quitsBefore + 1; }))
            << "the quit once the save is written";
        EXPECT_FALSE(Asked()) << "nothing left to ask";
        EXPECT_GT(QFile(path).size(), 0);
        quitsBefore = m_Quits;
    }
}

} // namespace

} // namespace velk::test
