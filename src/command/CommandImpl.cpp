#include "command/CommandImpl.h"

#include "command/CommandState.h"
#include "command/CurveEditImpl.h"
#include "command/RecordingRendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "importexport/versions/LoaderQNVRVersions.h"
#include "jsengine/bus/GlobalSignals.h"
#include "numik/NumIKLog.h"
#include "scenegraph/DefaultTime.h"
#include "scenegraph/SceneGraphServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <mutex>

// The resource lives in this static library: it must be registered by name before it can be read.
static void InitBuildInformationResource()
{
    // The macro declares a function at global scope, so this helper has to stay outside every
    // namespace.
    Q_INIT_RESOURCE(BuildInformations);
}

namespace velk::command {

namespace {

// The flag turns under the scene mutex, on whichever thread wrote the scene: the interface, which reads the flag
// again under that mutex, hears of it on the bus's own thread once the writer has let go.
void AnnounceModifiedFlagLater()
{
    // Without an application object there is no event loop to deliver a queued call.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    // With the bus as context object, Qt runs the lambda on the bus's thread, and the queued
    // connection delays it even when the writer is already on that thread.
    QMetaObject::invokeMethod(
        bus, [bus] { emit bus->sceneModifiedChanged(); }, Qt::QueuedConnection);
}

// A fresh account often has no documents folder yet; a dialog asked to start in a missing folder starts in the
// program's own folder instead, so the home folder stands in for it.
QString DocumentsFolderUrl()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return QUrl::fromLocalFile(folder).toString();
}

// The dialogs' last-used folders; the GUI thread reads and writes them, the lock keeps a stray caller safe.
struct LastFolders {
    std::mutex mutex;
    QString openedSaved = DocumentsFolderUrl();
    QString imported = DocumentsFolderUrl();
    QString exported = DocumentsFolderUrl();
};

// Built on the first call rather than at program start, so the standard folders are looked up only
// when first needed.
LastFolders& gLastFolders()
{
    static LastFolders gFolders;
    return gFolders;
}

// The member pointer selects one of the three folders, and the copy is made while the lock is
// held.
QString ReadFolder(QString LastFolders::*field)
{
    LastFolders& folders = gLastFolders();
    std::lock_guard<std::mutex> lock(folders.mutex);
    return folders.*field;
}

void StoreFolder(QString LastFolders::*field, const QString& fileUrl)
{
    const QString path = QUrl(fileUrl, QUrl::TolerantMode).toLocalFile();
    const QString folder = QUrl::fromLocalFile(QFileInfo(path).absoluteDir().absolutePath()).toString();
    LastFolders& folders = gLastFolders();
    std::lock_guard<std::mutex> lock(folders.mutex);
    folders.*field = folder;
}

// A fresh profile has no data folder yet: without it the log and the screenshots would be lost silently.
QString EnsureFolder(const QString& folder)
{
    // Missing parents are created too, and an existing folder counts as success.
    if (!QDir().mkpath(folder)) {
        gLogger.Report(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)),
            QStringLiteral("Please check that this folder can be written."), Logger::Warning);
    }
    return folder;
}

// The name is appended as it stands, so it must bring its own leading slash.
QString ApplicationFolder(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1String(name);
}

RecordingRendererFacade& StandInRenderer()
{
    static RecordingRendererFacade gStandIn;
    return gStandIn;
}

// The atomic covers the pointer alone; the renderer's lifetime stays with whoever installed it.
std::atomic<RendererFacade*> gRenderer { nullptr };

std::mutex gUsageMutex;
CommandImpl::UsageEventSink gUsageSink;

void LogLine(const std::string& text, int level)
{
    gLogger.WriteLogLine(QString::fromStdString(text), level);
}

void LogReport(const std::string& what, const std::string& solution, int level)
{
    gLogger.Report(QString::fromStdString(what), QString::fromStdString(solution), level);
}

} // namespace

QString CommandImpl::GetAssetsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Assets");
}

QString CommandImpl::GetDataPath()
{
    return ApplicationFolder("/Data");
}

QString CommandImpl::GetFunctionalTestsPath()
{
    return ApplicationFolder("/FunctionalTests");
}

QString CommandImpl::GetLogFilePath()
{
    const QString path = gLogger.GetLogFilePath();
    // An empty path is returned unchanged, with no attempt to create a folder.
    if (!path.isEmpty()) {
        EnsureFolder(QFileInfo(path).absolutePath());
    }
    return path;
}

QString CommandImpl::GetScreenshotsPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return EnsureFolder(data + QStringLiteral("/Screenshots"));
}

QString CommandImpl::GetLastOpenedSavedFolder()
{
    return ReadFolder(&LastFolders::openedSaved);
}

QString CommandImpl::GetLastImportedFolder()
{
    return ReadFolder(&LastFolders::imported);
}

QString CommandImpl::GetLastExportedFolder()
{
    return ReadFolder(&LastFolders::exported);
}

void CommandImpl::SetLastOpenedSavedFolder(const QString& fileUrl)
{
    StoreFolder(&LastFolders::openedSaved, fileUrl);
}

void CommandImpl::SetLastImportedFolder(const QString& fileUrl)
{
    StoreFolder(&LastFolders::imported, fileUrl);
}

void CommandImpl::SetLastExportedFolder(const QString& fileUrl)
{
    StoreFolder(&LastFolders::exported, fileUrl);
}

void CommandImpl::GetVersionInformation(int& major, int& minor, int& build, QString& revision)
{
    static std::once_flag gResourceRegistered;
    // Concurrent first callers wait here until the resource is registered.
    std::call_once(gResourceRegistered, InitBuildInformationResource);
    // Cleared first, so an unreadable resource yields 0.0.0 and an empty revision instead of the
    // caller's old values.
    major = minor = build = 0;
    revision.clear();
    QFile file(QStringLiteral(":/BuildInformations.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // "2;07;31;abc" gives 2, 7, 31 and "abc". Empty parts are dropped before counting, so fields
    // are found by their order among the non-empty ones.
    const QStringList fields = QString::fromUtf8(file.readAll()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    file.close();
    int* const numbers[] = { &major, &minor, &build };
    // Missing numbers stay 0, and so does text that is not a number.
    for (int i = 0; i < 3 && i < fields.size(); ++i) {
        *numbers[i] = fields[i].toInt(nullptr, 10);
    }
    if (fields.size() > 3) {
        revision = fields[3];
    }
}

QString CommandImpl::GetVersion()
{
    int major = 0;
    int minor = 0;
    int build = 0;
    QString revision;
    GetVersionInformation(major, minor, build, revision);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

QString CommandImpl::GetFullProgramName()
{
    return QStringLiteral("Quenvar Light EARLY-ACCESS ") + GetVersion();
}

void CommandImpl::SetRenderer(RendererFacade* renderer)
{
    gRenderer.store(renderer);
}

RendererFacade* CommandImpl::GetRenderer()
{
    // Loaded once, so a renderer uninstalled between the test and the return cannot turn the
    // result into null.
    RendererFacade* renderer = gRenderer.load();
    return renderer != nullptr ? renderer : &StandInRenderer();
}

void CommandImpl::AddNodesToRenderer(const std::vector<std::string>& uuids)
{
    GetRenderer()->AddPendings(uuids);
}

void CommandImpl::RemoveNodesFromRenderer(const std::vector<std::string>& uuids)
{
    GetRenderer()->RemoveResources(uuids);
}

void CommandImpl::SetUsageEventSink(UsageEventSink sink)
{
    std::lock_guard<std::mutex> lock(gUsageMutex);
    gUsageSink = std::move(sink);
}

void CommandImpl::SendUsageEvent(const QString& category, const QString& action, bool forceActive, bool forceCollection)
{
    UsageEventSink sink;
    {
        std::lock_guard<std::mutex> lock(gUsageMutex);
        // The sink is copied under the lock and called after it is released, so it may itself send
        // an event or replace the sink without deadlock. A sink replaced meanwhile can still
        // receive this one event.
        sink = gUsageSink;
    }
    if (sink) {
        sink(category, action, forceActive, forceCollection);
    }
}

void CommandImpl::InstallServices()
{
    scenegraph::SetDefaultTimeProvider(&SceneImpl::GetDefaultTime);
    // The hook delivers one node at a time, while the renderer takes a list.
    scenegraph::SetRemoveNodeFromRendererHook(
        [](const std::string& uuid) { CommandImpl::RemoveNodesFromRenderer({ uuid }); });
    scenegraph::SetVersionInformationProvider(&CommandImpl::GetVersionInformation);
    numik::SetLogLineWriter(&LogLine);
    numik::SetLogReporter(&LogReport);
    importexport::LoaderQNVR::SetAnimatedMeshesHandler(&SceneImpl::SetAnimatedMeshes);
    CurveEditImpl::InstallSolverProvider();
    SceneImpl::InstallSolveProgress();
    // The new value is ignored because listeners read the flag again themselves.
    scenegraph::SetModifiedFlagHook([](bool) { AnnounceModifiedFlagLater(); });
}

// Defined here because the folders are visible only in this source file. The defaults are worked
// out afresh, so a documents folder created since the start is picked up.
void CommandState::ResetLastFolders()
{
    LastFolders& folders = gLastFolders();
    std::lock_guard<std::mutex> lock(folders.mutex);
    folders.openedSaved = DocumentsFolderUrl();
    folders.imported = DocumentsFolderUrl();
    folders.exported = DocumentsFolderUrl();
}

} // namespace velk::command
