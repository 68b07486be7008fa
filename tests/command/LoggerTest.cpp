/*
 * Tests the logger's two outputs: lines in a log file and rich-text messages sent by signal to the
 * user. The fixture gives its logger a temporary folder and collects the messages, so a test can
 * compare both outputs of one report. Writing to the file needs Initialize first and stops at
 * Close, while messages are shown regardless of that. Further tests cover escaping of outside
 * text, held-back notices, log rotation, concurrent writers, and which commands are recorded.
 */
#include "command/logger/Logger.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace velk::command {
namespace {

// Gives an empty list when the file cannot be opened, the same as for an empty file. The codec is
// set by hand because the stream would otherwise decode with the system locale and could garble
// non-ASCII text.
QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QStringList lines;
    while (!stream.atEnd()) {
        lines << stream.readLine();
    }
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = QString::fromStdString(test::MakeTempDir("logger"));
        m_Logger.SetLogFolder(m_Folder);
        // With no receiver object in the connection, the lambda runs directly in the emitting
        // thread, so messages can be checked right after a report without an event loop.
        QObject::connect(
            &m_Logger, &Logger::NewTextReported, [this](const QVariant& text) { m_Messages << text.toString(); });
    }

    QString LogPath() const { return QDir(m_Folder).filePath("Quenvar.log.txt"); }
    QString OldLogPath() const { return QDir(m_Folder).filePath("QuenvarOld.txt"); }

    QString m_Folder;
    Logger m_Logger;
    QStringList m_Messages;
};

TEST_F(LoggerTest, LogFileLivesInTheGivenFolder)
{
    EXPECT_EQ(m_Logger.GetLogFilePath(), LogPath());
}

TEST_F(LoggerTest, DefaultLogFolderIsTheWritableDataFolder)
{
    // A fresh logger is needed, since the fixture's own one has already been given a folder.
    Logger logger;
    const QString path = logger.GetLogFilePath();
    EXPECT_TRUE(path.endsWith("/Quenvar.log.txt")) << path.toStdString();
    // Tests run with a private data folder, never the user's own.
    EXPECT_TRUE(path.startsWith(QString::fromStdString(test::TestHome()))) << path.toStdString();
    // The folder has to exist already at this point, although Initialize was never called on this
    // logger.
    EXPECT_TRUE(QFileInfo(path).dir().exists());
}

TEST_F(LoggerTest, ReportWritesADatedLineAndShowsAColouredMessage)
{
    // Levels outside 0 to 4, such as 7 and -1, are not dropped: they are logged as "Unknown" and
    // shown with an empty colour. Level 1 is written to the file but shows nothing.
    struct Case {
        int level;
        const char* name;
        const char* colour; // nullptr: nothing is shown
    };
    const Case cases[] = {
        { 0, "Success", "#e3f9d1" },
        { 1, "Log", nullptr },
        { 2, "Warning", "orange" },
        { 3, "Error", "#ff8a80" },
        { 4, "Critical", "#ff8a80" },
        { 7, "Unknown", "" },
        { -1, "Unknown", "" },
    };
    m_Logger.Initialize();
    for (const Case& c : cases) {
        m_Messages.clear();
        m_Logger.Report("Something happened", "Do this", c.level);
        // Read while the log is still open, so a line must have reached the file by the time
        // Report returns.
        const QStringList lines = ReadLines(LogPath());
        ASSERT_FALSE(lines.isEmpty());
        // The file joins message and solution with a space, whereas the shown message puts "<br>->
        // " between them.
        const QRegularExpression pattern(QStringLiteral(R"(^\(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\) - )") + c.name
            + QStringLiteral(" -> Something happened Do this$"));
        EXPECT_TRUE(pattern.match(lines.last()).hasMatch()) << c.level << ": " << lines.last().toStdString();
        if (c.colour == nullptr) {
            EXPECT_TRUE(m_Messages.isEmpty()) << c.level;
        } else {
            ASSERT_EQ(m_Messages.size(), 1) << c.level;
            EXPECT_EQ(m_Messages.first(),
                QStringLiteral("<font color='%1'>Something happened<br>-> Do this</font>").arg(c.colour));
        }
    }
}

TEST_F(LoggerTest, LogLevelKeepsTheMessageTheUserSees)
{
    m_Logger.Report("First", "One", Logger::Warning);
    m_Logger.Report("Second", "Two", Logger::Error);
    // The Log report comes last on purpose: if it replaced the kept message, "Second" would be
    // gone.
    m_Logger.Report("Quiet", "Three", Logger::Log);
    EXPECT_EQ(m_Logger.GetLastMessage(), "<font color='#ff8a80'>Second<br>-> Two</font>");
    EXPECT_EQ(m_Messages.size(), 2);
}

// A notice of input held back by a long operation ("... Please wait ...") is shown and logged, but once the
// operation has ended the line goes back to what the user read before it; a report that came after it stays.
TEST_F(LoggerTest, HeldBackNoticesGiveTheLineBackOnceTheOperationEnds)
{
    const QString imported = "<font color='#e3f9d1'>Imported<br>-> It is framed</font>";
    m_Logger.Initialize();
    m_Logger.Report("Imported", "It is framed", Logger::Success);
    const quint64 shown = m_Logger.GetShownCount();
    // Two notices in a row must both be taken back; restoring just the previous message would
    // bring back the first notice instead of "Imported".
    m_Logger.ReportHeldBack("The key Ctrl+S was ignored", "Please wait", Logger::Warning);
    m_Logger.ReportHeldBack("A click was ignored", "Please wait", Logger::Warning);
    EXPECT_EQ(m_Logger.GetShownCount(), shown) << "a notice is no outcome of the work";
    EXPECT_TRUE(m_Logger.GetLastMessage().contains("A click was ignored"));
    m_Messages.clear();
    m_Logger.TakeBackHeldBackNotices();
    EXPECT_EQ(m_Logger.GetLastMessage(), imported);
    // Taking back emits the restored text once, so a listener following the signal shows the right
    // line again.
    EXPECT_EQ(m_Messages, QStringList { imported });
    // The notice stays in the file, as taking back affects just what is shown.
    EXPECT_TRUE(ReadLines(LogPath()).last().endsWith(" -> A click was ignored Please wait"));

    m_Logger.ReportHeldBack("The key Ctrl+S was ignored", "Please wait", Logger::Warning);
    // This report replaces the notice as the last message, so there is nothing to take back and no
    // signal is expected below.
    m_Logger.Report("File cannot be saved.", "Please choose another folder.", Logger::Warning);
    m_Messages.clear();
    m_Logger.TakeBackHeldBackNotices();
    EXPECT_TRUE(m_Messages.isEmpty());
    EXPECT_TRUE(m_Logger.GetLastMessage().contains("File cannot be saved.")) << "a report after the notice stays";

    // Clearing makes the empty line the one to return to; without it the "File cannot be saved."
    // report would come back.
    m_Logger.ClearShown();
    m_Logger.ReportHeldBack("A click was ignored", "Please wait", Logger::Warning);
    m_Logger.TakeBackHeldBackNotices();
    EXPECT_EQ(m_Logger.GetLastMessage(), QString()) << "a new scene's empty line";
}

TEST_F(LoggerTest, InternalErrorSolutionClosesTheColourAndLinksSupport)
{
    // The link starts with a closing font tag, so the message colour ends before the link and the
    // link carries its own.
    const QString link = "</font><a href='https://support.velkstudio.com'><b><font color='#F16521'>Please contact "
                         "support.</font></b></a>";
    m_Logger.Initialize();
    m_Logger.Report("More than 1 NumIK Manager in the scene", m_Logger.InternalErrorSolution, Logger::Error);
    ASSERT_EQ(m_Messages.size(), 1);
    EXPECT_EQ(m_Messages.first(),
        "<font color='#ff8a80'>More than 1 NumIK Manager in the scene<br>-> Sorry, this is a bug. " + link + "</font>");
    // The file gets the plain words of the solution, without the link's tags.
    EXPECT_TRUE(ReadLines(LogPath()).last().endsWith(
        " -> More than 1 NumIK Manager in the scene Sorry, this is a bug. Please contact support."));

    // Only the support link keeps its markup. The text in front of it is escaped, so "<later>"
    // becomes "&lt;later&gt;" even though both arrive in one string.
    m_Logger.Report("Cannot save update.", QStringLiteral("Retry <later>. ") + m_Logger.SupportLink, Logger::Error);
    EXPECT_EQ(
        m_Messages.last(), "<font color='#ff8a80'>Cannot save update.<br>-> Retry &lt;later&gt;. " + link + "</font>");
}

// Reports quote files, readers and peers: whatever markup they hold reaches the message as the text the user
// reads, never as an image to load, a font, a link or a table.
TEST_F(LoggerTest, MarkupInAReportIsShownAsItsText)
{
    // Double quotes are escaped and single quotes are left alone. Text that already looks escaped
    // is escaped once more: "a &amp; b" becomes "a &amp;amp; b", so the user reads the very
    // characters of the source.
    const struct {
        const char* outside;
        const char* shown;
    } rows[] = {
        { "<img src=\"file:///dev/zero\">", "&lt;img src=&quot;file:///dev/zero&quot;&gt;" },
        { "<font size=7 color=red>LOUD</font>", "&lt;font size=7 color=red&gt;LOUD&lt;/font&gt;" },
        { "<a href='https://example.com'>here</a>", "&lt;a href='https://example.com'&gt;here&lt;/a&gt;" },
        { "<table><tr><td>x</td></tr></table>",
            "&lt;table&gt;&lt;tr&gt;&lt;td&gt;x&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;" },
        { "a &amp; b", "a &amp;amp; b" },
    };
    for (const auto& row : rows) {
        m_Messages.clear();
        const QString outside = QString::fromUtf8(row.outside);
        // The outside text goes into both the message and the solution, since each part must be
        // escaped.
        m_Logger.Report("Cannot import " + outside, "Reader said: " + outside, Logger::Warning);
        ASSERT_EQ(m_Messages.size(), 1) << row.outside;
        const QString shown = QString::fromUtf8(row.shown);
        EXPECT_EQ(m_Messages.first(),
            "<font color='orange'>Cannot import " + shown + "<br>-> Reader said: " + shown + "</font>")
            << row.outside;
    }
}

// A file name, a reader's reason or a peer's command may hold line breaks: each report stays one line of the log,
// with the breaks and terminal controls written as escapes, so that no outside text can add a dated line of its
// own; the message the user reads keeps the text as it was.
TEST_F(LoggerTest, LineBreaksInOutsideTextCannotForgeLogLines)
{
    const struct {
        QString outside;
        const char* written;
    } rows[] = {
        { QStringLiteral("\n"), "\\n" },
        { QStringLiteral("\r"), "\\r" },
        { QStringLiteral("\r\n"), "\\r\\n" },
        { QString(QChar(0)), "\\x00" },
        { QStringLiteral("\x1b[2J"), "\\x1b[2J" },
        { QStringLiteral("\x7f"), "\\x7f" },
        { QString(QChar(0x85)), "\\x85" },
        { QString(QChar(0x2028)), "\\u2028" },
        { QString(QChar(0x2029)), "\\u2029" },
        { QStringLiteral("\t"), "\t" },
    };
    // Shaped like a dated line of the logger itself, so after an unescaped break it would pass for
    // a real entry.
    const QString forged = QStringLiteral("(2026-12-17T00:00:00) - Success -> FORGED LOG LINE.dae");
    m_Logger.Initialize();
    for (const auto& row : rows) {
        m_Logger.Report("Cannot import x" + row.outside + forged, "Reader said: " + row.outside + "end", Logger::Error);
        EXPECT_TRUE(m_Messages.last().contains(Logger::ToRichText("x" + row.outside + forged))) << row.written;
    }
    m_Logger.Close();
    // Read as raw bytes rather than through ReadLines, whose text mode could swallow a stray
    // carriage return and hide it from the checks below.
    QFile file(LogPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // With ten rows this makes 13 pieces; the last is the empty one after the final line feed. An
    // unescaped line feed would raise the count.
    ASSERT_EQ(lines.size(), static_cast<int>(std::size(rows)) + 3); // opening, one per report, closing, the last '\n'
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The offset of one skips the opening line, so row 0 is compared with the second line of
        // the file.
        const QString line = QString::fromUtf8(lines[static_cast<int>(i) + 1]);
        const QString written = QString::fromUtf8(rows[i].written);
        EXPECT_TRUE(
            line.endsWith(") - Error -> Cannot import x" + written + forged + " Reader said: " + written + "end"))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QChar('\r')) || line.contains(QChar(0x2028)) || line.contains(QChar(0)))
            << rows[i].written;
    }
}

TEST_F(LoggerTest, RunKeepsThePreviousLogAndSignalsTheFirstStartOnce)
{
    int firstStarts = 0;
    // The handler must be set before Initialize, which is what reports the first start.
    m_Logger.SetFirstStartHandler([&firstStarts] { ++firstStarts; });

    m_Logger.Initialize();
    m_Logger.WriteLogLine("first run", Logger::Log);
    m_Logger.Close();
    EXPECT_EQ(firstStarts, 1);
    const QStringList firstRun = ReadLines(LogPath());
    // The opening line, the dated entry and the closing line; the first and last are written
    // without date or level.
    ASSERT_EQ(firstRun.size(), 3);
    EXPECT_EQ(firstRun.first(), "Quenvar logger initialized");
    EXPECT_TRUE(firstRun[1].endsWith(") - Log -> first run"));
    EXPECT_EQ(firstRun.last(), "Closing logger.");

    // A second Initialize finds the earlier log, keeps its three lines under the old name and
    // starts a new file. As a log was already there, the first-start handler is not called again
    // and the count stays at 1.
    m_Logger.Initialize();
    EXPECT_EQ(firstStarts, 1);
    EXPECT_EQ(ReadLines(OldLogPath()), firstRun);
    EXPECT_EQ(ReadLines(LogPath()), QStringList { "Quenvar logger initialized" });
}

TEST_F(LoggerTest, ReportsOutsideAnOpenLogAreShownButNotWritten)
{
    m_Logger.Report("Early", "None", Logger::Warning);
    // Reporting alone must not create the file; that is left to Initialize.
    EXPECT_FALSE(QFile::exists(LogPath()));
    m_Logger.Initialize();
    m_Logger.Close();
    m_Logger.Report("Late", "None", Logger::Warning);
    EXPECT_EQ(m_Messages.size(), 2);
    // Neither "Early" nor "Late" is in the file: reports made while the log is closed are not
    // stored up for the next opening, nor added after the closing line.
    EXPECT_EQ(ReadLines(LogPath()), (QStringList { "Quenvar logger initialized", "Closing logger." }));
}

TEST_F(LoggerTest, UnwritableLogFolderLosesLinesSilently)
{
    // An ordinary file takes the place of the folder, so no log can be created beneath it. This
    // fails whatever rights the user running the test has.
    const QString blocker = QDir(m_Folder).filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_Logger.SetLogFolder(blocker);
    m_Logger.Initialize();
    // A failed opening is seen through IsOpen alone; reports made afterwards still reach the user.
    EXPECT_FALSE(m_Logger.IsOpen());
    m_Logger.Report("Still shown", "None", Logger::Error);
    EXPECT_EQ(m_Messages.size(), 1);
}

TEST_F(LoggerTest, LinesFromSeveralThreadsStayWhole)
{
    m_Logger.Initialize();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i) {
                m_Logger.WriteLogLine(QStringLiteral("thread %1 line %2").arg(t).arg(i), Logger::Log);
            }
        });
    }
    // All threads are joined before the file is read, so no line can still be on its way.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QStringList lines = ReadLines(LogPath());
    // One opening line plus 4 × 200 entries gives 801. A lost or split line changes this count,
    // while two entries run together also fail the pattern.
    ASSERT_EQ(lines.size(), 1 + kThreads * kLines);
    // The 19 characters are the date and time. Lines from different threads may come in any order,
    // so just the shape of each is checked.
    const QRegularExpression pattern(R"(^\(.{19}\) - Log -> thread \d line \d+$)");
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(pattern.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
}

TEST_F(LoggerTest, LogFileKeepsNonAsciiTextAsUtf8)
{
    m_Logger.Initialize();
    m_Logger.WriteLogLine(QStringLiteral("Épaule gauche → 肩"), Logger::Warning);
    // Accents, an arrow and a Japanese character cover text that a single-byte locale encoding
    // could not hold together.
    EXPECT_TRUE(ReadLines(LogPath()).last().endsWith(QStringLiteral("Épaule gauche → 肩")));
}

TEST(LoggerCommands, FrequentCommandsAreNotRecorded)
{
    const Logger logger;
    struct Case {
        const char* object;
        const char* command;
        bool recorded;
    };
    // Matching is exact and case-sensitive: "orbit" is skipped but "Orbit" is recorded, and
    // "getInfos" is skipped but "getInfo" is not. Object and command are compared as separate
    // parts, so "camera.orbit" given wholly as the command does not match the skipped pair.
    const Case cases[] = {
        { "camera", "orbit", false },
        { "camera", "Orbit", true },
        { "scene", "undo", true },
        { "scene", "getDefaultSceneSettings", false },
        { "node", "getInfos", false },
        { "node", "getInfo", true },
        { "scene.createVersion", "", true },
        { "", "camera.orbit", true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logger.IsRecordedCommand(c.object, c.command), c.recorded) << c.object << "." << c.command;
    }
}

TEST(LoggerCommands, ConnectionTextNamesTheDestinationAttributeFirst)
{
    const Logger logger;
    // The second pair is written in reverse, attribute before node, so that the two attributes
    // stand on either side of the arrow and the nodes on the outside.
    EXPECT_EQ(logger.FormatConnection("A", "WorldTransform", "B", "ParentTransform"),
        "(A).WorldTransform ---> ParentTransform.(B)");
}

} // namespace
} // namespace velk::command
