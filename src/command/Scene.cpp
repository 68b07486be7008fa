/*
 * Runs scene commands for versions, the timeline and lookups by handing small workers to
 * CommandRunner. Reads go through Query; edits go through Change, whose worker reports through a
 * CommandStatus and whose last argument emits the signal on the global bus. A few calls bypass the
 * runner, such as the renderer's playing flag and the annotation list. The state kept here is one
 * atomic undo switch, which CreateVersion obeys and which the pause, restart and reset calls set.
 */
#include "command/Scene.h"

#include "command/CameraImpl.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/CommandState.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "common/Profiler.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <atomic>

namespace velk::command {

namespace {

// A plain switch, not a counter: after two pauses, a single restart turns versioning on again. It
// is atomic because IsUndoSystemActive reads it without the scene mutex.
std::atomic<bool> gUndoSystemActive { true };

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// Shared by the four frame steps, so that they differ only in their worker and all use the same
// pattern and signal.
double MoveFrame(double (*worker)(CommandStatus&))
{
    return CommandRunner::Change(
        pattern::CurrentFrame, [worker](CommandStatus& status) { return worker(status); }, &SceneImpl::GetCurrentFrame,
        [] { emit Bus()->timelineCurrentFrameChanged(); });
}

} // namespace

void Scene::ForceRedraw()
{
    CommandRunner::Query([] {
        SceneImpl::ForceRedraw();
        return true;
    });
    // Emitted once Query has returned, so slots connected directly can call scene commands without
    // the mutex still being held.
    emit Bus()->glViewportChanged();
}

// The returned flag and the status answer different questions: a step can be committed, giving
// true, while the status is Unchanged because the scene graph had no modified news.
bool Scene::CreateVersion()
{
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
    return CommandRunner::Change(
        followUp,
        [](CommandStatus& status) {
            // Leaving before CommitDiff is what makes a pause accumulate: the pending
            // modifications stay uncommitted in the graph, and the status is not touched.
            if (!gUndoSystemActive.load()) {
                return false;
            }
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            const bool committed = graph->CommitDiff();
            // The changes themselves marked the scene modified, a step that changed nothing leaves it as it was.
            status = graph->TakeModifiedNews() ? status::Changed : status::Unchanged;
            return committed;
        },
        [] { return false; }, [] { emit Bus()->sceneModified(); });
}

// Edits pending at the pause become their own step. With edit A, pause, edits B and C, then
// restart, the history gets A as one step and B with C as the next. A refused pause leaves the
// switch as it was and returns nothing, so a caller that depends on it must ask
// IsUndoSystemActive.
void Scene::PauseUndoSystem()
{
    // The history's switch is the history's state: it stands back with the rest.
    if (CommandRunner::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
        return;
    }
    // Must come before the switch goes off; afterwards CreateVersion would return false and the
    // earlier edits would merge into the paused step.
    CreateVersion();
    gUndoSystemActive.store(false);
}

void Scene::RestartUndoSystem()
{
    if (CommandRunner::Ask(SceneImpl::Gate::Purpose::Change).Refused()) {
        return;
    }
    // The reverse order of the pause: CreateVersion commits only once the switch is on again.
    gUndoSystemActive.store(true);
    CreateVersion();
}

bool Scene::IsUndoSystemActive()
{
    return gUndoSystemActive.load();
}

int Scene::GetRefPoseMode()
{
    return CommandRunner::Query([] { return SceneImpl::GetRefPoseMode(); });
}

int Scene::GetNumIKMaxIters()
{
    return CommandRunner::Query([] {
        // The worker needs a status to write to, but a query has no follow-up steps, so this one
        // is dropped.
        CommandStatus status = status::NothingDone;
        return SceneImpl::GetNumIKMaxIters(status);
    });
}

void Scene::UpdateRefPose()
{
    CommandRunner::Change(
        FollowUp {},
        [](CommandStatus& status) {
            SceneImpl::UpdateRefPose(status);
            return true;
        },
        [] { return false; }, nullptr);
}

// The mode is read in one Query and the pose captured in a separate command afterwards.
// UpdateRefPose takes the scene mutex itself, so it must not move inside the Query's lambda.
void Scene::RefreshRefPoseWhenAuto()
{
    const int mode = CommandRunner::Query([] { return SceneImpl::GetRefPoseMode(SceneImpl::ManagerLookup::Quiet); });
    if (mode == static_cast<int>(scene::RefPoseMode::Auto)) {
        UpdateRefPose();
    }
}

double Scene::SetCurrentFrame(double frame)
{
    return CommandRunner::Change(
        pattern::CurrentFrame, [frame](CommandStatus& status) { return SceneImpl::SetCurrentFrame(frame, status); },
        &SceneImpl::GetCurrentFrame, [] { emit Bus()->timelineCurrentFrameChanged(); });
}

double Scene::GoToNextFrame()
{
    // Lives until the function returns, so its scope spans the whole frame step.
    common::Profiler profiler("velk::command::Scene::GoToNextFrame");
    return MoveFrame(&SceneImpl::GoToNextFrame);
}

double Scene::GoToPreviousFrame()
{
    return MoveFrame(&SceneImpl::GoToPreviousFrame);
}

double Scene::GoToPlaybackStartFrame()
{
    return MoveFrame(&SceneImpl::GoToPlaybackStartFrame);
}

double Scene::GoToPlaybackEndFrame()
{
    return MoveFrame(&SceneImpl::GoToPlaybackEndFrame);
}

double Scene::GetCurrentFrame()
{
    return CommandRunner::Query(&SceneImpl::GetCurrentFrame);
}

// Asks no gate. A caller that must respect a running long operation calls MayChangePlayback first.
void Scene::SetAnimationPlaying(bool playing)
{
    CommandImpl::GetRenderer()->SetAnimationPlaying(playing);
}

// Puts the same question as the undo switch does. The answer holds for the moment of asking and
// reserves nothing.
bool Scene::MayChangePlayback()
{
    return CommandRunner::Ask(SceneImpl::Gate::Purpose::Change).Go();
}

std::string Scene::GetDefaultCamera()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultCamera);
}

std::string Scene::GetDefaultToolSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultToolSettings);
}

std::string Scene::GetDefaultDisplaySettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultDisplaySettings);
}

std::string Scene::GetDefaultFbxOptionsSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultFbxOptionsSettings);
}

std::string Scene::GetDefaultGhostsSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultGhostsSettings);
}

std::string Scene::GetDefaultSketchSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultSketchSettings);
}

std::string Scene::GetDefaultMirrorSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultMirrorSettings);
}

std::string Scene::GetDefaultTime()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultTime);
}

std::string Scene::GetDefaultCopyPasteSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultCopyPasteSettings);
}

std::string Scene::GetDefaultSceneSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultSceneSettings);
}

std::string Scene::GetDefaultAnimCurvesViewSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultAnimCurvesViewSettings);
}

std::string Scene::GetDefaultStreamingSettings()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultStreamingSettings);
}

std::string Scene::GetDefaultNodesSelectionGroup()
{
    return CommandRunner::Query(&SceneImpl::GetDefaultNodesSelectionGroup);
}

double Scene::GetGhostsStartFrame()
{
    return CommandRunner::Query(&SceneImpl::GetGhostsStartFrame);
}

double Scene::GetGhostsEndFrame()
{
    return CommandRunner::Query(&SceneImpl::GetGhostsEndFrame);
}

double Scene::GetGhostsSnapping()
{
    return CommandRunner::Query(&SceneImpl::GetGhostsSnapping);
}

int Scene::GetSceneMode()
{
    return CommandRunner::Query(&SceneImpl::GetSceneMode);
}

scene::StreamingMode Scene::GetStreamingMode()
{
    return CommandRunner::Query(&SceneImpl::GetStreamingMode);
}

// Capturing the names by reference is sound because Query returns the worker's result, so the
// lambda has run before the arguments go away.
std::string Scene::GetNodeByName(const std::string& typeName, const std::string& name)
{
    return CommandRunner::Query([&] { return SceneImpl::GetNodeByName(typeName, name); });
}

std::string Scene::GetNodeByName(const std::string& name)
{
    return CommandRunner::Query([&] { return SceneImpl::GetNodeByName(name); });
}

std::string Scene::GetCameraByName(const std::string& name)
{
    return CommandRunner::Query([&] { return SceneImpl::GetCameraByName(name); });
}

std::string Scene::GetJointByName(const std::string& name)
{
    return CommandRunner::Query([&] { return SceneImpl::GetJointByName(name); });
}

// Goes through the public lookup, which takes the scene mutex itself, so wrapping this call in
// another Query would nest the lock.
std::string Scene::GetAnnotationByName(const std::string& name)
{
    return GetNodeByName("Annotation", name);
}

std::vector<std::string> Scene::GetNodes(int nodeType)
{
    return CommandRunner::Query([nodeType] { return SceneImpl::GetNodes(nodeType); });
}

std::vector<std::string> Scene::GetNodes()
{
    return CommandRunner::Query([] { return SceneImpl::GetNodes(); });
}

std::vector<std::string> Scene::GetJoints()
{
    return CommandRunner::Query(&SceneImpl::GetJoints);
}

std::vector<std::string> Scene::GetCameras()
{
    return CommandRunner::Query(&CameraImpl::GetAll);
}

std::vector<std::string> Scene::GetAnnotations()
{
    return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(scene::NodeTypes::Annotation);
}

// Defined here because the switch is private to this source file. Unlike RestartUndoSystem it asks
// no gate and commits nothing, so modifications still pending wait for the next CreateVersion.
void CommandState::ResetUndoSystem()
{
    gUndoSystemActive.store(true);
}

} // namespace velk::command
