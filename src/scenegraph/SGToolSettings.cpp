/*
 * Declares the three tool choices as inputs that start with the sketch brush, no manipulation mode
 * and world space; the class adds no evaluation step of its own.
 */
#include "scenegraph/SGToolSettings.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

namespace velk::scenegraph {

SGToolSettings::SGToolSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::ToolSettings, name)
{
    AddAttribute<scene::Brush>("Brush", AttributeKind::Input, scene::Brush::Sketch);
    AddAttribute<scene::ManipulationMode>("ManipulationMode", AttributeKind::Input, scene::ManipulationMode::None);
    AddAttribute<scene::Space>("Space", AttributeKind::Input, scene::Space::World);
}

SGToolSettings::~SGToolSettings() = default;

} // namespace velk::scenegraph
