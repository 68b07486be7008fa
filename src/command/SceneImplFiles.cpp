#include "command/SceneImpl.h"

#include "command/CameraImpl.h"
#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/MirrorImpl.h"
#include "command/ModelReadWait.h"
#include "command/MotionImport.h"
#include "command/PreferredBends.h"
#include "command/RendererFacade.h"
#include "command/SaveFailure.h"
#include "command/logger/Logger.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "importexport/SceneFile.h"
#include "importexport/SceneFileCompressor.h"
#include "motionedit/Animation.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

constexpr std::size_t kSaveTextPieceSize = std::size_t(1) << 20;

// A save's progress steps. The text is converted and compressed while it is written, which is most of a save:
// the steps before "Writing final file" share the writing's course, each reported as the writing passes it, with
// a report at each whole percent between them, so that the ring moves with the work.
class SaveProgress {
public:
    // Share of the scene's text written, from 0 to 1.
    void Written(double share)
    {
        const double percent = kSteps[0].percent + (kWritingPercent - kSteps[0].percent) * share;
        ReachStepsUpTo(percent);
        if (percent >= m_Reported + 1.0 && percent < kWritingPercent) {
            Report(std::floor(percent), kSteps[m_Step].text);
        }
    }
    // Every step up to `percent` not reported yet, in order.
    void ReachStepsUpTo(double percent)
    {
        while (m_Step + 1 < std::size(kSteps) && kSteps[m_Step + 1].percent <= percent) {
            ++m_Step;
            Report(kSteps[m_Step].percent, kSteps[m_Step].text);
        }
    }
    void Start() { Report(kSteps[0].percent, kSteps[0].text); }

private:
    struct Step {
        double percent;
        const char* text;
    };
    static constexpr Step kSteps[] = { { 1.0, "Saving scene" }, { 35.0, "Converting scene" },
        { 45.0, "Compressing scene" }, { 96.0, "Writing final file" }, { 100.0, "Done" } };
    static constexpr double kWritingPercent = 96.0;

    void Report(double percent, const char* text)
    {
        m_Reported = percent;
        SceneImpl::ReportProgress(percent, text);
    }

    std::size_t m_Step = 0;
    double m_Reported = 0.0;
};

scenegraph::SceneGraph* FilesGraph()
{
    return scenegraph::SceneGraph::GetInstance();
}

QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}

struct KeptViewSize {
    bool known = false;
    unsigned width = 0;
    unsigned height = 0;
};

KeptViewSize ReadKeptViewSize()
{
    KeptViewSize size;
    const std::string camera = SceneImpl::GetDefaultCamera();
    size.known = FilesGraph()->NodeExists(camera) && FilesGraph()->GetAttributeValue(camera, "Width", size.width)
        && FilesGraph()->GetAttributeValue(camera, "Height", size.height);
    return size;
}

void WriteKeptViewSize(const KeptViewSize& size)
{
    if (!size.known) {
        return;
    }
    const std::string camera = SceneImpl::GetDefaultCamera();
    FilesGraph()->SetAttributeValue(camera, "Width", size.width);
    FilesGraph()->SetAttributeValue(camera, "Height", size.height);
}

// The solvers and the poses cache follow the scene's new joints.
void AfterNodesChanged()
{
    SceneImpl::ResetNumIKManagers();
    SceneImpl::AllocateNumIKManagers();
    SceneImpl::MarkPosesCacheStale();
}

// The last steps of an open or a merge, once the node-status records are cleared.
void AfterSceneLoad()
{
    SceneImpl::EnsureCurrentAnimLayer();
    SceneImpl::UpdateTrails();
}

// What an open replaces, kept so that a file whose document builds nothing costs the user nothing.
struct SceneSnapshot {
    QByteArray text;
    std::string folder;
    std::string fileName;
    std::string mergedFolder;
    bool modified = false;
};

SceneSnapshot TakeSnapshot()
{
    scenegraph::SceneGraph* graph = FilesGraph();
    return SceneSnapshot { graph->ToJsonText(), graph->GetSceneFolder(), graph->GetSceneFileName(),
        graph->GetMergedFileFolder(), graph->IsModified() };
}

void RestoreSnapshot(const SceneSnapshot& snapshot)
{
    CommandStatus ignored = status::NothingDone;
    SceneImpl::CreateNew(ignored);
    const KeptViewSize size = ReadKeptViewSize();
    const std::vector<std::string> nodes = FilesGraph()->FromJsonText(snapshot.text, true);
    AfterNodesChanged();
    WriteKeptViewSize(size);
    scenegraph::SceneGraph* graph = FilesGraph();
    graph->SetSceneFolder(snapshot.folder);
    graph->SetSceneFileName(snapshot.fileName);
    graph->SetMergedFileFolder(snapshot.mergedFolder);
    CommandImpl::AddNodesToRenderer(nodes);
    SceneImpl::ClearNodesStatus();
    graph->SetModified(snapshot.modified);
}

void ReportUnloadable(const std::string& path, const std::string& problem)
{
    gLogger.Report(QStringLiteral("The scene file %1 cannot be loaded: %2")
                       .arg(QDir::toNativeSeparators(ToQString(path)), ToQString(problem)),
        QStringLiteral("The current scene was kept. Please check the file or choose another one."), Logger::Error);
}

// Reads and checks the file before anything changes; false (reported) when it is no scene file.
bool ReadSceneFile(const std::string& path, importexport::SceneFile& file)
{
    if (file.Read(path) && file.CheckDocument()) {
        return true;
    }
    ReportUnloadable(path, file.Problem());
    return false;
}

std::string FolderOf(const QFileInfo& info)
{
    return info.absolutePath().toStdString();
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// The user hears why the motion could not be read, as the loader words it.
void ReportUnreadMotion(const std::string& path, const motionedit::Animation& animation)
{
    const std::string& problem = animation.GetLoadProblem();
    const QString reason = problem.empty() ? QStringLiteral("it could not be read") : ToQString(problem);
    // No HTR file can be imported yet, however well it reads.
    const bool htr = QFileInfo(ToQString(path)).suffix().compare(QLatin1String("htr"), Qt::CaseInsensitive) == 0;
    gLogger.Report(
        QStringLiteral("Motion file %1 cannot be imported: %2.").arg(QDir::toNativeSeparators(ToQString(path)), reason),
        htr ? QStringLiteral("Please import the motion as a BVH file.")
            : QStringLiteral("Only readable BVH and HTR files can be imported: please check the file or export the "
                             "motion again."),
        Logger::Error);
}

std::string NativePath(const std::string& path)
{
    return QDir::toNativeSeparators(ToQString(path)).toStdString();
}

// Names the files outside its folder that the model reads, if any (the first few of them).
QString ImportedLine(const std::string& path, const std::vector<std::string>& outside)
{
    if (outside.empty()) {
        return QStringLiteral("Imported %1.").arg(ToQString(NativePath(path)));
    }
    constexpr std::size_t kNamed = 4;
    QString reads;
    for (std::size_t i = 0; i < outside.size() && i < kNamed; ++i) {
        const bool last = i + 1 == outside.size();
        reads += i == 0 ? QString() : (last ? QStringLiteral(" and ") : QStringLiteral(", "));
        reads += ToQString(NativePath(outside[i]));
    }
    if (outside.size() > kNamed) {
        reads += QStringLiteral(" and %1 other files").arg(outside.size() - kNamed);
    }
    return QStringLiteral("Imported %1, which reads %2 from outside its folder.")
        .arg(ToQString(NativePath(path)), reads);
}

// A file that came in says so, which takes an earlier refusal off the user's line, unless something the import
// reported on the way (a warning) would be hidden by it: the log has it then. Streaming stopped for the import is
// told either way, with how to stream again.
void ReportImported(const std::string& path, quint64 shownBefore, std::optional<scene::StreamingMode> stoppedStreaming,
    const QString& note = QString(), const std::vector<std::string>& outside = {})
{
    const QString imported = ImportedLine(path, outside);
    QString solution = QStringLiteral("It is framed in the view.") + note;
    if (stoppedStreaming) {
        solution += QStringLiteral(" Streaming stopped: %1.")
                        .arg(QString::fromStdString(SceneImpl::StreamAgainAdvice(*stoppedStreaming)));
    }
    if (gLogger.GetShownCount() == shownBefore) {
        gLogger.Report(imported, solution, Logger::Success);
        return;
    }
    gLogger.WriteLogLine(imported + QLatin1Char(' ') + solution, Logger::Success);
    if (stoppedStreaming) {
        SceneImpl::ReportStreamingStopped("the import of " + NativePath(path), *stoppedStreaming);
    }
    if (!note.isEmpty()) {
        gLogger.Report(imported, note.trimmed(), Logger::Warning);
    }
}

// A take that runs past the playback range says how to play it whole: the import leaves the scene's range as it
// is, as it leaves every setting of the scene's own.
QString TakeRangeNote(double lastKeyFrame)
{
    double end = 0.0;
    FilesGraph()->GetAttributeValue(SceneImpl::GetDefaultTime(), "PlaybackEndFrame", end);
    if (lastKeyFrame <= end) {
        return QString();
    }
    const QString last = QString::number(lastKeyFrame, 'g', 10);
    return QStringLiteral(" The take runs to frame %1, past the playback end at %2: type %1 in the End and the "
                          "Playback end fields under the timeline to play it whole.")
        .arg(last, QString::number(end, 'g', 10));
}

bool MarkMeshAnimated(const std::string& meshUuid)
{
    scenegraph::SGBaseNode* mesh = FilesGraph()->GetNode(meshUuid);
    if (mesh == nullptr || mesh->GetType() != T::Mesh) {
        return false;
    }
    FilesGraph()->SetAttributeValue(meshUuid, "IsAnimated", true);
    common::PrintMessage(2, "Mesh %s is animated.\n", mesh->GetName().c_str());
    return true;
}

// The nodes whose "ParentTransform" the node's "WorldTransform" feeds.
std::vector<std::string> NodesFedBy(const std::string& uuid)
{
    return FilesGraph()->GetConnectedNodes(uuid, "WorldTransform", "ParentTransform");
}

int NodeTypeOf(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = FilesGraph()->GetNode(uuid);
    return node != nullptr ? node->GetType() : T::NoType;
}

std::vector<std::string> JointsAmong(const std::vector<std::string>& nodes)
{
    std::vector<std::string> joints;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(joints),
        [](const std::string& node) { return NodeTypeOf(node) == T::Joint; });
    return joints;
}

void MarkMeshesFedBy(const std::string& uuid)
{
    for (const std::string& fed : NodesFedBy(uuid)) {
        MarkMeshAnimated(fed);
    }
}

// The import command's side of a model import: its progress on the panel, the user's Cancel through a model wait
// that stands from the read to the import's end, and streaming stopped once the file is accepted.
class ImportSteps final : public importexport::ModelImportSteps {
public:
    ImportSteps(double percent, std::string step)
        : m_Percent(percent)
        , m_Step(std::move(step))
    {
    }

    void Report(double percent, const std::string& step) override
    {
        m_Percent = percent;
        m_Step = step;
        SceneImpl::ReportProgress(percent, step);
    }

    bool Cancelled() override { return m_Wait.Cancelled(); }

    void ReadOutside(const std::string& path) override { m_Outside.push_back(path); }
    const std::vector<std::string>& Outside() const { return m_Outside; }

    bool Accept() override
    {
        if (m_Accepted) {
            return true;
        }
        // A click on Cancel that came while the import worked is taken now, while it still cancels.
        SceneImpl::ReportProgress(m_Percent, m_Step);
        if (!m_Wait.Accept()) {
            return false;
        }
        m_Accepted = true;
        m_StoppedStreaming = SceneImpl::GetRunningStreamingMode();
        SceneImpl::StopStreamingForFile();
        return true;
    }

    // The streaming mode the accepted import stopped, if streaming ran.
    std::optional<scene::StreamingMode> StoppedStreaming() const { return m_StoppedStreaming; }

private:
    ModelReadWait m_Wait;
    double m_Percent;
    std::string m_Step;
    bool m_Accepted = false;
    std::vector<std::string> m_Outside;
    std::optional<scene::StreamingMode> m_StoppedStreaming;
};

// A character imported into a scene that has a file joins that file: the next save writes it there. Its textures
// are looked for beside the model, the renderer's second folder. A scene without a file takes the model's folder,
// where its textures lie, and still has no file.
void KeepWorkingFileThroughImport(const std::string& modelFolder)
{
    scenegraph::SceneGraph* graph = FilesGraph();
    if (!graph->GetSceneFileName().empty()) {
        graph->SetMergedFileFolder(modelFolder);
        return;
    }
    graph->SetSceneFolder(modelFolder);
}

} // namespace

std::string SceneImpl::CreateNew(CommandStatus& status)
{
    const KeptViewSize size = ReadKeptViewSize();
    common::PrintMessage(3, "CreateNew W %d H %d.\n", static_cast<int>(size.width), static_cast<int>(size.height));
    scenegraph::SceneGraph* graph = FilesGraph();
    graph->SetSceneFolder(std::string());
    graph->SetSceneFileName(std::string());
    const std::vector<std::string> nodes = graph->Reset();
    WriteKeptViewSize(size);
    CameraImpl::ResetDefaultCamera();
    RendererFacade* renderer = CommandImpl::GetRenderer();
    renderer->ClearScene(false);
    CommandImpl::AddNodesToRenderer(nodes);
    renderer->SetCameraUid(GetDefaultCamera());
    // The new scene's sketch settings replace the old ones; the old stroke, scene line and gestures go.
    CommandState::Reset(CommandState::Scope::NewScene);
    ResetNumIKManagers();
    // What the user was last told spoke of the scene that went ("Imported ..."): the new one starts with a clear line.
    gLogger.ClearShown();
    // A new scene holds nothing to save; the previous scene's flag would ask to save it.
    graph->SetModified(false);
    status = status::Changed;
    return "true";
}

std::string SceneImpl::OpenFile(const std::string& path, CommandStatus& status)
{
    FileOperation operation;
    importexport::SceneFile file;
    if (!ReadSceneFile(path, file)) {
        return "false";
    }
    // The scene that streams goes with the open.
    const std::optional<scene::StreamingMode> stoppedStreaming = GetRunningStreamingMode();
    const KeptViewSize size = ReadKeptViewSize();
    // Writing the scene out costs as much as saving it: done only when the open could come back empty.
    std::optional<SceneSnapshot> snapshot;
    if (!file.OpenSurelyBuildsANode()) {
        snapshot = TakeSnapshot();
    }
    ReportProgress(5.0, "Creating new scene");
    CommandStatus ignored = status::NothingDone;
    CreateNew(ignored);
    ReportProgress(10.0, "Importing nodes in SG");
    const std::vector<std::string> nodes = file.Load(true);
    // The undo baseline taken below is as large again: it must not find the text and its tree still held.
    file.Release();
    AfterNodesChanged();
    if (nodes.empty()) {
        if (snapshot) {
            RestoreSnapshot(*snapshot);
        }
        ReportUnloadable(path, "the program could not build any of its nodes");
        return "false";
    }
    snapshot.reset();
    StopStreamingForFile(true);
    WriteKeptViewSize(size);
    ReportProgress(55.0, "Initializing default settings");
    const QFileInfo info(ToQString(path));
    FilesGraph()->SetSceneFolder(FolderOf(info));
    FilesGraph()->SetSceneFileName(info.fileName().toStdString());
    ReportProgress(70.0, "Inserting nodes in renderer");
    CommandImpl::AddNodesToRenderer(nodes);
    ReportProgress(95.0, "Looking for mirror mapping");
    MirrorImpl::ComputeMirrorMapping();
    ClearNodesStatus();
    ReportProgress(100.0, "Done");
    AfterSceneLoad();
    FilesGraph()->SetModified(false);
    if (stoppedStreaming) {
        ReportStreamingStopped("the opening of " + NativePath(path), *stoppedStreaming);
    }
    status = status::Changed;
    return "true";
}

std::string SceneImpl::MergeFile(const std::string& path, CommandStatus& status)
{
    FileOperation operation;
    importexport::SceneFile file;
    if (!ReadSceneFile(path, file)) {
        return "false";
    }
    ReportProgress(10.0, "Importing nodes in SG");
    const std::vector<std::string> nodes = file.Load(false);
    file.Release();
    AfterNodesChanged();
    if (nodes.empty()) {
        ReportUnloadable(path, "the program could not build any of its nodes");
        return "false";
    }
    const std::optional<scene::StreamingMode> stoppedStreaming = GetRunningStreamingMode();
    StopStreamingForFile();
    FilesGraph()->SetMergedFileFolder(FolderOf(QFileInfo(ToQString(path))));
    ReportProgress(70.0, "Inserting nodes in renderer");
    CommandImpl::AddNodesToRenderer(nodes);
    ReportProgress(95.0, "Looking for mirror mapping");
    MirrorImpl::ComputeMirrorMapping();
    ClearNodesStatus();
    ReportProgress(100.0, "Done");
    AfterSceneLoad();
    if (stoppedStreaming) {
        ReportStreamingStopped("the merge of " + NativePath(path), *stoppedStreaming);
    }
    status = status::Changed;
    return "true";
}

std::string SceneImpl::ImportFile(const std::string& path, CommandStatus& status, std::string& refusal)
{
    FileOperation operation;
    const quint64 shownBefore = gLogger.GetShownCount();
    const QFileInfo info(ToQString(path));
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("fbx") && suffix != QLatin1String("dae") && suffix != QLatin1String("zae")
        && suffix != QLatin1String("obj")) {
        gLogger.Report(QStringLiteral("Unsupported file type."),
            QStringLiteral("Please retry with FBX, DAE or OBJ file."), Logger::Error);
        return std::string();
    }
    const std::string parsing = "Parsing " + suffix.toUpper().toStdString();
    ImportSteps steps(1.0, parsing);
    steps.Report(1.0, parsing);
    scene::Transform* root = importexport::LoaderQNVR::ImportFile(path, refusal, steps);
    if (root == nullptr) {
        return std::string();
    }
    // An importer that made its tree without asking: the file is accepted here.
    if (!steps.Accept()) {
        scene::BaseNode::DeleteTree(root);
        refusal = RefuseImportAsCancelled(path);
        return std::string();
    }
    const std::string reply = ImportModel(root, FolderOf(info), status);
    // What came in is shown whole, whatever its size and place: its joints, or its meshes when it has none.
    if (reply == "true") {
        CommandImpl::GetRenderer()->FrameJoints(GetDefaultCamera());
        ReportImported(path, shownBefore, steps.StoppedStreaming(), QString(), steps.Outside());
    }
    return reply;
}

std::string SceneImpl::RefuseImportAsCancelled(const std::string& path)
{
    const QString text = QStringLiteral("The import of %1 was cancelled.").arg(ToQString(path));
    gLogger.WriteLogLine(text, Logger::Log);
    gLogger.Report(text, QStringLiteral("The scene is as it was before the import."), Logger::Warning);
    return "the import was cancelled";
}

std::string SceneImpl::ImportModel(scene::Transform* root, const std::string& folder, CommandStatus& status)
{
    // The read and the build took the ring this far; the steps below take a fraction of their time.
    constexpr double kIntoTheScene = importexport::ModelImportSteps::kTreeBuilt;
    ReportProgress(kIntoTheScene, "Importing nodes in SG");
    std::vector<scenegraph::SGBaseNode*> created;
    FilesGraph()->ImportNodeTree(root, created, nullptr);
    ReportProgress(kIntoTheScene + 8.0, "Inserting nodes in renderer");
    std::vector<std::string> uuids;
    uuids.reserve(created.size());
    for (scenegraph::SGBaseNode* node : created) {
        uuids.push_back(node->GetUuid());
    }
    std::vector<std::string> joints;
    for (scenegraph::SGBaseNode* node : created) {
        int type = 0;
        if (node->GetType() == T::Joint) {
            joints.push_back(node->GetUuid());
        }
        if (node->GetType() == T::Joint && FilesGraph()->GetAttributeValue(node->GetUuid(), "AnatomicalType", type)
            && type == skeleton::AnatomicalJoint::SixDoFs) {
            SetAnimatedMeshes(node->GetUuid());
        }
    }
    KeepWorkingFileThroughImport(folder);
    CommandImpl::AddNodesToRenderer(uuids);
    CommandImpl::GetRenderer()->FitDisplaySizesToScene();
    AfterNodesChanged();
    ReportProgress(kIntoTheScene + 14.0, "Creating default poses");
    PreferredBends::DeriveDefaults(joints);
    CreateDefaultPose();
    ReportProgress(kIntoTheScene + 17.0, "Looking for mirror mapping");
    MirrorImpl::ComputeMirrorMapping();
    ClearNodesStatus();
    ReportProgress(100.0, "Done");
    status = status::Changed;
    return "true";
}

bool SceneImpl::ImportAnimation(const std::string& path, CommandStatus& status)
{
    status = status::NothingDone;
    FileOperation operation;
    const quint64 shownBefore = gLogger.GetShownCount();
    ReportProgress(1.0, "Parsing " + QFileInfo(ToQString(path)).suffix().toUpper().toStdString());
    auto animation = std::make_unique<motionedit::Animation>();
    const bool loaded = animation->Load(path);
    for (const std::string& warning : animation->GetWarnings()) {
        gLogger.Report(
            ToQString(warning), QStringLiteral("The motion was imported as far as it could be read."), Logger::Warning);
    }
    if (!loaded) {
        ReportUnreadMotion(path, *animation);
        return false;
    }
    if (!MotionImport::CanCreateSkeleton(*animation, true)) {
        return false;
    }
    const std::optional<scene::StreamingMode> stoppedStreaming = GetRunningStreamingMode();
    StopStreamingForFile();
    const double lastKeyFrame = MotionImport::LastKeyFrame(*animation);
    std::vector<std::string> created;
    MotionImport::CreateSkeletonFromAnimation(created, animation.get(), true);
    ReportProgress(95.0, "Inserting nodes in renderer");
    CommandImpl::AddNodesToRenderer(created);
    CommandImpl::GetRenderer()->FitDisplaySizesToScene();
    if (!created.empty()) {
        CommandImpl::GetRenderer()->FrameJoints(GetDefaultCamera());
        AfterNodesChanged();
        // A take's knees and elbows bend the way a character's do.
        PreferredBends::DeriveDefaults(JointsAmong(created));
    }
    // The joint nodes own copies of the motion's joints, so the motion goes with its skeleton.
    animation.reset();
    if (created.empty()) {
        return false;
    }
    ReportProgress(100.0, "Done");
    ReportImported(path, shownBefore, stoppedStreaming, TakeRangeNote(lastKeyFrame));
    status = status::Changed;
    return true;
}

std::string SceneImpl::ExportAnimation(const std::string& path)
{
    const FileOperation operation;
    if (QFileInfo(ToQString(path)).suffix().toLower() != QLatin1String("fbx")) {
        gLogger.Report(QStringLiteral("This is not an FBX file."), QStringLiteral("Please try again with an FBX file."),
            Logger::Warning);
        return std::string();
    }
    if (!importexport::LoaderQNVR::ExportFbx(path)) {
        return std::string();
    }
    CommandImpl::SendUsageEvent(QStringLiteral("Features"), QStringLiteral("Export"), false, false);
    return "Animation exported in " + path;
}

std::string SceneImpl::Save(const std::string& path, CommandStatus& status)
{
    common::ElapsedTimer timer("velk::command::SceneImpl::Save");
    FileOperation operation;
    scenegraph::SceneGraph* graph = FilesGraph();
    std::string target = path;
    if (target.empty()) {
        if (graph->GetSceneFileName().empty()) {
            gLogger.Report(QStringLiteral("No current file to save to."),
                QStringLiteral("Please, save the scene first."), Logger::Warning);
            status = status::Rejected;
            return std::string();
        }
        target = JoinFolderAndName(graph->GetSceneFolder(), graph->GetSceneFileName());
    }
    const QFileInfo info(ToQString(target));
    if (info.suffix().toLower() != QLatin1String("qnvr")) {
        gLogger.Report(QStringLiteral("Wrong file extension."),
            QStringLiteral("Please, choose a correct file extension."), Logger::Warning);
        status = status::Rejected;
        return std::string();
    }
    if (const std::optional<SaveFailure> failure = SaveFailure::BeforeWriting(info.filePath())) {
        failure->Report();
        return std::string();
    }
    // Written beside the target and renamed over it at the end: a failed save leaves the old file whole.
    QSaveFile file(info.filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        SaveFailure::OfOpenFailure(info.filePath(), file).Report();
        return std::string();
    }
    SaveProgress progress;
    progress.Start();
    // The text is compressed block by block while it is written: a large scene's text never sits whole in memory.
    // The progress reports let the scene mutex go between two pieces, as every file operation's do: commands
    // stand back meanwhile, so the nodes being written stay as they are.
    importexport::SceneFileCompressor compressor;
    if (!graph->WriteJsonText(
            kSaveTextPieceSize, [&compressor](const char* piece, std::size_t size) { compressor.Append(piece, size); },
            [&progress](double share) { progress.Written(share); })) {
        file.cancelWriting();
        gLogger.Report(QStringLiteral("File size limit exceeded."), gLogger.InternalErrorSolution, Logger::Error);
        return "Cannot save file";
    }
    progress.ReachStepsUpTo(45.0);
    if (!compressor.Finish()) {
        file.cancelWriting();
        SaveFailure { SaveFailure::Cause::Other, info.filePath(), QStringLiteral("the scene could not be compressed") }
            .Report();
        return std::string();
    }
    progress.ReachStepsUpTo(96.0);
    if (!compressor.WriteTo(file)) {
        const SaveFailure failure = SaveFailure::OfWriteFailure(info.filePath(), file);
        file.cancelWriting();
        failure.Report();
        return std::string();
    }
    if (!file.commit()) {
        SaveFailure::OfWriteFailure(info.filePath(), file).Report();
        return std::string();
    }
    progress.ReachStepsUpTo(100.0);
    const QFileInfo saved(info.absoluteFilePath());
    graph->SetSceneFolder(FolderOf(saved));
    graph->SetSceneFileName(saved.fileName().toStdString());
    graph->SetModified(false);
    // Said whatever the line held before: an earlier refusal to save would otherwise stand over the saved scene.
    gLogger.Report(QStringLiteral("Saved %1.").arg(QDir::toNativeSeparators(saved.absoluteFilePath())), QString(),
        Logger::Success);
    status = status::Changed;
    return saved.absoluteFilePath().toStdString();
}

std::string SceneImpl::GetWorkingFileFullPath()
{
    const std::string folder = FilesGraph()->GetSceneFolder();
    const std::string name = FilesGraph()->GetSceneFileName();
    if (name.empty()) {
        return std::string();
    }
    const std::string data = CommandImpl::GetDataPath().toStdString();
    if (!data.empty() && (folder + "/" + name).find(data) != std::string::npos) {
        return std::string();
    }
    return JoinFolderAndName(folder, name);
}

void SceneImpl::SetAnimatedMeshes(const std::string& jointUuid)
{
    scenegraph::SGBaseNode* joint = FilesGraph()->GetNode(jointUuid);
    if (joint == nullptr) {
        return;
    }
    common::PrintMessage(2, "Setting animated meshes from %s.\n", joint->GetName().c_str());
    for (const std::string& fed : NodesFedBy(jointUuid)) {
        switch (NodeTypeOf(fed)) {
        case T::Mesh:
            MarkMeshAnimated(fed);
            break;
        case T::Transform:
            MarkMeshesFedBy(fed);
            break;
        case T::Joint:
            MarkMeshesFedBy(fed);
            for (const std::string& transform : NodesFedBy(fed)) {
                if (NodeTypeOf(transform) == T::Transform) {
                    MarkMeshesFedBy(transform);
                }
            }
            for (const std::string& child : FilesGraph()->GetConnectedNodes(fed, "Self", "Parent")) {
                if (NodeTypeOf(child) == T::Joint) {
                    SetAnimatedMeshes(child);
                }
            }
            break;
        default:
            break;
        }
    }
}

} // namespace velk::command
