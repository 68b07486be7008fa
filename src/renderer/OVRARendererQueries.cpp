/*
 * Answers questions about the scene graph by following node connections: which curve animates a
 * node, and which child joints an effector acts through. The curve queries first find the node
 * that carries the animation and then take the first curve connected to it, or an empty string.
 */
#include "renderer/OVRARenderer.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "renderer/JointClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

namespace velk::renderer {

namespace {

using namespace scene::NodeTypes;

std::string FirstConnected(const std::string& uuid, const char* own, const char* other)
{
    const std::vector<std::string> nodes = command::NodeImpl::GetConnectedNodes(uuid, own, other);
    return nodes.empty() ? std::string() : nodes.front();
}

// The transform or joint that carries a node's animation: the node itself, or up to two parents above it.
std::string AnimatedNode(const std::string& uuid, int nodeType)
{
    std::string node = uuid;
    if (nodeType == Transform || nodeType == Joint)
        return node;
    const std::string parent = FirstConnected(node, "ParentTransform", "WorldTransform");
    if (parent.empty())
        return node;
    node = parent;
    // Only a Transform parent is climbed past, and only if it has a parent itself. A parent of
    // another type, such as a joint, is the answer.
    if (command::NodeImpl::GetTypeId(node) == Transform) {
        const std::string above = FirstConnected(node, "ParentTransform", "WorldTransform");
        if (!above.empty())
            node = above;
    }
    return node;
}

} // namespace

std::string OVRARenderer::GetRotationCurve(const std::string& uuid, int nodeType) const
{
    return FirstConnected(AnimatedNode(uuid, nodeType), "LocalRotation", "CurrentR");
}

std::string OVRARenderer::GetTranslationCurve(const std::string& uuid, int nodeType) const
{
    // A key is traced to the curve that holds it as a control point; one without such a curve is
    // treated like other nodes.
    if (nodeType == TKey) {
        const std::string curve = FirstConnected(uuid, "Self", "ControlPoints");
        if (!curve.empty())
            return curve;
    }
    return FirstConnected(AnimatedNode(uuid, nodeType), "LocalTranslation", "CurrentT");
}

void OVRARenderer::MarkEffectorInfluence(JointClass* joint, JointClass* parent)
{
    if (parent == nullptr)
        return;
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    for (const EffectorClass& effector : m_Effectors) {
        std::string target;
        graph->GetAttributeValue(effector.m_Uuid, "AttachedJoint", target);
        // An effector attached to the parent itself does not reach it through a child.
        if (target == parent->m_Uuid)
            continue;
        int upInfluence = 0;
        graph->GetAttributeValue(effector.m_Uuid, "UpInfluence", upInfluence);
        const std::vector<std::string> path = command::JointImpl::GetPathBetween(parent->m_Uuid, target);
        // With an UpInfluence of 2 a path of up to 3 joints is within reach, one of 4 is not. An
        // empty path passes this test but fails the search after it.
        if (upInfluence + 1 >= static_cast<int>(path.size())
            && std::find(path.begin(), path.end(), joint->m_Uuid) != path.end())
            parent->AddInfluencedChild(joint->m_Uuid);
    }
}

} // namespace velk::renderer
