// Keys and clicks the user gives the real window while a long operation lets events run are never dropped in
// silence: Ctrl+S during an import and a click on the question panel during an import each say what was ignored
// and why, and Ctrl+Q during a save waits for the save and quits once it is written.

#include "support/AppHarness.h"

#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace velk::test {

namespace {

using importexport::test::WaitUntil;

class InputDuringOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        m_Window = AppHarness::MainWindow();
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &m_Receiver,
            [this](const QVariant& text) { m_Messages << text.toString(); });
        QObject::connect(
            jsengine::JSEngine::GetInstance()->GetQmlEngine(), &QQmlEngine::quit, &m_Receiver, [this] { ++m_Quits; });
        m_Folder = QString::fromStdString(MakeTempDir("input-during-operations"));
    }

    int Count(const QString& words) const
    {
        int count = 0;
        for (const QString& message : m_Messages) {
            count += message.contains(words) ? 1 : 0;
        }
        return count;
    }

    // `give` runs once, as the operation's first report lets events run: the user's input arrives then.
    void DuringTheFirstReport(std::function<void()> give)
    {
        auto given = std::make_shared<bool>(false);
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this, given, give](double, const QString&) {
                if (!std::exchange(*given, true)) {
                    QTimer::singleShot(0, m_Window, give);
                }
            });
        m_Given = given;
    }

    // A small OBJ grid, which the model reader reads.
    QString Grid() const
    {
        const QString path = m_Folder + QStringLiteral("/grid.obj");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray text("o Grid\n");
            constexpr int kSide = 10;
            for (int y = 0; y <= kSide; ++y) {
                for (int x = 0; x <= kSide; ++x) {
                    text += "v " + QByteArray::number(x) + " " + QByteArray::number(y) + " 0\n";
                }
            }
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const int corner = y * (kSide + 1) + x + 1;
                    text += "f " + QByteArray::number(corner) + " " + QByteArray::number(corner + 1) + " "
                        + QByteArray::number(corner + kSide + 2) + "\n";
                }
            }
            file.write(text);
        }
        return path;
    }

    static QString Import(const QString& path)
    {
        jsonengine::ExecutionStatus status;
        return jsonengine::ExecuteCommand(
            QStringLiteral("scene"), QStringLiteral("importFile"), { { QStringLiteral("URL"), path } }, status);
    }

    void Press(Qt::Key key)
    {
        m_Window->requestActivate();
        AppHarness::Spin(20);
        QTest::keyClick(m_Window, key, Qt::ControlModifier);
    }

    QQuickWindow* m_Window = nullptr;
    QObject m_Receiver;
    QStringList m_Messages;
    QString m_Folder;
    std::shared_ptr<bool> m_Given;
    int m_Quits = 0;
};

TEST_F(InputDuringOperationsTest, CtrlSDuringAnImportSaysItWasIgnored)
{
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    bool saved = false;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &m_Receiver,
        [&saved] { saved = true; });
    DuringTheFirstReport([this] { Press(Qt::Key_S); });
    ASSERT_EQ(Import(Grid()), QStringLiteral("true"));
    AppHarness::Spin(50);
    ASSERT_TRUE(*m_Given);
    EXPECT_EQ(Count(QStringLiteral("The key Ctrl+S was ignored because a file is being read or written.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("saveChangesPanel.opened")).toBool());
}

TEST_F(InputDuringOperationsTest, AClickOnTheQuestionPanelDuringAnImportSaysItWasIgnored)
{
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    AppHarness::Qml(QStringLiteral("showSavePanel('new')"));
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_TRUE(WaitUntil([panel] { return panel->property("opened").toBool(); }));
    QQuickItem* discard = AppHarness::FindItem(QStringLiteral("discardButton"));
    ASSERT_NE(discard, nullptr);
    const QPoint centre = discard->mapToScene(QPointF(discard->width() / 2, discard->height() / 2)).toPoint();
    DuringTheFirstReport([this, centre] { QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre); });
    ASSERT_EQ(Import(Grid()), QStringLiteral("true"));
    AppHarness::Spin(50);
    ASSERT_TRUE(*m_Given);
    EXPECT_EQ(Count(QStringLiteral("A click was ignored because a file is being read or written.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(panel->property("opened").toBool()) << "the click reached no button";
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
}

// Last of the suite: the program quits.
TEST_F(InputDuringOperationsTest, CtrlQDuringASaveQuitsOnceTheFileIsWritten)
{
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Saved')"));
    int quitsWhenSaved = -1;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::sceneFileSaved, &m_Receiver,
        [this, &quitsWhenSaved] { quitsWhenSaved = m_Quits; });
    DuringTheFirstReport([this] { Press(Qt::Key_Q); });
    const QString path = m_Folder + QStringLiteral("/quit.qnvr");
    ASSERT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString())).toBool());
    ASSERT_TRUE(*m_Given);
    EXPECT_EQ(quitsWhenSaved, 0) << "nothing quits in the middle of the save";
    EXPECT_EQ(Count(QStringLiteral("Ctrl+Q runs once the operation under way has finished.")), 1)
        << m_Messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(WaitUntil([this] { return m_Quits == 1; })) << "Ctrl+Q quits once the save is written";
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("saveChangesPanel.opened")).toBool()) << "nothing left to ask";
}

} // namespace

} // namespace velk::test
