/*
 * Runs the window settings calls of the QML object "quenvar" against a real QSettings store and
 * checks both ends. A test sends a read, write or clear as a QML expression through Qml(), then
 * looks at the returned map or opens its own QSettings on the same organisation and application
 * names. Positions and sizes of the main window are stored as fractions of the primary screen, so
 * expected values are computed from the screen size taken in SetUp. The tests share one store on
 * disk, which is why SetUp and TearDown both clear it. The last two tests put something unusable
 * in the store's place and check what is reported on the bus.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CommandImpl.h"
#include "command/SettingsFileCheck.h"
#include "jsengine/GAnalytics.h"
#include "support/UnreadablePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace velk::test {

namespace window_settings_test {

// The application object's store, emptied before and removed after each test, seen from QML and from fresh
// settings objects as the next run would see it.
class WindowSettingsTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        Qml(QStringLiteral("quenvar.clearMWSettings()"));
        // The screen size differs between machines, so expected fractions are worked out from it:
        // x = 100 on a screen 1000 wide is stored as 0.1.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        m_Width = screen.width();
        m_Height = screen.height();
    }

    void TearDown() override
    {
        // The clear is itself a QML call, so it has to come before BridgeFixture::TearDown.
        Qml(QStringLiteral("quenvar.clearMWSettings()"));
        QFile::remove(StoreFile());
        // rmdir removes a folder only when it is empty, so a folder that holds other files stays.
        QDir().rmdir(QFileInfo(StoreFile()).absolutePath());
        BridgeFixture::TearDown();
    }

    // Asks QSettings for the path instead of building it, so the tests follow Qt's own rule for
    // where the store lies.
    static QString StoreFile()
    {
        return QSettings(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).fileName();
    }

    // The two numbers are put into the text of a QML call. Besides giving the fallback size, the
    // call can change state: it hands a stored folder back to the command layer.
    QVariantMap ReadMain(int minWidth, int minHeight)
    {
        return Qml(QStringLiteral("quenvar.readMWSettings(%1, %2)").arg(minWidth).arg(minHeight)).toMap();
    }

    int m_Width = 0;
    int m_Height = 0;
};

TEST_F(WindowSettingsTest, TheStoreLivesUnderTheTestConfigurationFolder)
{
    // On Unix, Qt places user settings under XDG_CONFIG_HOME. The other tests clear and delete the
    // store, so it must resolve inside that folder and not in the user's own configuration.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(
        QFileInfo(StoreFile()).absoluteFilePath().startsWith(QDir(QString::fromLocal8Bit(config)).absolutePath()))
        << StoreFile().toStdString();
}

TEST_F(WindowSettingsTest, AnEmptyStoreGivesTheDefaultsAndWritesNothing)
{
    struct Case {
        int minWidth;
        int minHeight;
    };
    // A usual size, a tiny one and one larger than the screen. On a screen 1920 wide the widths
    // come out near 800, 10 and 1920: the minimum is kept until the screen caps it.
    const Case cases[] = { { 800, 600 }, { 10, 20 }, { 100000, 100000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minWidth);
        const QVariantMap read = ReadMain(c.minWidth, c.minHeight);
        EXPECT_EQ(read.value(QStringLiteral("x")).toInt(), 0);
        EXPECT_EQ(read.value(QStringLiteral("y")).toInt(), 0);
        // The fraction of the screen is at most 1, and a product may be truncated by one pixel.
        EXPECT_NEAR(read.value(QStringLiteral("width")).toInt(), std::min(c.minWidth, m_Width), 1);
        EXPECT_NEAR(read.value(QStringLiteral("height")).toInt(), std::min(c.minHeight, m_Height), 1);
        EXPECT_EQ(read.value(QStringLiteral("visibility")).toInt(), 4);
        EXPECT_EQ(read.value(QStringLiteral("hideGettingStarted")), QVariant(false));
        EXPECT_EQ(read.value(QStringLiteral("collectUsageData")).toInt(), 1);
        EXPECT_EQ(read.value(QStringLiteral("nbLaunches")).toInt(), 1);
        // With nothing stored, the three folders come from the command layer's current values, not
        // from fixed defaults.
        EXPECT_EQ(read.value(QStringLiteral("lastOpenedSavedFolder")).toString(),
            command::CommandImpl::GetLastOpenedSavedFolder());
        EXPECT_EQ(
            read.value(QStringLiteral("lastImportedFolder")).toString(), command::CommandImpl::GetLastImportedFolder());
        EXPECT_EQ(
            read.value(QStringLiteral("lastExportedFolder")).toString(), command::CommandImpl::GetLastExportedFolder());
    }
    // Checked after three reads, so a read that saved its defaults would show up here.
    EXPECT_TRUE(QSettings(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).allKeys().isEmpty());
}

TEST_F(WindowSettingsTest, AWrittenLayoutIsReadBackByAFreshSettingsObject)
{
    // The setter is given the URL of a scene file and keeps its folder: ".../scenes/walk.qnvr"
    // becomes ".../scenes".
    const QString folder = QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/scenes")).toString();
    command::CommandImpl::SetLastOpenedSavedFolder(folder + QStringLiteral("/walk.qnvr"));
    ASSERT_EQ(command::CommandImpl::GetLastOpenedSavedFolder(), folder);
    // Drops earlier calls, so the ResumeScreenViews looked for at the end was recorded by the
    // write or the read below.
    jsengine::GAnalytics::GetInstance()->ClearCalls();

    Qml(QStringLiteral("quenvar.writeMWSettings({ x: 100, y: 50, width: 800, height: 600, visibility: 2, "
                       "hideGettingStarted: true, collectUsageData: 2, nbLaunches: 9 })"));

    const QSettings fresh(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar"));
    EXPECT_DOUBLE_EQ(fresh.value(QStringLiteral("px")).toDouble(), 100.0 / m_Width);
    EXPECT_DOUBLE_EQ(fresh.value(QStringLiteral("py")).toDouble(), 50.0 / m_Height);
    // qx and qy are the far corner, not the size: 100 + 800 = 900 and 50 + 600 = 650, each divided
    // by the screen's extent.
    EXPECT_DOUBLE_EQ(fresh.value(QStringLiteral("qx")).toDouble(), 900.0 / m_Width);
    EXPECT_DOUBLE_EQ(fresh.value(QStringLiteral("qy")).toDouble(), 650.0 / m_Height);
    EXPECT_EQ(fresh.value(QStringLiteral("visibility")).toInt(), 2);
    EXPECT_EQ(fresh.value(QStringLiteral("hideGettingStarted")).toBool(), true);
    EXPECT_EQ(fresh.value(QStringLiteral("collectUsageData")).toInt(), 2);
    // The write adds the launch: 9 is sent and 10 is stored. The read further down returns 10
    // unchanged.
    EXPECT_EQ(fresh.value(QStringLiteral("nbLaunches")).toInt(), 10);
    // The map sent above has no folder in it; the write takes it from the command layer.
    EXPECT_EQ(fresh.value(QStringLiteral("lastOpenedSavedFolder")).toString(), folder);

    // The next run: the command layer starts from another folder, the store brings the saved one back.
    command::CommandImpl::SetLastOpenedSavedFolder(
        QUrl::fromLocalFile(QDir::rootPath() + QStringLiteral("x.qnvr")).toString());
    // The minimum of 400 by 300 is below the stored 800 by 600, so the stored size is what comes
    // back.
    const QVariantMap read = ReadMain(400, 300);
    EXPECT_NEAR(read.value(QStringLiteral("x")).toInt(), 100, 1);
    EXPECT_NEAR(read.value(QStringLiteral("y")).toInt(), 50, 1);
    EXPECT_NEAR(read.value(QStringLiteral("width")).toInt(), 800, 1);
    EXPECT_NEAR(read.value(QStringLiteral("height")).toInt(), 600, 1);
    EXPECT_EQ(read.value(QStringLiteral("visibility")).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("hideGettingStarted")), QVariant(true));
    EXPECT_EQ(read.value(QStringLiteral("collectUsageData")).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("nbLaunches")).toInt(), 10);
    EXPECT_EQ(read.value(QStringLiteral("lastOpenedSavedFolder")).toString(), folder);
    // Reading has this side effect: the stored folder replaces the one set just before the read.
    EXPECT_EQ(command::CommandImpl::GetLastOpenedSavedFolder(), folder);
    EXPECT_TRUE(jsengine::GAnalytics::GetInstance()->GetCalls().contains(QStringLiteral("ResumeScreenViews")));
}

TEST_F(WindowSettingsTest, ToolWindowsKeepTheirOwnKeys)
{
    const char* const prefixes[] = { "PW", "BW", "SVW", "ALW" };
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(prefix);
        // The prefix is upper case in the method name and lower case in the keys: "PW" gives
        // readPWSettings and pw_x.
        const QString p = QString::fromLatin1(prefix).toLower();
        const QString read = QStringLiteral("quenvar.read%1Settings(300, 200)").arg(QLatin1String(prefix));
        QVariantMap map = Qml(read).toMap();
        EXPECT_EQ(map.size(), 3);
        // Unlike the main window, which defaults to 0, an unset tool window position reads -1. The
        // map has just three entries, so the size passed in does not come back.
        EXPECT_EQ(map.value(p + QStringLiteral("_x")), QVariant(-1.0));
        EXPECT_EQ(map.value(p + QStringLiteral("_y")), QVariant(-1.0));
        EXPECT_EQ(map.value(p + QStringLiteral("_expanded")), QVariant(false));

        // Both arguments go in with one arg call, and %2 is filled in at all three places. The
        // values are a fraction and a negative number, so rounding or clamping to the screen would
        // be noticed.
        Qml(QStringLiteral("quenvar.write%1Settings({ %2_x: 12.5, %2_y: -40, %2_expanded: true })")
                .arg(QLatin1String(prefix), p));
        const QSettings fresh(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar"));
        EXPECT_EQ(fresh.value(p + QStringLiteral("_x")).toDouble(), 12.5);
        EXPECT_EQ(fresh.value(p + QStringLiteral("_y")).toDouble(), -40.0);
        EXPECT_EQ(fresh.value(p + QStringLiteral("_expanded")).toBool(), true);
        map = Qml(read).toMap();
        EXPECT_EQ(map.value(p + QStringLiteral("_x")), QVariant(12.5));
        EXPECT_EQ(map.value(p + QStringLiteral("_expanded")), QVariant(true));

        // Keys missing from the map are written as 0 and false.
        Qml(QStringLiteral("quenvar.write%1Settings({})").arg(QLatin1String(prefix)));
        map = Qml(read).toMap();
        EXPECT_EQ(map.value(p + QStringLiteral("_x")), QVariant(0.0));
        EXPECT_EQ(map.value(p + QStringLiteral("_expanded")), QVariant(false));
    }
    // Each prefix kept its own values.
    EXPECT_EQ(QSettings(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).allKeys().size(), 12);
}

TEST_F(WindowSettingsTest, ClearingForgetsEveryWindow)
{
    Qml(QStringLiteral("quenvar.writeMWSettings({ x: 10, y: 10, width: 500, height: 400, visibility: 5, "
                       "collectUsageData: 0, nbLaunches: 3 })"));
    // A tool window's keys are stored beside the main window's, to show that the one clear call
    // removes both.
    Qml(QStringLiteral("quenvar.writeSVWSettings({ svw_x: 5, svw_y: 6, svw_expanded: true })"));
    Qml(QStringLiteral("quenvar.clearMWSettings()"));

    EXPECT_TRUE(QSettings(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).allKeys().isEmpty());
    const QVariantMap main = ReadMain(800, 600);
    EXPECT_EQ(main.value(QStringLiteral("visibility")).toInt(), 4);
    EXPECT_EQ(main.value(QStringLiteral("collectUsageData")).toInt(), 1);
    // Had the stored count survived, this would be 4, the 3 sent plus one.
    EXPECT_EQ(main.value(QStringLiteral("nbLaunches")).toInt(), 1);
    EXPECT_EQ(Qml(QStringLiteral("quenvar.readSVWSettings(0, 0).svw_x")).toDouble(), -1.0);
}

// The store's file cannot be replaced: the user is told, and the values stay in memory for this run.
TEST_F(WindowSettingsTest, AStoreThatCannotBeWrittenIsReportedAndKeptInMemory)
{
    const QString file = StoreFile();
    // mkpath cannot make a folder where a file of that name exists, so the file goes first. The
    // folder then blocks the save.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    m_Bus->Clear();

    Qml(QStringLiteral("quenvar.writePWSettings({ pw_x: 7, pw_y: 8, pw_expanded: true })"));

    // One report for the whole write, although it carries three values.
    EXPECT_EQ(m_Bus->CountReports("Cannot save the window settings"), 1);
    EXPECT_EQ(Qml(QStringLiteral("quenvar.readPWSettings(0, 0).pw_x")).toDouble(), 7.0);
    // TearDown's QFile::remove does not delete a folder, so it is taken away here to free the path
    // for the next test.
    EXPECT_TRUE(QDir(file).removeRecursively());
}

// Qt's file dialogs read a settings store as they are made, without a check: the widget dialog Qt's own, the QML
// dialog the window settings store. While either is no file to read, no dialog is made and the user is told why;
// once it is moved aside the dialog opens again.
TEST_F(WindowSettingsTest, NoFileDialogIsMadeWhileAStoreItReadsIsNoFile)
{
    // Two stores are tried in turn: the first file listed for Qt's own "QtProject" settings, and
    // this application's.
    const QString stores[]
        = { command::SettingsFileCheck::StoreFiles(QStringLiteral("QtProject"), QString()).front(), StoreFile() };
    const std::string folder = MakeTempDir("dialog-stores");
    const std::vector<UnreadablePath> rows = MakeUnreadablePaths(folder, ".conf");
    std::vector<std::string> fifos;
    for (const auto& row : rows)
        fifos.push_back(row.path);
    // Opening a FIFO for reading blocks until a writer comes, which would hang the test. The
    // watchdog bounds that wait and remembers whether it had to step in.
    const FifoWatchdog watchdog(fifos, std::chrono::seconds(20));
    EXPECT_TRUE(Qml(QStringLiteral("quenvar.canShowFileDialog()")).toBool());
    for (const QString& store : stores) {
        for (const auto& row : rows) {
            SCOPED_TRACE(store.toStdString() + ": " + row.kind);
            QFile::remove(store);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
            // The store becomes a link to the unreadable path, so the same rows serve both stores.
            // QFile::link does not overwrite, hence the remove before it.
            ASSERT_TRUE(QFile::link(QString::fromStdString(row.path), store));
            m_Bus->Clear();
            EXPECT_FALSE(Qml(QStringLiteral("quenvar.canShowFileDialog()")).toBool());
            // The report names the store's own path, not the link's target, along with the row's
            // reason. It must appear exactly once per refused call.
            EXPECT_EQ(m_Bus->CountReports(QStringLiteral("The file dialog cannot open (%1: %2).")
                                              .arg(store, QLatin1String(row.reason))
                                              .toStdString()),
                1);
            // This deletes the link and leaves its target for the next store. The answer then
            // turns true again in the same run, so a refusal is not remembered.
            QFile::remove(store);
            EXPECT_TRUE(Qml(QStringLiteral("quenvar.canShowFileDialog()")).toBool());
        }
    }
    // The refusals must come from looking at the path without opening it; an open that blocked
    // would have needed the watchdog.
    EXPECT_FALSE(watchdog.HadToUnblock()) << "a store was opened";
}

} // namespace window_settings_test

} // namespace velk::test
