#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QCommandLineParser;
class QQmlApplicationEngine;
class QQuickWindow;
class QSessionManager;

namespace velk::command {
class RendererFacade;
}

namespace velk::app {

// The renderer facade the application runs on; the one place that chooses it.
command::RendererFacade* ChooseRenderer();

// The services the application installs in the layers below it before the first scene exists: the renderer,
// where usage events go, and the import and export hooks. Called once, by Shell::Start.
void InstallServices();

// The running program on an application object that already exists: the widgets application of `main`, or a
// test's QGuiApplication. Start builds everything in its fixed order and handles the command line; Run enters
// the event loop and takes everything down again. One per process (the script engine and the streaming server
// are).
class Shell {
public:
    // Start's answer when the program goes on into the event loop.
    static constexpr int kContinue = -1;

    Shell();
    ~Shell();

    // `arguments` as the application's arguments() gives them, program name first. kContinue, or the exit
    // status of a mode that ends the program before the event loop (the list of options, which builds nothing, the
    // test mode, a bad option, a main window that did not load).
    // `argumentBytes`, when given, holds the same arguments as the bytes the user typed (main's argv): a file name
    // that is no text in the locale's encoding is read by those bytes, not by its lossy text.
    int Start(const QStringList& arguments, const std::vector<QByteArray>& argumentBytes = {});
    // The event loop, then ShutDown; the loop's status.
    int Run();
    // Rendering stops, the OpenCL context is released, the streaming server, the window with its view, the bus,
    // the command engine and the scene graph go, in that order. Once; later calls do nothing.
    void ShutDown();

    QQmlApplicationEngine* GetQmlEngine() const { return m_QmlEngine.get(); }
    // Whether the files and the script the command line names still wait for the main window's first frame.
    bool IsCommandLinePending() const { return m_CommandLinePending; }
    // The main window, or null before Start or when it did not load.
    QQuickWindow* GetMainWindow() const;
    // The user's Quit, as the main window's close button asks it (its askToQuit).
    void AskToQuit();
    // The session ends: when that would lose a modified scene or the work of an operation under way and the user
    // may be asked, the end is cancelled and the user answers the main window's question, as for the close
    // button. Qt's own answer would close every window in turn, the tool windows before a main window that refuses.
    void AnswerSessionEnd(QSessionManager& manager);

    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

private:
    // Options after the argument list was parsed; kContinue or an exit status.
    int HandleOptions(const QCommandLineParser& parser, const QStringList& arguments);
    int RunTests(bool interactive);
    // The files in the order the options are acted on (open, merge, import), then the script; each once.
    void RunPendingFiles();
    void RunPendingScript();
    // Outside the test mode the files are read once the window has drawn its first frame: the user then sees
    // their progress on the window instead of a black one, and a file's failure is the last report of the
    // start-up, after what the first frame's set-up reported.
    void RunPendingAfterFirstFrame();
    // The test mode's early return: rendering stops and the streaming server goes, but the rest stays for the
    // process's own exit.
    void StopForEarlyExit();

    std::unique_ptr<QQmlApplicationEngine> m_QmlEngine;
    // Option name and the file's absolute path, as the bytes the user typed.
    std::vector<std::pair<QString, QByteArray>> m_PendingFiles;
    std::vector<QByteArray> m_ArgumentBytes;
    QString m_PendingScript;
    // Set while the files and the script wait for the first frame or are being read.
    bool m_CommandLinePending = false;
    bool m_Started = false;
    bool m_ShutDown = false;
};

// The program: a widgets application from the process arguments, Start, then Run.
int Main(int argc, char** argv);

// When the arguments (program name first) parse without an error and ask for "--help": prints the list of options
// and returns true. Needs no application object; arguments meant for Qt itself are errors here.
bool PrintOptionsWhenAsked(const QStringList& arguments);

// The argument list as the parser should see it: a trailing "-NSDocumentRevisionsDebugMode" "YES" pair, which a
// debugger on another desktop adds, is dropped.
QStringList TrimArguments(QStringList arguments);

// The status of the test mode for that many failures: the count, capped at 255 so that a large count never wraps
// to success in the 8 bits a process status keeps.
int TestModeStatus(int failures);

} // namespace velk::app
