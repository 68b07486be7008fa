#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace velk::command {

// Advice that ends with the link to the support page: a plain text with the logger's `SupportLink` appended
// (`QStringLiteral("Please retry. ") + gLogger.SupportLink`). The link is the only markup a report carries.
struct SupportAdvice {
    QString text;
};
SupportAdvice operator+(const QString& text, const SupportAdvice& advice);

// The one channel through which the core tells the user what happened: each report is
// a pair (what happened, what to do) with a level. It goes to the log file as a dated
// line and, unless the level is Log, to the interface as one coloured HTML message.
// Both texts are plain: they often quote outside input (a file's name or content, a reader's reason, a peer's
// words), so the message escapes them and no report can bring markup of its own to the screen.
class Logger : public QObject {
    Q_OBJECT

public:
    // Where a message is drawn: the message line's dark strip, or the light face of a panel (the import panel's
    // summary, the question before quitting). Each has the level colours readable on it.
    enum class Background { Dark, Light };

    // Report levels: the names written to the log file and the colours of the user's message.
    enum LogLevel : int {
        Success = 0,
        Log = 1, // the log file only; the user is not told
        Warning = 2,
        Error = 3,
        Critical = 4,
    };

    Logger();
    ~Logger() override;

    // Opens the log file afresh, keeping the previous run's file as "QuenvarOld.txt" beside it.
    void Initialize();
    // Writes the closing line and closes the file; later reports are still shown, not written.
    void Close();

    // Appends "(<ISO local date-time>) - <level name> -> <text>" and flushes.
    void WriteLogLine(const QString& text, int level);
    void Report(const QString& error, const QString& solution, int level);
    void Report(const QString& error, const SupportAdvice& solution, int level);
    // A passing notice of the user's input held back while a long operation runs ("The key Ctrl+S was ignored
    // because a file is being read or written.", "Ctrl+Q runs once ..."): shown and logged as a report is, but no
    // outcome of the work, so it is not counted by GetShownCount, and once the operation has ended the line goes
    // back to what it covered (TakeBackHeldBackNotices), as its "please wait" no longer holds.
    void ReportHeldBack(const QString& error, const QString& solution, int level);
    // At the end of a long operation: a held-back notice still on the user's line gives way to the message it
    // covered (none after a new scene).
    void TakeBackHeldBackNotices();

    // Plain text as the rich text that shows it unchanged: the one escape of outside text for the interface.
    static QString ToRichText(const QString& plain);
    // Text as a log file writes it: every character that would break its line or steer a terminal (C0 controls but
    // the tab, DEL, NEL, the Unicode line and paragraph separators) as an escape ("\n", "\r", "\x1b", "\u2028"), so
    // that outside text cannot add lines of its own.
    static QString EscapedForLog(const QString& text);

    // False for the commands so frequent that the script log leaves their results out.
    bool IsRecordedCommand(const QString& objectWord, const QString& commandName) const;

    // "(A).WorldTransform ---> ParentTransform.(B)": source node and attribute, then the
    // destination attribute with its node after it.
    QString FormatConnection(const QString& sourceNode, const QString& sourceAttribute, const QString& destinationNode,
        const QString& destinationAttribute) const;

    // Takes the last message off the user's line: it spoke of a scene that has gone. The count of shown messages
    // stays.
    void ClearShown();
    // HTML of the most recent message shown to the user, empty once cleared, in the colours of `background`.
    QString GetLastMessage(Background background = Background::Dark) const;
    // How many reports were shown to the user so far, held-back notices aside: an operation that ends well tells
    // it only when nothing it reported on the way (a warning) would be hidden by it.
    quint64 GetShownCount() const;
    bool IsOpen() const;

    static QString LevelName(int level);
    // Empty for levels outside 0 to 4, and for Log, which is never shown; each colour stands out from its
    // background by a contrast of at least 4.5 to 1 (WCAG AA).
    static QString LevelColor(int level, Background background = Background::Dark);
    // The colour of the support link's words on `background`.
    static QString SupportLinkColor(Background background);

    // The log file: the application's writable data folder (created when missing) and
    // "/Quenvar.log.txt"; a folder given to SetLogFolder replaces the data folder.
    QString GetLogFilePath() const;
    void SetLogFolder(const QString& folder);

    // Called once when Initialize finds no log file, that is on the first start for this
    // user; the application installs the usage-data event here (the logger sits below it).
    void SetFirstStartHandler(std::function<void()> handler);

    // Appended to a solution: the message's colour closes and a link to the support page follows.
    const SupportAdvice SupportLink;
    // The solution of reports that signal a broken internal invariant.
    const SupportAdvice InternalErrorSolution;

signals:
    void NewTextReported(QVariant text);
    // For the script window's two logs; the core does not emit it.
    void LogTextAppended(QVariant jsLogText, QVariant jsonLogText);

private:
    QString LogFolder() const;
    void WriteRawLine(const QString& line);
    enum class Kind { Outcome, HeldBack };
    // A report as the user reads it, drawn in the colours of the background it shows on.
    struct Shown {
        QString error;
        QString solution;
        bool supportLink = false;
        int level = Log;
        QString Html(Background background) const;
    };
    void Show(const QString& error, const QString& solution, bool supportLink, int level, Kind kind);

    const std::set<QString> m_ExcludedCommands;
    // Reports arrive from the GUI thread and from the render thread (playblast, GL set-up
    // and clean-up): one writer at a time keeps the lines whole.
    mutable std::mutex m_Mutex;
    // None once cleared.
    std::optional<Shown> m_Last;
    // What the held-back notices on the line covered (none: an empty line), while one is there.
    std::optional<std::optional<Shown>> m_Covered;
    quint64 m_ShownCount = 0;
    QFile m_LogFile;
    QString m_LogFolder;
    std::function<void()> m_FirstStartHandler;
};

// The process-wide logger, constructed before the program's entry point.
extern Logger gLogger;

} // namespace velk::command
