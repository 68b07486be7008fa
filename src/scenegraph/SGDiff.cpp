/*
 * Sets up one history step as plain data: an empty link to its parent, the operation lists and the
 * lists of what changed. The base class gets an empty name whatever the caller passes.
 */
#include "scenegraph/SGDiff.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGDiffOperation.h"

#include <vector>

namespace velk::scenegraph {

SGDiff::SGDiff(const std::string&)
    : SGBaseNode(scene::NodeTypes::Diff, std::string(), false)
{
    using Strings = std::vector<std::string>;
    using Operations = std::vector<SGDiffOperation>;
    AddAttribute<std::string>("Parent", AttributeKind::Input, std::string());
    AddAttribute<Strings>("Children", AttributeKind::Input, Strings());
    AddAttribute<Operations>("Undos", AttributeKind::Input, Operations());
    AddAttribute<Operations>("Redos", AttributeKind::Input, Operations());
    // The summary lists are bookkeeping: changing them must not make the step dirty.
    for (const char* name :
        { "CreatedNodes", "DeletedNodes", "ModifiedJointsType", "ModifiedNodesName", "ModifiedEffectorsPinningMode" }) {
        // Children is a string list too, but it stays out of this loop because it is added without
        // the passive policy.
        AddAttribute<Strings>(name, AttributeKind::Input, UpdatePolicy::Passive, Strings());
    }
}

} // namespace velk::scenegraph
