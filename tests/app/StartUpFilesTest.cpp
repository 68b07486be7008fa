// The files named on the program's command line as the user meets them on the window: read once the window has
// drawn, with their progress on show, and a failure's reason left in the status line. Each case needs a start of
// its own: the suite's listed run skips them, and each runs again in a process of its own, its case named in
// QUENVAR_TEST_START_FILES.

#include "support/AppHarness.h"

#include "command/SettingsFileCheck.h"
#include "jsengine/bus/GlobalSignals.h"
#include "support/UnreadablePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace velk::test {

namespace {

struct ProgressSeen {
    double percent;
    QString text;
    bool panelShown;
    bool windowDrawn;
};

// A take of a root and a chain of `joints` - 1 joints, each turning a degree a frame.
QByteArray MakeTake(int joints, int frames)
{
    QByteArray text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                      "Xrotation Yrotation\n";
    for (int joint = 1; joint < joints; ++joint) {
        text += "JOINT Bone" + QByteArray::number(joint)
            + "\n{\nOFFSET 0 10 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    }
    text += "End Site\n{\nOFFSET 0 10 0\n}\n";
    for (int joint = 0; joint < joints; ++joint) {
        text += "}\n";
    }
    text += "MOTION\nFrames: " + QByteArray::number(frames) + "\nFrame Time: 0.0083333\n";
    for (int frame = 0; frame < frames; ++frame) {
        text += "0 " + QByteArray::number(frame % 7) + " 0 0 0 0";
        for (int joint = 1; joint < joints; ++joint) {
            text += " " + QByteArray::number(frame % 90) + " 0 0";
        }
        text += "\n";
    }
    return text;
}

class StartUpFilesTest : public ::testing::Test {
protected:
    // Skips unless this process runs that case.
    bool IsThisCase(const char* name) const
    {
        return qEnvironmentVariable("QUENVAR_TEST_START_FILES") == QLatin1String(name);
    }

    // Starts the program with `arguments`, recording every progress report as the window had it then.
    bool StartWith(const QStringList& arguments)
    {
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &m_Receiver,
            [this](double percent, const QString& text) {
                const QObject* panel = AppHarness::Find(QStringLiteral("progressPanel"));
                const QQuickWindow* window = AppHarness::MainWindow();
                m_Seen.push_back({ percent, text, panel != nullptr && panel->property("visible").toBool(),
                    window != nullptr && window->isSceneGraphInitialized() });
            });
        QString error;
        const bool started = AppHarness::Start(&error, arguments);
        EXPECT_TRUE(started) << error.toStdString();
        return started;
    }

    QString Title() const { return AppHarness::MainWindow()->title(); }
    QString ProgramName() const { return AppHarness::Qml(QStringLiteral("quenvar.getFullProgramName()")).toString(); }
    QString StatusLine() const { return AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString(); }

    QTemporaryDir m_Folder;
    QObject m_Receiver;
    std::vector<ProgressSeen> m_Seen;
};

// A motion take given with --import used to be read before the window was drawn: a black window, then a still
// one, until the take was in.
TEST_F(StartUpFilesTest, AnImportShowsItsProgressOnTheDrawnWindow)
{
    if (!IsThisCase("import")) {
        GTEST_SKIP() << "runs in a process of its own";
    }
    ASSERT_TRUE(m_Folder.isValid());
    const QString take = m_Folder.filePath(QStringLiteral("take.bvh"));
    QFile file(take);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeTake(6, 240));
    file.close();
    ASSERT_TRUE(StartWith({ QStringLiteral("--import"), take }));

    ASSERT_GE(m_Seen.size(), 7U);
    EXPECT_EQ(m_Seen.front().text, QStringLiteral("Parsing BVH"));
    int keyed = 0;
    for (const ProgressSeen& seen : m_Seen) {
        EXPECT_TRUE(seen.panelShown) << seen.text.toStdString();
        EXPECT_TRUE(seen.windowDrawn) << seen.text.toStdString();
        keyed += seen.text.startsWith(QStringLiteral("Keying ")) ? 1 : 0;
    }
    // The chain's end site is a joint too.
    EXPECT_EQ(keyed, 7);
    EXPECT_FALSE(AppHarness::Find(QStringLiteral("progressPanel"))->property("visible").toBool());
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getJoints().length")).toInt(), 7);
    // An import makes no working file.
    EXPECT_EQ(Title(), ProgramName() + QStringLiteral(" - Untitled*"));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    EXPECT_FALSE(AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("import-at-start")).isEmpty());
}

// A scene given with --open shows the open's steps on the drawn window, and the title names the file. (A sample
// scene of the program's data folder is no working file, so it keeps "Untitled*": Ctrl+S must not overwrite it.)
TEST_F(StartUpFilesTest, AnOpenShowsItsStepsAndTheTitleNamesTheFile)
{
    if (!IsThisCase("open")) {
        GTEST_SKIP() << "runs in a process of its own";
    }
    ASSERT_TRUE(m_Folder.isValid());
    const QString scene = m_Folder.filePath(QStringLiteral("Dance.qnvr"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr"), scene));
    ASSERT_TRUE(StartWith({ QStringLiteral("--open"), scene }));

    QStringList texts;
    for (const ProgressSeen& seen : m_Seen) {
        texts.append(seen.text);
        EXPECT_TRUE(seen.panelShown) << seen.text.toStdString();
        EXPECT_TRUE(seen.windowDrawn) << seen.text.toStdString();
    }
    EXPECT_EQ(texts,
        QStringList({ "Creating new scene", "Importing nodes in SG", "Initializing default settings",
            "Inserting nodes in renderer", "Looking for mirror mapping", "Done" }));
    EXPECT_FALSE(AppHarness::Find(QStringLiteral("progressPanel"))->property("visible").toBool());
    EXPECT_EQ(Title(), ProgramName() + QStringLiteral(" - ") + scene);
}

// The reason a file could not be opened is the last thing the start-up tells: what the view's set-up reports
// at the first frame (an OpenCL device missing, here forced by the environment) comes before it.
TEST_F(StartUpFilesTest, AFileThatCannotBeOpenedLeavesItsReasonInTheStatusLine)
{
    if (!IsThisCase("missing")) {
        GTEST_SKIP() << "runs in a process of its own";
    }
    ASSERT_TRUE(m_Folder.isValid());
    ASSERT_TRUE(StartWith({ QStringLiteral("--open"), m_Folder.filePath(QStringLiteral("missing.qnvr")) }));
    ASSERT_TRUE(AppHarness::WaitForFrames(3));

    const QString line = StatusLine();
    EXPECT_TRUE(line.contains(QStringLiteral("missing.qnvr"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("The current scene was kept"))) << line.toStdString();
    // The kept scene is the one the program starts on, which holds nothing to save: Quit and New need not ask, and
    // the title has no star.
    EXPECT_EQ(Title(), ProgramName() + QStringLiteral(" - Untitled"));
    EXPECT_FALSE(AppHarness::Find(QStringLiteral("progressPanel"))->property("visible").toBool());
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
}

// The window settings store as a FIFO held the start for ever in QSettings's open; a folder or a device is no
// store either. The program starts and draws without reading it, its status line says why, and the window's
// settings are not written to it.
TEST_F(StartUpFilesTest, ASettingsStoreThatIsNoFileIsLeftUnreadWithItsReason)
{
    const QString kind = qEnvironmentVariable("QUENVAR_TEST_START_FILES");
    if (!kind.startsWith(QLatin1String("settings-"))) {
        GTEST_SKIP() << "runs in a process of its own";
    }
    const QString store
        = command::SettingsFileCheck::StoreFiles(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).front();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
    const QByteArray path = QFile::encodeName(store);
    const struct {
        const char* kind;
        int (*make)(const char* path);
        const char* reason;
        mode_t type;
    } rows[] = {
        { "settings-fifo", [](const char* at) { return ::mkfifo(at, 0600); }, kSpecialReason, S_IFIFO },
        { "settings-folder", [](const char* at) { return ::mkdir(at, 0700); }, kFolderReason, S_IFDIR },
        { "settings-device", [](const char* at) { return MakeDevice(at); }, kSpecialReason, S_IFCHR },
    };
    for (const auto& row : rows) {
        if (kind != QLatin1String(row.kind)) {
            continue;
        }
        ASSERT_EQ(row.make(path.constData()), 0) << store.toStdString();
        const FifoWatchdog watchdog({ path.toStdString() }, std::chrono::seconds(120));
        ASSERT_TRUE(StartWith({}));
        ASSERT_TRUE(AppHarness::WaitForFrames(3));
        const QString line = StatusLine();
        EXPECT_TRUE(line.contains(
            QStringLiteral("The window settings were not read (%1: %2).").arg(store, QLatin1String(row.reason))))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("Move that settings file aside"))) << line.toStdString();
        AppHarness::Qml(QStringLiteral("quenvar.writeMWSettings({ x: 10, y: 10, width: 800, height: 600 })"));
        AppHarness::Qml(QStringLiteral("quenvar.writePWSettings({ pw_x: 5, pw_y: 5, pw_expanded: true })"));
        struct stat after { };
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, row.type);
        EXPECT_FALSE(watchdog.HadToUnblock()) << "the store was opened";
        EXPECT_FALSE(
            AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("unread-settings")).isEmpty());
    }
}

} // namespace

} // namespace velk::test
