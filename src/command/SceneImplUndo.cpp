#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/SceneGraph.h"

#include <string>
#include <vector>

namespace velk::command {

namespace undoworkers {

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// Whether the version HEAD points at has a step to undo.
bool HasStepToUndo()
{
    std::string current;
    std::vector<scenegraph::SGDiffOperation> undos;
    return Graph()->GetAttributeValue(Graph()->GetHeadUuid(), "PointedDiff", current)
        && Graph()->GetAttributeValue(current, "Undos", undos) && !undos.empty();
}

// What the core must refresh after the scene graph moved in its history; the caller holds the scene mutex.
void RefreshAfterStep(CommandStatus& status)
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
    SceneImpl::MarkPosesCacheStale();
    if (!summary.createdNodes.empty()) {
        CommandImpl::AddNodesToRenderer(summary.createdNodes);
    }
    if (!summary.deletedNodes.empty()) {
        CommandImpl::RemoveNodesFromRenderer(summary.deletedNodes);
    }
    status = status::Changed;
}

} // namespace undoworkers

bool SceneImpl::Undo(CommandStatus& status)
{
    // The sketch's feedback lines are no part of the history, yet removing them is recorded as any deletion is.
    // Removed before the step, that record goes with all the step replaces; removed after it, the record would
    // go into the next version, whose undo would bring the lines back where no stroke clears them.
    if (undoworkers::HasStepToUndo()) {
        SketchImpl::ClearSketch();
    }
    if (!undoworkers::Graph()->Undo()) {
        status = status::NothingDone;
        return false;
    }
    undoworkers::RefreshAfterStep(status);
    return true;
}

bool SceneImpl::Redo(CommandStatus& status)
{
    if (!undoworkers::Graph()->Redo()) {
        status = status::NothingDone;
        return false;
    }
    undoworkers::RefreshAfterStep(status);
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
    return undoworkers::Graph()->GetLastUndoRedoSummary().pinningModeChanged;
}

} // namespace velk::command
