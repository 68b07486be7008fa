// A gesture belongs to the stream of commands that started it, on the real program: a stroke a script leaves open
// ends as the script returns, one a streaming peer leaves open ends as its connection closes. Meanwhile each save
// the user asks for - Ctrl+S, a peer's, the question panel's "Save & Quit" - is refused with its reason each time,
// and the panel stays; once the owner has gone, each is written.

#include "support/AppHarness.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/JSEngine.h"
#include "jsonengine/JsonEngine.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace velk::test {

namespace {

using importexport::test::OwnStreamingPort;
using importexport::test::TestPeer;
using importexport::test::WaitUntil;

QByteArray OwnerPacket(const char* object, const char* command, const QJsonObject& parameters)
{
    const QJsonObject packet { { "Type", "QuenvarCommand" }, { "object", object }, { "command", command },
        { "parameters", parameters } };
    return QJsonDocument(packet).toJson(QJsonDocument::Compact) + "\n";
}

class GestureOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Port.Port(), 0U) << "no free loopback port for the streaming server";
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        m_Window = AppHarness::MainWindow();
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &m_Receiver,
            [this](const QVariant& text) { m_Messages << text.toString(); });
        QObject::connect(
            jsengine::JSEngine::GetInstance()->GetQmlEngine(), &QQmlEngine::quit, &m_Receiver, [this] { ++m_Quits; });
        // A scene with a working file and a change to save.
        m_Path = QString::fromStdString(MakeTempDir("gesture-owners")) + QStringLiteral("/owned.qnvr");
        ASSERT_TRUE(Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(m_Path).toString())));
        Change();
    }

    static bool Qml(const QString& expression) { return AppHarness::Qml(expression).toBool(); }
    static bool Modified() { return Qml(QStringLiteral("currentScene.isModified()")); }
    static bool Open() { return command::CommandRunner::Query(&command::SceneImpl::IsGestureOpen); }

    void Change()
    {
        AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Change%1')").arg(++m_Changes));
        ASSERT_TRUE(Modified());
    }

    int Count(const QString& words) const
    {
        int count = 0;
        for (const QString& message : m_Messages) {
            count += message.contains(words) ? 1 : 0;
        }
        return count;
    }

    // The keys as the user types them into the main window.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        m_Window->requestActivate();
        AppHarness::Spin(20);
        QTest::keyClick(m_Window, key, modifiers);
        AppHarness::Spin(20);
    }

    // A real click on a control of the window's item tree.
    void Click(const char* objectName)
    {
        QQuickItem* item = AppHarness::FindItem(QString::fromLatin1(objectName));
        ASSERT_NE(item, nullptr) << objectName;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre);
        AppHarness::Spin(20);
    }

    // The file holds the last change made.
    bool Written() const
    {
        QFile file(m_Path);
        return file.open(QIODevice::ReadOnly)
            && qUncompress(file.readAll()).contains(QStringLiteral("Change%1").arg(m_Changes).toUtf8());
    }

    OwnStreamingPort m_Port;
    QQuickWindow* m_Window = nullptr;
    QObject m_Receiver;
    QStringList m_Messages;
    QString m_Path;
    int m_Changes = 0;
    int m_Quits = 0;
};

// The view's stroke ends when a dialog that a key opened in the middle of it takes the pointer: the button's
// release over the dialog never reaches the view, and the stroke would hold the next save back.
TEST_F(GestureOwnersTest, AStrokeWhoseButtonIsReleasedOverAFileDialogEndsWithTheDialog)
{
    AppHarness::Qml(QStringLiteral("setBrush(5)"));
    QQuickItem* view = AppHarness::FindItem(QStringLiteral("userInputListener"));
    ASSERT_NE(view, nullptr);
    const QPoint from = view->mapToScene(QPointF(view->width() / 3, view->height() / 2)).toPoint();
    QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(m_Window, from + QPoint(12 * step, 4 * step));
    }
    ASSERT_TRUE(Open()) << "the stroke under way";
    Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QObject* dialog = AppHarness::Qml(QStringLiteral("fileDialogsLoader.item.dialog")).value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([dialog] { return dialog->property("visible").toBool(); })) << "the save-as dialog";
    EXPECT_TRUE(WaitUntil([] { return !Open(); })) << "the stroke ends as the dialog takes the pointer";
    // The release lands over the dialog, where the view never sees it.
    QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 20));
    AppHarness::Qml(QStringLiteral("fileDialogsLoader.item.dialog.reject()"));
    AppHarness::Spin(20);

    Press(Qt::Key_S);
    EXPECT_FALSE(Modified()) << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Written());
}

TEST_F(GestureOwnersTest, AStrokeAScriptLeftOpenEndsAsTheScriptReturns)
{
    jsengine::JSEngine::GetInstance()->ExecuteJSScript(QStringLiteral(
        R"(quenvar.executeJsonCommand('{"object":"scene","command":"startSketch","parameters":{"x":"40","y":"40"}}');
           quenvar.executeJsonCommand('{"object":"scene","command":"addLine","parameters":{"x":"80","y":"60"}}');)"));
    EXPECT_FALSE(Open());
    EXPECT_EQ(Count(QStringLiteral("The sketch stroke that the script left open was dropped when the script "
                                   "returned.")),
        1);

    Press(Qt::Key_S);
    EXPECT_FALSE(Modified()) << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Written());
}

TEST_F(GestureOwnersTest, APeersStrokeHoldsEverySaveBackWithItsReasonUntilItsConnectionCloses)
{
    jsonengine::ExecutionStatus status;
    jsonengine::ExecuteCommand(QStringLiteral("scene"), QStringLiteral("setStreamingMode"),
        { { QStringLiteral("streamingMode"), QStringLiteral("1") } }, status);
    ASSERT_TRUE(WaitUntil([this] { return importexport::test::OwnServerPort() == m_Port.Port(); }));
    TestPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    peer.Send(OwnerPacket("scene", "startSketch", { { "x", "40" }, { "y", "40" } }));
    ASSERT_TRUE(WaitUntil(&GestureOwnersTest::Open)) << "the peer's stroke";
    Change();
    const QString reason = QStringLiteral("is open from the streaming peer");

    // Ctrl+S, twice: each is refused and says so.
    Press(Qt::Key_S);
    Press(Qt::Key_S);
    EXPECT_EQ(Count(reason), 2);
    EXPECT_TRUE(Modified());
    // The peer's own save.
    peer.Send(OwnerPacket("scene", "save", { { "URL", m_Path } }));
    EXPECT_TRUE(WaitUntil([&] { return Count(reason) == 3; })) << "the peer's save refused with its reason";
    // "Save & Quit" stays and says why.
    Press(Qt::Key_Q);
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_TRUE(WaitUntil([panel] { return panel->property("opened").toBool(); })) << "the question after Ctrl+Q";
    Click("saveButton");
    EXPECT_EQ(Count(reason), 4);
    EXPECT_TRUE(panel->property("opened").toBool()) << "the panel stays";
    EXPECT_TRUE(AppHarness::Find(QStringLiteral("saveFailure"))->property("text").toString().contains(reason));
    EXPECT_EQ(m_Quits, 0);
    EXPECT_TRUE(Modified());
    EXPECT_FALSE(Written());

    // The peer goes, and its stroke with it.
    peer.Socket().disconnectFromHost();
    ASSERT_TRUE(WaitUntil([] { return !Open(); })) << "the peer's stroke ends with its connection";
    EXPECT_EQ(Count(QStringLiteral("left open was dropped when its connection closed")), 1);
    Click("saveButton");
    EXPECT_TRUE(Written());
    EXPECT_FALSE(Modified());
    EXPECT_TRUE(WaitUntil([this] { return m_Quits == 1; })) << "Save & Quit quits once saved";
}

} // namespace

} // namespace velk::test
