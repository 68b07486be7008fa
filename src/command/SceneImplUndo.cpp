/*
 * Moves the scene graph one step through its history and brings the rest of the core back in line
 * with it. Undo and Redo share one refresh, guided by the summary the graph keeps of its last
 * step, and the getters at the end read that same summary. If the graph reports that it made no
 * step, the refresh is skipped and the status is NothingDone.
 */
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "scenegraph/SceneGraph.h"

namespace velk::command {

namespace undoworkers {

enum class Step { Back, Forth };

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// What the core must refresh after the scene graph moved in its history; the caller holds the scene mutex.
void RefreshAfterStep(Step step, CommandStatus& status)
{
    SceneImpl::UpdateInfluences();
    Graph()->TraceLastUndoRedoSummary();
    const scenegraph::SceneGraph::UndoRedoSummary summary = Graph()->GetLastUndoRedoSummary();
    // A rename alone leaves the solvers' joints and effectors as they were.
    if (!summary.createdNodes.empty() || !summary.deletedNodes.empty() || !summary.jointsTypeChanged.empty()
        || !summary.pinningModeChanged.empty()) {
        SceneImpl::ResetNumIKManagers();
    }
    Scene::UpdateSceneGhosts(false);
    if (SceneImpl::GetRefPoseMode(SceneImpl::ManagerLookup::Quiet) == 2) {
        SceneImpl::UpdateRefPose(status);
    }
    // Marked whatever the summary lists, so poses sampled before the step are not taken for
    // current ones.
    SceneImpl::MarkPosesCacheStale();
    if (!summary.createdNodes.empty()) {
        CommandImpl::AddNodesToRenderer(summary.createdNodes);
    }
    if (!summary.deletedNodes.empty()) {
        CommandImpl::RemoveNodesFromRenderer(summary.deletedNodes);
    }
    // Only a step back drops the current sketch; a redo leaves it alone.
    if (step == Step::Back) {
        SketchImpl::ClearSketch();
    }
    // Set last and without condition, so it replaces whatever UpdateRefPose left in the status.
    status = status::Changed;
}

} // namespace undoworkers

bool SceneImpl::Undo(CommandStatus& status)
{
    if (!undoworkers::Graph()->Undo()) {
        status = status::NothingDone;
        return false;
    }
    undoworkers::RefreshAfterStep(undoworkers::Step::Back, status);
    return true;
}

bool SceneImpl::Redo(CommandStatus& status)
{
    if (!undoworkers::Graph()->Redo()) {
        status = status::NothingDone;
        return false;
    }
    undoworkers::RefreshAfterStep(undoworkers::Step::Forth, status);
    return true;
}

std::vector<std::string> SceneImpl::GetCreatedNodes()
{
    return undoworkers::Graph()->GetLastUndoRedoSummary().createdNodes;
}

std::vector<std::string> SceneImpl::GetDeletedNodes()
{
    return undoworkers::Graph()->GetLastUndoRedoSummary().deletedNodes;
}

std::vector<std::string> SceneImpl::GetRenamedNodes()
{
    return undoworkers::Graph()->GetLastUndoRedoSummary().renamedNodes;
}

std::vector<std::string> SceneImpl::GetModifiedNodes()
{
    // Holds only the nodes whose pinning mode changed. Joints whose type changed are in a separate
    // list of the summary and are not returned here.
    return undoworkers::Graph()->GetLastUndoRedoSummary().pinningModeChanged;
}

} // namespace velk::command
