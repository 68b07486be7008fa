#include "app/Shell.h"

#include "app/DoubleClickAsClick.h"
#include "app/DroppedPresses.h"
#include "app/FileDialogPopups.h"
#include "app/ReaderCancelControls.h"
#include "app/SaveDialogSuffix.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/DroppedInput.h"
#include "command/ModelReadWait.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "common/PlatformLibraries.h"
#include "fenlo/GLViewport.h"
#include "fenlo/InputEventTime.h"
#include "fenlo/PopupWindow.h"
#include "fenlo/WindowMask.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/streaming/StreamingServer.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperCamera.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsonengine/JsonEngine.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "platform/glformat/SurfaceFormat.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/OVRARenderer.h"
#include "scenegraph/SceneGraph.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSessionManager>
#include <QSurfaceFormat>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

// The interface's resources live in a static library, whose own registration the linker would drop.
static void InitInterfaceResources()
{
    Q_INIT_RESOURCE(qml);
}

namespace velk::app {

namespace {

const QString kReportFileName = QStringLiteral("FunctionalTestsReport.xml");
const char* const kEqualsLine = "================================================================================";

struct OptionRow {
    const char* name;
    const char* description;
    const char* valueName;
};

// In the order the parser lists them and the start-up acts on them.
const OptionRow kOptions[] = {
    { "open", "Opens a file.", "filename" },
    { "merge", "Merges a file.", "filename" },
    { "import", "Import a file.", "filename" },
    { "runTests", "Run functional tests then exits.", nullptr },
    { "runTestsInteractive", "Run functional tests then shows report.", nullptr },
    { "runScript", "Run a script file.", "filename" },
    { "help", "Lists these options, then exits.", nullptr },
};

void AddOptions(QCommandLineParser& parser)
{
    for (const OptionRow& row : kOptions) {
        QCommandLineOption option(QString::fromLatin1(row.name), QString::fromLatin1(row.description));
        if (row.valueName != nullptr) {
            option.setValueName(QString::fromLatin1(row.valueName));
        }
        parser.addOption(option);
    }
}

// The list of options, written from the table: the parser's own help text needs the application object.
QString OptionsText()
{
    QStringList names;
    int width = 0;
    for (const OptionRow& row : kOptions) {
        names.append(QStringLiteral("--") + QLatin1String(row.name)
            + (row.valueName != nullptr ? QStringLiteral(" <%1>").arg(QLatin1String(row.valueName)) : QString()));
        width = std::max(width, static_cast<int>(names.back().size()));
    }
    QString text = QStringLiteral("Usage: quenvar [options]\n\nOptions:\n");
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        text += QStringLiteral("  ") + names[static_cast<int>(i)].leftJustified(width + 2)
            + QLatin1String(kOptions[i].description) + QLatin1Char('\n');
    }
    return text;
}

void PrintLine(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintLine(const QString& text)
{
    PrintLine(text.toUtf8().constData());
}

QSurfaceFormat RequestedSurfaceFormat()
{
    QSurfaceFormat format;
    format.setSamples(4);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(20, 0);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}

void RegisterQmlTypes()
{
    qmlRegisterType<fenlo::GLViewport>("Quenvar", 1, 0, "GLViewport");
    qmlRegisterType<jsengine::JSWrapperCamera>("Quenvar", 1, 0, "JSWrapperCamera");
    qmlRegisterType<jsengine::JSWrapperScene>("Quenvar", 1, 0, "JSWrapperScene");
    qmlRegisterType<fenlo::popupWindow>("Quenvar.Components", 1, 0, "PopupWindow");
    qmlRegisterType<fenlo::WindowMask>("Quenvar", 1, 0, "WindowMask");
}

jsengine::JSWrapperScene* CurrentScene()
{
    jsengine::JSWrapperFenlo* application = jsengine::JSEngine::GetInstance()->GetApplicationObject();
    return qobject_cast<jsengine::JSWrapperScene*>(jsengine::ObjectOf(application->getCurrentScene()));
}

// The report, replacing any earlier one; false when it cannot be written.
bool WriteReport(const QString& xml)
{
    QFile file(kReportFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    file.write(xml.toUtf8());
    file.write("\n");
    return file.error() == QFile::NoError;
}

// The bytes the user typed for an option's value: those of the last argument that reads as the value after its
// option, or as "--option=value"; the value's own encoding when none was given (a test's list of texts).
QByteArray TypedBytes(
    const QString& option, const QString& value, const QStringList& arguments, const std::vector<QByteArray>& bytes)
{
    const QString joined = QStringLiteral("--") + option + QLatin1Char('=');
    const int count = std::min(arguments.size(), static_cast<int>(bytes.size()));
    for (int i = count - 1; i > 0; --i) {
        const bool afterOption
            = arguments[i - 1] == QStringLiteral("--") + option || arguments[i - 1] == QStringLiteral("-") + option;
        if (afterOption && arguments[i] == value) {
            return bytes[static_cast<std::size_t>(i)];
        }
        if (arguments[i] == joined + value) {
            return bytes[static_cast<std::size_t>(i)].mid(joined.toLatin1().size());
        }
    }
    return QFile::encodeName(value);
}

// A relative path is the user's, from the folder the program was started in, not from the program's own folder.
QByteArray AbsolutePath(const QByteArray& path)
{
    if (path.isEmpty() || path.startsWith('/')) {
        return path;
    }
    return QFile::encodeName(QDir::currentPath()) + '/' + path;
}

// A file name whose bytes are no text in the locale's encoding cannot travel through the interface's routes,
// which carry text: it goes to the scene's own commands as the bytes the user typed.
void RunFileByItsBytes(const QString& option, const std::string& path)
{
    const QString kind = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).suffix().toLower();
    if (option == QLatin1String("open")) {
        command::Scene::OpenFile(path);
    } else if (option == QLatin1String("merge")) {
        command::Scene::MergeFile(path);
    } else if (kind == QLatin1String("bvh") || kind == QLatin1String("htr")) {
        command::Scene::ImportAnimation(path);
    } else {
        command::Scene::ImportFile(path);
    }
    jsengine::JSEngine::GetInstance()->PublishContextProperties();
}

// Motion capture takes the road a dropped motion file takes, the animation import; characters the FBX import.
void ImportFile(jsengine::JSWrapperScene& scene, const QString& path)
{
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind == QLatin1String("bvh") || kind == QLatin1String("htr")) {
        scene.importAnimation(QVariant(QVariantList { QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) }));
        return;
    }
    scene.importFiles(QVariant(QVariantList { QUrl::fromLocalFile(path) }));
}

} // namespace

command::RendererFacade* ChooseRenderer()
{
    // Made on first use rather than at static initialisation: it reads the renderer's process-wide values.
    static renderer::OVRARenderer gRenderer;
    return &gRenderer;
}

void InstallServices()
{
    command::CommandImpl::SetRenderer(ChooseRenderer());
    // The command layer sends events from the render thread too; the client and its network belong to the GUI
    // thread. The application object only gives the calls that thread: qApp would cast it to QApplication, which
    // it is not where a test or a tool made a QGuiApplication.
    command::CommandImpl::SetUsageEventSink(
        [](const QString& category, const QString& action, bool forceActive, bool forceCollection) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [category, action, forceActive, forceCollection] {
                    jsengine::GAnalytics::GetInstance()->SendEvent(category, action, forceActive, forceCollection);
                },
                Qt::AutoConnection);
        });
    // A playblast ends on the render thread; the desktop's handler belongs to the GUI thread.
    command::CommandImpl::SetOpenFileHook([](const QString& path) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
            Qt::AutoConnection);
    });
    importexport::InstallFbxLoaders();
    command::ModelReadWait::SetCancelControlTest(&IsOnReaderCancelControl);
    command::DroppedInput::SetReading(&ReadDroppedPress);
}

QStringList TrimArguments(QStringList arguments)
{
    const int count = arguments.size();
    if (count > 2 && arguments[count - 2] == QLatin1String("-NSDocumentRevisionsDebugMode")
        && arguments[count - 1] == QLatin1String("YES")) {
        arguments.removeLast();
        arguments.removeLast();
    }
    return arguments;
}

int TestModeStatus(int failures)
{
    return std::clamp(failures, 0, 255);
}

Shell::Shell() = default;

Shell::~Shell()
{
    // After an early exit (the test mode, bad options) too: the window goes before the application object does,
    // so its view cleans up and the log closes, and the script host and the engines with it.
    if (m_Started) {
        ShutDown();
    }
}

QQuickWindow* Shell::GetMainWindow() const
{
    if (!m_QmlEngine || m_QmlEngine->rootObjects().isEmpty()) {
        return nullptr;
    }
    return qobject_cast<QQuickWindow*>(m_QmlEngine->rootObjects().front());
}

void Shell::AskToQuit()
{
    if (QQuickWindow* window = GetMainWindow()) {
        QMetaObject::invokeMethod(window, "askToQuit");
    }
}

void Shell::AnswerSessionEnd(QSessionManager& manager)
{
    if (!command::Scene::IsModified() && !command::DroppedInput::LongOperationUnderWay()) {
        return;
    }
    // Without the user's answer the session ends as it would: nothing can be asked.
    if (!manager.allowsInteraction()) {
        return;
    }
    manager.release();
    manager.cancel();
    AskToQuit();
}

int Shell::Start(const QStringList& arguments, const std::vector<QByteArray>& argumentBytes)
{
    m_ArgumentBytes = argumentBytes;
    // The list of options needs nothing of the program, the window least of all.
    if (PrintOptionsWhenAsked(arguments)) {
        return 0;
    }
    m_Started = true;
    InitInterfaceResources();
    QCoreApplication::setOrganizationName(QStringLiteral("Velk Studio"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenvar"));
    QSurfaceFormat::setDefaultFormat(platform::ChooseSurfaceFormat(RequestedSurfaceFormat()));

    m_QmlEngine = std::make_unique<QQmlApplicationEngine>();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setFallbackSessionManagementEnabled(false);
        QObject::connect(application, &QGuiApplication::commitDataRequest, m_QmlEngine.get(),
            [this](QSessionManager& manager) { AnswerSessionEnd(manager); });
    }
    QCoreApplication::instance()->installEventFilter(new SaveDialogSuffix(QCoreApplication::instance()));
    QCoreApplication::instance()->installEventFilter(new FileDialogPopups(QCoreApplication::instance()));
    QCoreApplication::instance()->installEventFilter(new DoubleClickAsClick(QCoreApplication::instance()));
    auto* inputTime = new fenlo::InputEventTime(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(inputTime);
    qmlRegisterSingletonInstance("Quenvar", 1, 0, "InputEventTime", inputTime);
    RegisterQmlTypes();
    InstallServices();
    command::Scene::CreateNew();

    jsengine::JSEngine* host = jsengine::JSEngine::Create(m_QmlEngine.get());
    host->PublishContextProperties();
    importexport::StreamingServer::Create();

    m_QmlEngine->load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (m_QmlEngine->rootObjects().isEmpty()) {
        command::gLogger.Report(QStringLiteral("The main window could not be loaded."),
            QStringLiteral("The installation is damaged: please install Quenvar again."), command::Logger::Error);
        StopForEarlyExit();
        return 1;
    }
    QObject::connect(&command::gLogger, SIGNAL(NewTextReported(QVariant)), m_QmlEngine->rootObjects().front(),
        SLOT(onNewTextReported(QVariant)));
    QObject::connect(&command::gLogger, SIGNAL(LogTextAppended(QVariant, QVariant)), m_QmlEngine->rootObjects().front(),
        SLOT(onLogTextAppended(QVariant, QVariant)));
    QCoreApplication::processEvents();

    QCommandLineParser parser;
    AddOptions(parser);
    if (!parser.parse(TrimArguments(arguments))) {
        std::fprintf(
            stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(parser.errorText()));
        std::fflush(stderr);
        StopForEarlyExit();
        return 1;
    }
    return HandleOptions(parser, TrimArguments(arguments));
}

int Shell::HandleOptions(const QCommandLineParser& parser, const QStringList& arguments)
{
    for (const char* name : { "open", "merge", "import" }) {
        const QString option = QString::fromLatin1(name);
        if (parser.isSet(option)) {
            const QByteArray typed = TypedBytes(option, parser.value(option), arguments, m_ArgumentBytes);
            m_PendingFiles.emplace_back(option, AbsolutePath(typed));
        }
    }
    if (parser.isSet(QStringLiteral("runScript"))) {
        m_PendingScript = parser.value(QStringLiteral("runScript"));
    }
    const bool testMode = parser.isSet(QStringLiteral("runTests"));
    const bool interactiveTestMode = parser.isSet(QStringLiteral("runTestsInteractive"));
    if (!testMode && !interactiveTestMode) {
        RunPendingAfterFirstFrame();
        return kContinue;
    }
    // The tests run on the files before the event loop, and the test mode may end the program there.
    RunPendingFiles();
    if (testMode) {
        m_PendingScript.clear();
        return RunTests(false);
    }
    const int status = RunTests(true);
    if (status != kContinue) {
        m_PendingScript.clear();
        return status;
    }
    RunPendingScript();
    return kContinue;
}

void Shell::RunPendingFiles()
{
    // What the start left aside is told before the files run, so that a file's refusal stays the last word.
    jsengine::JSEngine::GetInstance()->GetApplicationObject()->ReportUnreadSettings();
    const std::vector<std::pair<QString, QByteArray>> files = std::move(m_PendingFiles);
    m_PendingFiles.clear();
    for (const auto& [option, bytes] : files) {
        const QString value = QFile::decodeName(bytes);
        if (QFile::encodeName(value) != bytes) {
            RunFileByItsBytes(option, bytes.toStdString());
            continue;
        }
        // Fetched again each time: an open replaces the scene object.
        jsengine::JSWrapperScene* scene = CurrentScene();
        if (option == QLatin1String("open")) {
            scene->openFile(QVariant(QUrl::fromLocalFile(value)));
        } else if (option == QLatin1String("merge")) {
            scene->mergeFiles(QVariant(QVariantList { QUrl::fromLocalFile(value) }));
        } else {
            ImportFile(*scene, value);
        }
    }
}

void Shell::RunPendingScript()
{
    const QString script = std::exchange(m_PendingScript, QString());
    if (!script.isEmpty()) {
        jsengine::JSEngine::GetInstance()->GetApplicationObject()->executeJSFileScript(QUrl::fromLocalFile(script));
    }
}

void Shell::RunPendingAfterFirstFrame()
{
    QQuickWindow* window = GetMainWindow();
    const bool unreadSettings = jsengine::JSEngine::GetInstance()->GetApplicationObject()->HasUnreadSettings();
    if ((m_PendingFiles.empty() && m_PendingScript.isEmpty() && !unreadSettings) || window == nullptr) {
        return;
    }
    m_CommandLinePending = true;
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    const auto run = [this, firstFrame] {
        // Taken out before the work: a file operation lets events run, and a frame swapped meanwhile must find
        // nothing left to start.
        if (!*firstFrame) {
            return;
        }
        QObject::disconnect(*firstFrame);
        *firstFrame = QMetaObject::Connection();
        RunPendingFiles();
        RunPendingScript();
        m_CommandLinePending = false;
    };
    // The frame is swapped on the render thread; the work belongs to this one.
    *firstFrame = QObject::connect(window, &QQuickWindow::frameSwapped, window, run, Qt::QueuedConnection);
    // A window that starts minimised or hidden draws nothing until the user brings it up.
    if (!window->isVisible() || window->visibility() == QWindow::Minimized) {
        QTimer::singleShot(0, window, run);
    }
}

int Shell::RunTests(bool interactive)
{
    PrintLine(interactive ? "Functional Tests Mode, then shows report in stdout" : "Functional Tests Mode");
    const QVariantList results = jsengine::JSEngine::GetInstance()->GetApplicationObject()->runFunctionalTests();
    const QString xml = results.value(0).toString();
    const int tests = results.value(1).toInt();
    const int failures = results.value(2).toInt();
    if (!WriteReport(xml)) {
        PrintLine("ERROR: cannot generate functional tests report");
        StopForEarlyExit();
        return 1;
    }
    if (interactive) {
        QDesktopServices::openUrl(QUrl(kReportFileName, QUrl::TolerantMode));
        return kContinue;
    }
    PrintLine(kEqualsLine);
    PrintLine(QStringLiteral("====================          FUNCTIONAL TESTS RESULTS: %1 / %2 (# passed / # tests)")
                  .arg(tests - failures)
                  .arg(tests));
    PrintLine(kEqualsLine);
    StopForEarlyExit();
    return TestModeStatus(failures);
}

void Shell::StopForEarlyExit()
{
    command::CommandImpl::ClearGLReady();
    importexport::StreamingServer::Destroy();
}

int Shell::Run()
{
    const int status = QCoreApplication::exec();
    ShutDown();
    return status;
}

void Shell::ShutDown()
{
    if (m_ShutDown) {
        return;
    }
    m_ShutDown = true;
#if defined(__SANITIZE_ADDRESS__)
    // While the GL driver and the engine's plug-ins are still loaded.
    common::KeepPlatformLibrariesLoaded();
#endif
    // A model file still being read: its reader ends with the program, not after it; so does the idle one.
    platform::fbx::StopRunningReads();
    platform::fbx::ModelReaderProcess::EndKeptReader();
    platform::image::ImageReaderProcess::EndKeptReader();
    command::CommandImpl::ClearGLReady();
    command::Command::ReleaseNumIKOpenCL();
    importexport::StreamingServer::Destroy();
    m_QmlEngine.reset();
    // Items the engine took down hand some of their parts to deleteLater (a canvas its painted image), and no
    // event loop runs after this to carry the deletions out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The script host after the QML engine that published its objects.
    jsengine::JSEngine::Destroy();
    jsengine::GlobalSignals::DestroyInstance();
    jsonengine::JsonEngine::DestroyInstance();
    scenegraph::SceneGraph::DestroyInstance();
    command::CommandImpl::SetRenderer(nullptr);
    command::CommandImpl::SetUsageEventSink(nullptr);
    command::CommandImpl::SetOpenFileHook(nullptr);
}

bool PrintOptionsWhenAsked(const QStringList& arguments)
{
    QCommandLineParser parser;
    AddOptions(parser);
    if (!parser.parse(TrimArguments(arguments)) || !parser.isSet(QStringLiteral("help"))) {
        return false;
    }
    std::fputs(OptionsText().toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return true;
}

int Main(int argc, char** argv)
{
    // Before the application object, which needs a display: the list of options is printed on a terminal
    // without one too.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (PrintOptionsWhenAsked(arguments)) {
        return 0;
    }
    QApplication application(argc, argv);
    // The application takes its own options out of argv, which then holds what arguments() holds, as bytes.
    std::vector<QByteArray> bytes;
    for (int i = 0; i < argc; ++i) {
        bytes.emplace_back(argv[i]);
    }
    Shell shell;
    const int status = shell.Start(QApplication::arguments(), bytes);
    if (status != Shell::kContinue) {
        return status;
    }
    return shell.Run();
}

} // namespace velk::app
