#include "renderer/OVRARenderer.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "renderer/JointClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

namespace velk::renderer {

void OVRARenderer::MarkEffectorInfluence(JointClass* joint, JointClass* parent)
{
    if (parent == nullptr)
        return;
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const EffectorClass& effector : m_Effectors) {
        std::string target;
        graph->GetAttributeValue(effector.m_Uuid, "AttachedJoint", target);
        if (target == parent->m_Uuid)
            continue;
        int upInfluence = 0;
        graph->GetAttributeValue(effector.m_Uuid, "UpInfluence", upInfluence);
        const std::vector<std::string> path = command::JointImpl::GetPathBetween(parent->m_Uuid, target);
        if (upInfluence + 1 >= static_cast<int>(path.size())
            && std::find(path.begin(), path.end(), joint->m_Uuid) != path.end())
            parent->AddInfluencedChild(joint->m_Uuid);
    }
}

} // namespace velk::renderer
