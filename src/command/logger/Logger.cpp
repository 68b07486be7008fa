/*
 * Takes reports from the core, each an error and a solution with a level, and sends them to a log
 * file and to the interface. The Report overloads and ReportHeldBack all go through Show, which
 * writes the log line first, then, for levels other than Log, stores the message in m_Last and
 * emits it as HTML. A held-back notice saves the message it replaces in m_Covered, and
 * TakeBackHeldBackNotices puts it back. Lines reach the file only between Initialize and Close.
 * One non-recursive mutex guards the shared state; signals are emitted and the first-start handler
 * is called after it is released.
 */
#include "command/logger/Logger.h"

#include "common/PrintMessage.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <utility>

namespace velk::command {

namespace {

const char* const kSupportPage = "https://support.velkstudio.com";
const char* const kLogFileName = "Quenvar.log.txt";
const char* const kOldLogFileName = "QuenvarOld.txt";

const char* const kSupportText = "Please contact support.";

// The colours of each level, and of the support link, on each background. The dark ones are the message line's
// own, each a hue of its own away from the line's plain grey text; the light ones are their darker kin for a
// panel's face.
struct LevelColours {
    int level;
    const char* onDark;
    const char* onLight;
};
constexpr LevelColours kLevelColours[] = {
    { Logger::Success, "#e3f9d1", "#2e7d32" },
    { Logger::Warning, "orange", "#a35200" },
    { Logger::Error, "#ff8a80", "#b3261e" },
    { Logger::Critical, "#ff8a80", "#b3261e" },
};
// Level -1 matches no LogLevel; this row is read through Pick alone, not by the level search.
constexpr LevelColours kSupportLinkColours { -1, "#F16521", "#b3400a" };

const char* Pick(const LevelColours& colours, Logger::Background background)
{
    return background == Logger::Background::Dark ? colours.onDark : colours.onLight;
}

QString SupportLinkMarkup(Logger::Background background)
{
    // The leading closing tag ends the level colour that Html opened, so the link can carry its
    // own.
    return QStringLiteral("</font><a href='%1'><b><font color='%2'>%3</font></b></a>")
        .arg(QLatin1String(kSupportPage), QLatin1String(Pick(kSupportLinkColours, background)),
            QLatin1String(kSupportText));
}

} // namespace

SupportAdvice operator+(const QString& text, const SupportAdvice& advice)
{
    // The link travels in the type, not in the text: a SupportAdvice selects the Report overload
    // that sets supportLink.
    return SupportAdvice { text + advice.text };
}

Logger gLogger;

// Excluded names are spelled as IsRecordedCommand builds its key: object word, dot, command name.
Logger::Logger()
    : SupportLink()
    , InternalErrorSolution { QStringLiteral("Sorry, this is a bug. ") }
    , m_ExcludedCommands { "camera.orbit", "camera.zoom", "camera.pan", "scene.translateSelectedNodes",
        "scene.clearStroke", "scene.clearSceneLines", "scene.endSelectByRect", "scene.createVersion",
        "scene.getDefaultToolSettings", "node.getAttributeInfos", "node.getName", "node.getType", "node.getInfos",
        "scene.getDefaultTime", "scene.getDefaultSceneSettings" }
{
}

Logger::~Logger() = default;

QString Logger::LevelName(int level)
{
    switch (level) {
    case Success:
        return QStringLiteral("Success");
    case Log:
        return QStringLiteral("Log");
    case Warning:
        return QStringLiteral("Warning");
    case Error:
        return QStringLiteral("Error");
    case Critical:
        return QStringLiteral("Critical");
    default:
        return QStringLiteral("Unknown");
    }
}

QString Logger::LevelColor(int level, Background background)
{
    for (const LevelColours& colours : kLevelColours) {
        if (colours.level == level) {
            return QLatin1String(Pick(colours, background));
        }
    }
    return QString();
}

QString Logger::SupportLinkColor(Background background)
{
    return QLatin1String(Pick(kSupportLinkColours, background));
}

QString Logger::Shown::Html(Background background) const
{
    // A report that needs nothing done ("Saved ...", "There is nothing to undo.") shows no arrow pointing at nothing.
    const bool advice = !solution.isEmpty() || supportLink;
    // A Warning with the error "a<b", no solution and no link gives, on Dark, <font
    // color='orange'>a&lt;b</font>.
    return QStringLiteral("<font color='") + LevelColor(level, background) + QStringLiteral("'>") + ToRichText(error)
        + (advice ? QStringLiteral("<br>-> ") + ToRichText(solution) : QString())
        + (supportLink ? SupportLinkMarkup(background) : QString()) + QStringLiteral("</font>");
}

QString Logger::LogFolder() const
{
    // Takes the mutex itself, so neither this method nor GetLogFilePath, which calls it, may be
    // called with the mutex held.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_LogFolder.isEmpty()) {
        return m_LogFolder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void Logger::SetLogFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LogFolder = folder;
}

QString Logger::GetLogFilePath() const
{
    const QString folder = LogFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    QDir().mkpath(folder);
    return QDir(folder).filePath(QLatin1String(kLogFileName));
}

void Logger::SetFirstStartHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FirstStartHandler = std::move(handler);
}

void Logger::Initialize()
{
    // The missing file is what marks a first start, so this test must come before the open below,
    // which creates the file.
    const QString path = GetLogFilePath();
    if (!path.isEmpty() && !QFile::exists(path)) {
        common::PrintMessage(2, "First install");
        std::function<void()> firstStart;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Copied under the lock but called outside it, so a handler that reports through the
            // logger does not deadlock.
            firstStart = m_FirstStartHandler;
        }
        if (firstStart) {
            firstStart();
        }
    }

    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A repeated Initialize finds the file still open, and QFile must be closed before its
        // name is set.
        if (m_LogFile.isOpen()) {
            m_LogFile.close();
        }
        if (!path.isEmpty()) {
            const QDir folder = QFileInfo(path).dir();
            if (folder.exists()) {
                const QString oldPath = folder.filePath(QLatin1String(kOldLogFileName));
                // QFile::copy does not overwrite, so the older file has to go first. The copy must
                // also precede the open below, which truncates the log.
                QFile::remove(oldPath);
                QFile::copy(path, oldPath);
            }
        }
        m_LogFile.setFileName(path);
        if (!path.isEmpty() && m_LogFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            WriteRawLine(QStringLiteral("Quenvar logger initialized"));
        }
    }
    common::PrintMessage(2, "Initialize the logger, file in %s", path.toLocal8Bit().constData());
}

void Logger::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The closing line needs the file still open. A second Close finds it closed and writes
        // nothing to it.
        if (m_LogFile.isOpen()) {
            WriteRawLine(QStringLiteral("Closing logger."));
            m_LogFile.close();
        }
    }
    common::PrintMessage(2, "Logger is terminated");
}

bool Logger::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LogFile.isOpen();
}

// Called with the mutex held. A closed file loses the line silently: reports made
// before Initialize or after Close are shown but not written.
void Logger::WriteRawLine(const QString& line)
{
    if (!m_LogFile.isOpen()) {
        return;
    }
    // The stream's flush hands the line to QFile and the file's flush hands it to the system, so
    // lines already written survive a crash of the program. The codec is set because a Qt 5 text
    // stream otherwise writes in the locale's encoding.
    QTextStream stream(&m_LogFile);
    stream.setCodec("UTF-8");
    stream << line << '\n';
    stream.flush();
    m_LogFile.flush();
}

void Logger::WriteLogLine(const QString& text, int level)
{
    // The local time is taken under the lock too: the C library's time-zone state is shared.
    std::lock_guard<std::mutex> lock(m_Mutex);
    WriteRawLine(QStringLiteral("(") + QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral(") - ")
        + LevelName(level) + QStringLiteral(" -> ") + EscapedForLog(text));
}

QString Logger::EscapedForLog(const QString& text)
{
    const auto escaped = [](QChar c) {
        const ushort code = c.unicode();
        return (code < 0x20 && code != '\t') || code == 0x7f || code == 0x85 || code == 0x2028 || code == 0x2029;
    };
    // Text with nothing to escape, the usual case, is returned without building a new string.
    if (std::none_of(text.begin(), text.end(), escaped)) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!escaped(c)) {
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (c.unicode() < 0x100) {
            // Two hex digits, padded with zeros: code 7 becomes \x07 and DEL becomes \x7f. Codes
            // from 0x100 up take the four-digit form below.
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString Logger::ToRichText(const QString& plain)
{
    return plain.toHtmlEscaped();
}

void Logger::Report(const QString& error, const QString& solution, int level)
{
    Show(error, solution, false, level, Kind::Outcome);
}

void Logger::Report(const QString& error, const SupportAdvice& solution, int level)
{
    Show(error, solution.text, true, level, Kind::Outcome);
}

void Logger::ReportHeldBack(const QString& error, const QString& solution, int level)
{
    Show(error, solution, false, level, Kind::HeldBack);
}

void Logger::Show(const QString& error, const QString& solution, bool supportLink, int level, Kind kind)
{
    // The log gets the support words in place of the link: "Not saved." with "Retry. " and the
    // link is logged as "Not saved. Retry. Please contact support."
    WriteLogLine(
        error + QLatin1Char(' ') + solution + (supportLink ? QLatin1String(kSupportText) : QLatin1String()), level);
    // A Log report leaves the user's line, the count and any covered message as they were.
    if (level == Log) {
        return;
    }
    const Shown shown { error, solution, supportLink, level };
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (kind == Kind::HeldBack) {
            // Only the first notice in a row saves the line. With message M showing, notices A and
            // B leave M in m_Covered; saving again at B would bring back A. If the line was empty,
            // m_Covered still gets a value, one that holds an empty message, which records that a
            // notice is showing.
            if (!m_Covered) {
                m_Covered = m_Last;
            }
        } else {
            // An outcome replaces the notice for good, so a later TakeBackHeldBackNotices has
            // nothing to restore.
            m_Covered.reset();
            ++m_ShownCount;
        }
        m_Last = shown;
    }
    // Emitted without the lock, since a directly connected slot may call GetLastMessage, which
    // takes it. The local copy keeps this text independent of a report from another thread.
    emit NewTextReported(QVariant(shown.Html(Background::Dark)));
}

void Logger::TakeBackHeldBackNotices()
{
    QString covered;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // No notice is on the line, so the current message stays and no signal goes out.
        if (!m_Covered) {
            return;
        }
        // The exchange empties m_Covered and the dereference unwraps the outer optional alone, so
        // m_Last may become empty. The interface then gets an empty string, and the count does not
        // change.
        m_Last = *std::exchange(m_Covered, std::nullopt);
        covered = m_Last ? m_Last->Html(Background::Dark) : QString();
    }
    emit NewTextReported(QVariant(covered));
}

void Logger::ClearShown()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Last.reset();
        // Without this, taking back a notice later would return a message of the scene that has
        // gone.
        m_Covered.reset();
    }
    emit NewTextReported(QVariant(QString()));
}

QString Logger::GetLastMessage(Background background) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The HTML is built at each call from the stored plain texts, so one message can be drawn for
    // either background.
    return m_Last ? m_Last->Html(background) : QString();
}

quint64 Logger::GetShownCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ShownCount;
}

bool Logger::IsRecordedCommand(const QString& objectWord, const QString& commandName) const
{
    // "camera" and "zoom" give "camera.zoom", which is in the set, so the answer is false. The
    // comparison is case-sensitive.
    return m_ExcludedCommands.count(objectWord + QLatin1Char('.') + commandName) == 0;
}

QString Logger::FormatConnection(const QString& sourceNode, const QString& sourceAttribute,
    const QString& destinationNode, const QString& destinationAttribute) const
{
    return QStringLiteral("(") + sourceNode + QStringLiteral(").") + sourceAttribute + QStringLiteral(" ---> ")
        + destinationAttribute + QStringLiteral(".(") + destinationNode + QStringLiteral(")");
}

} // namespace velk::command
