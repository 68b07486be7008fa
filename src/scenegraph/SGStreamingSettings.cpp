/*
 * Declares the inputs of the streaming settings with their starting values. The class adds no
 * evaluation step of its own, so the attributes themselves are where the current values are held.
 */
#include "scenegraph/SGStreamingSettings.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

namespace velk::scenegraph {

SGStreamingSettings::SGStreamingSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::StreamingSettings, name)
{
    AddAttribute<scene::StreamingMode>("StreamingMode", AttributeKind::Input, scene::StreamingMode::Deactivated);
    AddAttribute<int>("StreamingFPS", AttributeKind::Input, 15);
    // StreamInactive and SendInactive are separate switches with opposite starting values, off and
    // on, so neither can be read in place of the other.
    AddAttribute<bool>("StreamInactive", AttributeKind::Input, false);
    AddAttribute<bool>("SendInactive", AttributeKind::Input, true);
    AddAttribute<std::string>("NamesRemappingPrefix", AttributeKind::Input, std::string());
    AddAttribute<std::string>("NamesRemappingSuffix", AttributeKind::Input, std::string());
    AddAttribute<scene::StreamingJointOrientMode>(
        "JointOrientMode", AttributeKind::Input, scene::StreamingJointOrientMode::Keep);
    AddAttribute<scene::Space>("StreamingJointSpace", AttributeKind::Input, scene::Space::Parent);
}

SGStreamingSettings::~SGStreamingSettings() = default;

} // namespace velk::scenegraph
