/*
 * Sets up a settings node with two inputs, one for joints and one for lights, each a list of
 * strings that starts empty.
 */
#include "scenegraph/SGCopyPasteSettings.h"

#include "scene/NodeType.h"

#include <vector>

namespace velk::scenegraph {

SGCopyPasteSettings::SGCopyPasteSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::CopyPasteSettings, name)
{
    AddAttribute<std::vector<std::string>>("Joint", AttributeKind::Input, {});
    AddAttribute<std::vector<std::string>>("Light", AttributeKind::Input, {});
}

SGCopyPasteSettings::~SGCopyPasteSettings() = default;

} // namespace velk::scenegraph
