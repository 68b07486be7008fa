#include "scenegraph/SGDiff.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGDiffOperation.h"

#include <vector>

namespace velk::scenegraph {

SGDiff::SGDiff(const std::string&)
    : SGBaseNode(scene::NodeTypes::Diff, std::string(), false)
{
    // Every command that changes the scene makes a step and none is ever freed, so a step keeps none of the
    // base attributes it never writes: it has no place in the transform hierarchy, is never shown and is
    // never followed by a trail.
    for (const char* name :
        { "ParentTransform", "ParentRotation", "Visible", "Active", "TrailUid", "WorldTransform", "WorldRotation" }) {
        RemoveAttribute(GetAttribute(name));
    }
    using Strings = std::vector<std::string>;
    using Operations = std::vector<SGDiffOperation>;
    AddAttribute<std::string>("Parent", AttributeKind::Input, std::string());
    AddAttribute<Strings>("Children", AttributeKind::Input, Strings());
    AddAttribute<Operations>("Undos", AttributeKind::Input, Operations());
    AddAttribute<Operations>("Redos", AttributeKind::Input, Operations());
    // The summary lists are bookkeeping: changing them must not make the step dirty.
    for (const char* name :
        { "CreatedNodes", "DeletedNodes", "ModifiedJointsType", "ModifiedNodesName", "ModifiedEffectorsPinningMode" }) {
        AddAttribute<Strings>(name, AttributeKind::Input, UpdatePolicy::Passive, Strings());
    }
}

} // namespace velk::scenegraph
