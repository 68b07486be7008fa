/*
 * Holds the scene's interaction state: the scene mode, the selection leader, trail visibility, the
 * mouse position and the end of a rectangle selection. Mode, leader and visibility live as node
 * attributes, whereas the mouse position is a process-wide variable behind a mutex.
 */
#include "command/AnimLayerImpl.h"
#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"

#include <mutex>

namespace velk::command {

namespace toolmodeworkers {

// Guards the position below; take it for every access, so no reader sees one coordinate old and
// the other new.
std::mutex gMousePositionMutex;
maths::Vec2 gMousePosition(0.0, 0.0);

} // namespace toolmodeworkers

unsigned SceneImpl::SetSceneMode(unsigned sceneMode, CommandStatus& status)
{
    status = status::NothingDone;
    const std::string settings = GetDefaultSceneSettings();
    const int current = attributes::Read<int>(settings, "SceneMode", 0);
    // Only 0 and 1 exist. Asking for 2 while in mode 1 is rejected and returns 1.
    if (sceneMode > 1) {
        status = status::Rejected;
        return static_cast<unsigned>(current);
    }
    if (static_cast<int>(sceneMode) == current) {
        status = status::Unchanged;
        return sceneMode;
    }
    attributes::Write<int>(settings, "SceneMode", static_cast<int>(sceneMode));
    status = status::Changed;
    return sceneMode;
}

void SceneImpl::SetDefaultSelectedNodesLeader(const std::string& leaderUuid)
{
    attributes::Write<std::string>(attributes::Graph()->GetNodesSelectionGroupUuid(), "Leader", leaderUuid);
}

bool SceneImpl::ShowTrails(bool visible, CommandStatus& status)
{
    for (const std::string& trail : GetNodes(scene::NodeTypes::Trail)) {
        attributes::Write<bool>(trail, "Visible", visible);
    }
    // Nothing is compared, so the status is Changed even without trails.
    status = status::Changed;
    return true;
}

maths::Vec2 SceneImpl::GetMousePosition()
{
    std::lock_guard<std::mutex> lock(toolmodeworkers::gMousePositionMutex);
    return toolmodeworkers::gMousePosition;
}

void SceneImpl::SetMousePosition(const maths::Vec2& position)
{
    std::lock_guard<std::mutex> lock(toolmodeworkers::gMousePositionMutex);
    toolmodeworkers::gMousePosition = position;
}

void SceneImpl::EndSelectByRect()
{
    CommandImpl::GetRenderer()->HideSelectionRectangle();
    // The rectangle is hidden in both modes, but keys are deselected only in mode 0.
    if (GetSceneMode() == 0) {
        CommandStatus status = status::NothingDone;
        AnimLayerImpl::DeselectAllKeys(status);
    }
}

} // namespace velk::command
