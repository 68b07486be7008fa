/*
 * Registers the FBX import and export options as input attributes with their defaults, and keeps
 * no other state.
 */
#include "scenegraph/SGFbxOptionsSettings.h"

#include "scene/NodeType.h"

namespace velk::scenegraph {

SGFbxOptionsSettings::SGFbxOptionsSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::FbxOptionsSettings, name)
{
    AddAttribute<double>("FbxImportScaling", AttributeKind::Input, 1.0);
    AddAttribute<bool>("FbxImportLights", AttributeKind::Input, true);
    AddAttribute<bool>("FbxImportCameras", AttributeKind::Input, false);
    // These four are plain integers, so the attribute type does not limit them to valid choices.
    // FbxFileVersion starts at 1, the other three at 0.
    AddAttribute<int>("FramesRangeMode", AttributeKind::Input, 0);
    AddAttribute<int>("BakeMode", AttributeKind::Input, 0);
    AddAttribute<int>("FileFormat", AttributeKind::Input, 0);
    AddAttribute<int>("FbxFileVersion", AttributeKind::Input, 1);
}

SGFbxOptionsSettings::~SGFbxOptionsSettings() = default;

} // namespace velk::scenegraph
