/*
 * Sets up a settings node that is nothing but inputs and their defaults. The constructor registers
 * each attribute on the base node, and the class holds no attribute pointers and no evaluation
 * step of its own.
 */
#include "scenegraph/SGGhostsViewSettings.h"

#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

namespace velk::scenegraph {

SGGhostsViewSettings::SGGhostsViewSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::GhostsViewSettings, name)
{
    // Off by default, so a new node asks for no ghosts until this is set.
    AddAttribute<bool>("Visibility", AttributeKind::Input, false);
    // Its readers read it directly: changing the mode never dirties the node.
    AddAttribute<scene::GhostsViewMode>(
        "ViewMode", AttributeKind::Input, UpdatePolicy::Passive, scene::GhostsViewMode::OnFrames);
    AddAttribute<double>("StartFrame", AttributeKind::Input, 0.0);
    AddAttribute<double>("EndFrame", AttributeKind::Input, 25.0);
    AddAttribute<double>("Snapping", AttributeKind::Input, 1.0);
    // The single-precision 0.2 widened, as scene files hold it.
    AddAttribute<double>("Intensity", AttributeKind::Input, static_cast<double>(0.2f));
    // Read as red, green, blue and alpha, the preceding pair goes from opaque red to
    // half-transparent yellow, the following pair from opaque green to half-transparent cyan.
    AddAttribute<scene::Color>("PrecedingStartColor", AttributeKind::Input, scene::Color(1.0, 0.0, 0.0, 1.0));
    AddAttribute<scene::Color>("PrecedingEndColor", AttributeKind::Input, scene::Color(1.0, 1.0, 0.0, 0.5));
    AddAttribute<scene::Color>("FollowingStartColor", AttributeKind::Input, scene::Color(0.0, 1.0, 0.0, 1.0));
    AddAttribute<scene::Color>("FollowingEndColor", AttributeKind::Input, scene::Color(0.0, 1.0, 1.0, 0.5));
}

SGGhostsViewSettings::~SGGhostsViewSettings() = default;

} // namespace velk::scenegraph
