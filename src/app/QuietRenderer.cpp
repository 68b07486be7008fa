/*
 * Gives the scene its per-update work without drawing: while the graph's changed flag is down, an
 * update returns at once.
 */
#include "app/QuietRenderer.h"

#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

namespace velk::app {

void QuietRenderer::UpdateRenderer()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    if (!graph->IsChanged()) {
        return;
    }
    // Lowered before the managers are read, so a change marked during those reads is kept for the
    // next update.
    graph->SetChanged(false);
    UpdateNumIKManagers();
}

void QuietRenderer::UpdateNumIKManagers()
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const std::string& uuid : graph->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        bool value = false;
        graph->GetAttributeValue(uuid, "ForceUpdate", value);
    }
}

void QuietRenderer::GetManipulationMode(double, double, int& translation, int& rotation, int& scale)
{
    translation = 7;
    rotation = 7;
    scale = 7;
}

} // namespace velk::app
