/*
 * Declares the scene-wide inputs with their default values; evaluation and naming come from
 * SGSettingsNode, so a new setting needs just another AddAttribute call in the constructor.
 */
#include "scenegraph/SGSceneSettings.h"

#include "scene/Color.h"
#include "scene/NodeType.h"

namespace velk::scenegraph {

SGSceneSettings::SGSceneSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::SceneSettings, name)
{
    AddAttribute<double>("UnitSystemScale", AttributeKind::Input, 1.0);
    AddAttribute<scene::Color>("GlobalAmbient", AttributeKind::Input, scene::Color(0.6, 0.6, 0.6, 1.0));
    AddAttribute<int>("SceneMode", AttributeKind::Input, 0);
}

SGSceneSettings::~SGSceneSettings() = default;

} // namespace velk::scenegraph
