#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "importexport/LoaderQNVR.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SceneGraph.h"

namespace velk::command {

namespace {

jsengine::GlobalSignals* FilesBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// A command that replaces or extends the scene from a file: streaming stops before the scene changes under it.
void StopStreaming()
{
    Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Deactivated));
}

// Open and merge: on a load, the reference pose, the signal and the redraw.
constexpr FollowUp kFileLoaded { true, SignalRule::Never, SignalRule::OnChange, SignalRule::OnChange };

// A new scene always reports Changed; only a new scene refused during a file operation stays silent.
constexpr FollowUp kNewScene { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };

} // namespace

std::string Scene::CreateNew()
{
    StopStreaming();
    return CommandRunner::Change(
        kNewScene, [](CommandStatus& status) { return SceneImpl::CreateNew(status); },
        [] { return std::string("false"); }, [] { emit FilesBus()->sceneNewCreated(); });
}

std::string Scene::OpenFile(const std::string& path)
{
    StopStreaming();
    return CommandRunner::Change(
        kFileLoaded, [&path](CommandStatus& status) { return SceneImpl::OpenFile(path, status); },
        [] { return std::string("false"); }, [] { emit FilesBus()->sceneFileOpened(); });
}

std::string Scene::MergeFile(const std::string& path)
{
    StopStreaming();
    return CommandRunner::Change(
        kFileLoaded, [&path](CommandStatus& status) { return SceneImpl::MergeFile(path, status); },
        [] { return std::string("false"); }, [] { emit FilesBus()->sceneFileMerged(); });
}

std::string Scene::ImportFile(const std::string& path)
{
    StopStreaming();
    CommandStatus outcome = status::NothingDone;
    CommandRunner::Change(
        pattern::OnChange, [&path](CommandStatus& status) { return SceneImpl::ImportFile(path, status); },
        [] { return std::string(); },
        [] {
            emit FilesBus()->sceneDisplaySettingsChanged();
            emit FilesBus()->sceneFileImported();
        },
        &outcome);
    return outcome == status::Changed ? "true" : "false";
}

bool Scene::ImportAnimation(const std::string& path)
{
    StopStreaming();
    CommandStatus outcome = status::NothingDone;
    const FollowUp followUp { false, SignalRule::Never, SignalRule::Never, SignalRule::Never };
    CommandRunner::Change(
        followUp, [&path](CommandStatus& status) { return SceneImpl::ImportAnimation(path, status); },
        [] { return false; }, nullptr, &outcome);
    ForceRedraw();
    CommandRunner::Query(&SceneImpl::ClearNodesStatus);
    if (outcome == status::Changed) {
        emit FilesBus()->sceneAnimationImported();
    }
    // Presses that came while the last stretch of the import ran are dropped too.
    SceneImpl::ProcessEventsWithoutUserInput();
    return outcome == status::Changed;
}

std::string Scene::ExportAnimation(const std::string& path)
{
    return CommandRunner::Query([&path] { return SceneImpl::ExportAnimation(path); });
}

std::map<QString, QString> Scene::GetFBXFileInformations(const QString& path)
{
    return CommandRunner::Query([&path] { return importexport::LoaderQNVR::GetFileInformations(path); });
}

std::string Scene::Save(const std::string& path)
{
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
    return CommandRunner::Change(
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
