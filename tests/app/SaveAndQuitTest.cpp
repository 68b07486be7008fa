// "Save & Quit" as the user meets it on the real window: a working file whose path became a folder cannot be
// written, and the question then offers to save under another name, after which the program quits; while it shuts
// down, the window says so rather than keep the last operation's finished ring. The process quits at the end, so
// this suite runs in a process of its own.

#include "support/AppHarness.h"
#include "support/TestEnvironment.h"

#include "jsengine/JSEngine.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace velk::test::save_and_quit {

namespace {

class SaveAndQuitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        QObject::connect(jsengine::JSEngine::GetInstance()->GetQmlEngine(), &QQmlEngine::quit, &m_Receiver, [this] {
            ++m_Quits;
            m_FramesAtQuit = m_Frames;
            m_ShownAtQuit
                = AppHarness::Qml(QStringLiteral("progressPanel.visible ? progressPanel.text : ''")).toString();
        });
        QObject::connect(m_Window, &QQuickWindow::frameSwapped, &m_Receiver, [this] { ++m_Frames; });
    }

    // A real click on a control of the window's item tree.
    void Click(const char* objectName)
    {
        QQuickItem* item = AppHarness::FindItem(QString::fromLatin1(objectName));
        ASSERT_NE(item, nullptr) << objectName;
        ASSERT_TRUE(item->isVisible()) << objectName;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, centre);
        AppHarness::Spin(20);
    }

    QQuickWindow* m_Window = nullptr;
    QObject m_Receiver;
    int m_Quits = 0;
    int m_Frames = 0;
    int m_FramesAtQuit = -1;
    QString m_ShownAtQuit;
};

TEST_F(SaveAndQuitTest, AWorkingFileThatBecameAFolderIsSavedUnderAnotherNameThenTheProgramQuits)
{
    const QString folder = QString::fromStdString(MakeTempDir("save-and-quit"));
    const QString working = folder + QStringLiteral("/kept.qnvr");
    const QString other = folder + QStringLiteral("/other.qnvr");
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(working).toString()))
                    .toBool());
    AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
    ASSERT_TRUE(QFile::remove(working));
    ASSERT_TRUE(QDir().mkpath(working));

    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_NE(panel, nullptr);
    m_Window->requestActivate();
    AppHarness::Spin(20);
    QTest::keyClick(m_Window, Qt::Key_Q, Qt::ControlModifier);
    AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
    EXPECT_FALSE(AppHarness::FindItem(QStringLiteral("saveAsButton"))->isVisible()) << "nothing refused yet";
    Click("saveButton");
    AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
    const QString failure = panel->property("failure").toString();
    EXPECT_TRUE(failure.contains(QStringLiteral("please choose a file name inside it"))) << failure.toStdString();
    EXPECT_EQ(m_Quits, 0);

    // The panel offers what its reason asks for.
    Click("saveAsButton");
    AppHarness::WaitUntil([] { return AppHarness::Qml(QStringLiteral("fileDialogShown")).toBool(); });
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("fileDialogsLoader.item.kind")).toString(), QStringLiteral("saveAs"));
    EXPECT_EQ(m_Quits, 0);
    const int framesBefore = m_Frames;
    QObject* dialogs = AppHarness::Qml(QStringLiteral("fileDialogsLoader.item")).value<QObject*>();
    ASSERT_NE(dialogs, nullptr);
    QMetaObject::invokeMethod(
        dialogs, "choose", Q_ARG(QVariant, QVariant(QVariantList { QUrl::fromLocalFile(other).toString() })));
    AppHarness::WaitUntil([this] { return m_Quits > 0; });
    EXPECT_EQ(m_Quits, 1);
    EXPECT_GT(QFile(other).size(), 0) << "the scene went to the name chosen";
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
    // What the window shows while the program shuts down, drawn before the quit.
    EXPECT_EQ(m_ShownAtQuit, QStringLiteral("Quitting..."));
    EXPECT_GT(m_FramesAtQuit, framesBefore) << "no frame said it was quitting";
}

} // namespace

} // namespace velk::test::save_and_quit
