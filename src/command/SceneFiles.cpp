#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/ModelReadWait.h"
#include "command/SceneImpl.h"
#include "importexport/LoaderQNVR.h"
#include "jsengine/bus/GlobalSignals.h"
#include "platform/fbx/client/ModelReaderProcess.h"
#include "scenegraph/SceneGraph.h"

#include <optional>

namespace velk::command {

namespace {

jsengine::GlobalSignals* FilesBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// A file that extended the scene made it differ from its own file: the interface marks its title. Its changes,
// which no undo version holds, marked the scene modified.
void AnnounceModified()
{
    if (scenegraph::SceneGraph::GetInstance()->TakeModifiedNews()) {
        emit FilesBus()->sceneModified();
    }
}

// Open and merge: on a load, the reference pose, the signal and the redraw.
constexpr FollowUp kFileLoaded { true, SignalRule::Never, SignalRule::OnChange, SignalRule::OnChange };

// A new scene always reports Changed; only a new scene refused during a file operation stays silent.
constexpr FollowUp kNewScene { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };

} // namespace

std::string Scene::CreateNew()
{
    // A model still being read belongs to the scene that is going: its reader ends first, and the import that
    // waits on it gives up, so that the new scene does not stand back behind it.
    platform::fbx::StopRunningReads();
    if (CommandRunner::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
        return "false";
    }
    const std::optional<scene::StreamingMode> stoppedStreaming
        = CommandRunner::Query(&SceneImpl::GetRunningStreamingMode);
    Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Deactivated));
    const std::string created = CommandRunner::Change(
        kNewScene, [](CommandStatus& status) { return SceneImpl::CreateNew(status); },
        [] { return std::string("false"); }, [] { emit FilesBus()->sceneNewCreated(); });
    // After the new scene has cleared the line of the old one's messages.
    if (stoppedStreaming) {
        SceneImpl::ReportStreamingStopped("the new scene", *stoppedStreaming);
    }
    return created;
}

std::string Scene::OpenFile(const std::string& path)
{
    return CommandRunner::Operation(
        kFileLoaded, [&path](CommandStatus& status) { return SceneImpl::OpenFile(path, status); },
        [] { return std::string("false"); }, [] { emit FilesBus()->sceneFileOpened(); });
}

std::string Scene::MergeFile(const std::string& path)
{
    return CommandRunner::Operation(
        kFileLoaded, [&path](CommandStatus& status) { return SceneImpl::MergeFile(path, status); },
        [] { return std::string("false"); },
        [] {
            emit FilesBus()->sceneFileMerged();
            AnnounceModified();
        });
}

std::string Scene::ImportFile(const std::string& path, std::string* refusal)
{
    CommandStatus outcome = status::NothingDone;
    std::string reason;
    CommandRunner::Operation(
        pattern::OnChange, [&](CommandStatus& status) { return SceneImpl::ImportFile(path, status, reason); },
        [] { return std::string(); },
        [] {
            emit FilesBus()->sceneDisplaySettingsChanged();
            emit FilesBus()->sceneFileImported();
            AnnounceModified();
        },
        &outcome);
    if (refusal != nullptr) {
        *refusal = reason;
    }
    return outcome == status::Changed ? "true" : "false";
}

bool Scene::ImportAnimation(const std::string& path)
{
    CommandStatus outcome = status::NothingDone;
    bool stoodBack = false;
    const FollowUp followUp { false, SignalRule::Never, SignalRule::Never, SignalRule::Never };
    CommandRunner::Operation(
        followUp, [&path](CommandStatus& status) { return SceneImpl::ImportAnimation(path, status); },
        [&stoodBack] {
            stoodBack = true;
            return false;
        },
        nullptr, &outcome);
    // The lines below belong to the import: after one that stood back (a drop while a solve lets events run) they
    // would reset the undo baseline in the middle of that solve's edit.
    if (stoodBack) {
        return false;
    }
    ForceRedraw();
    CommandRunner::Query(&SceneImpl::ClearNodesStatus);
    if (outcome == status::Changed) {
        emit FilesBus()->sceneAnimationImported();
        AnnounceModified();
    }
    // Presses that came while the last stretch of the import ran are dropped too.
    SceneImpl::ProcessEventsWithoutUserInput();
    return outcome == status::Changed;
}

std::string Scene::ExportAnimation(const std::string& path)
{
    // The export evaluates every frame it bakes, which may solve: a long operation of its own.
    return CommandRunner::Operation(
        FollowUp {}, [&path](CommandStatus&) { return SceneImpl::ExportAnimation(path); }, [] { return std::string(); },
        nullptr);
}

std::map<QString, QString> Scene::GetFBXFileInformations(const QString& path)
{
    return CommandRunner::Query([&path] {
        // Inside another operation's pump the read could neither show its progress nor be cancelled.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::StartOperation).Refused()) {
            return std::map<QString, QString>();
        }
        const SceneImpl::FileOperation operation;
        return importexport::LoaderQNVR::GetFileInformations(path);
    });
}

bool Scene::CancelModelRead()
{
    return ModelReadWait::CancelRunning();
}

bool Scene::CancelOperation()
{
    const bool reads = ModelReadWait::CancelRunning();
    const bool operations = SceneImpl::OpenOperations().RequestCancel();
    return reads || operations;
}

std::string Scene::Save(const std::string& path)
{
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
    return CommandRunner::Operation(
        followUp, [&path](CommandStatus& status) { return SceneImpl::Save(path, status); },
        [] { return std::string(); }, [] { emit FilesBus()->sceneFileSaved(); });
}

bool Scene::IsModified()
{
    return CommandRunner::Query([] { return scenegraph::SceneGraph::GetInstance()->IsModified(); });
}

std::string Scene::GetWorkingFileFullPath()
{
    return CommandRunner::Query(&SceneImpl::GetWorkingFileFullPath);
}

bool Scene::CheckSGNodesStatus()
{
    return scenegraph::SceneGraph::GetInstance()->CheckNodes();
}

} // namespace velk::command
