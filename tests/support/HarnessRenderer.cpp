/*
 * Performs the harness's render step: RenderUpdate() holds the scene mutex around
 * UpdateRenderer(), which goes on to the IK managers only when the graph is flagged as changed.
 */
#include "support/HarnessRenderer.h"

#include "command/CheckedMutex.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <mutex>
#include <string>

namespace velk::test {

void HarnessRenderer::UpdateRenderer()
{
    Record("UpdateRenderer()");
    CopySketchPolyline();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    if (!graph->IsChanged()) {
        return;
    }
    // Cleared before the managers are read, so a change flagged during those reads survives for
    // the next update.
    graph->SetChanged(false);
    UpdateNumIKManagers();
}

void HarnessRenderer::UpdateNumIKManagers()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& uuid : graph->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        bool value = false;
        graph->GetAttributeValue(uuid, "ForceUpdate", value);
    }
}

void HarnessRenderer::RenderUpdate()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    UpdateRenderer();
}

} // namespace velk::test
