/*
 * Registers the display options as input attributes, each with its default. The class adds no
 * fields, so the attributes are the only place where these settings are kept.
 */
#include "scenegraph/SGDisplaySettings.h"

#include "scene/Color.h"
#include "scene/NodeType.h"

namespace velk::scenegraph {

SGDisplaySettings::SGDisplaySettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::DisplaySettings, name)
{
    // Wireframe, skin weights, ground and flashlight start off; the other switches start on. A
    // default changed here changes what a newly made node shows.
    AddAttribute<bool>("GridVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("JointsVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("MeshesVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("WireframeVisibility", AttributeKind::Input, false);
    AddAttribute<bool>("ShadowsVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("SkinWeightsVisibility", AttributeKind::Input, false);
    AddAttribute<bool>("EffectorsVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("LightsVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("GroundVisibility", AttributeKind::Input, false);
    AddAttribute<bool>("EffTripodsVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("TexturesVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("FlashlightVisibility", AttributeKind::Input, false);
    AddAttribute<bool>("TrajectoryVisibility", AttributeKind::Input, true);
    // The defaults do not share one scale: the first three are factors of 1.0, while the gizmo and
    // font values start at 25, 10 and 24. A reset therefore has to restore them one by one.
    AddAttribute<double>("JointsSize", AttributeKind::Input, 1.0);
    AddAttribute<double>("IconsSize", AttributeKind::Input, 1.0);
    AddAttribute<double>("AmbientFactor", AttributeKind::Input, 1.0);
    AddAttribute<double>("GizmosSize", AttributeKind::Input, 25.0);
    AddAttribute<double>("GizmosSensitivity", AttributeKind::Input, 10.0);
    AddAttribute<double>("SelectionFontSize", AttributeKind::Input, 24.0);
    // The upper colour starts as a dark grey with three equal parts of 0.1, the lower one lighter,
    // with its third part raised to 0.7. The fourth part is 1.0 in both.
    AddAttribute<scene::Color>("BckgUpColor", AttributeKind::Input, scene::Color(0.1, 0.1, 0.1, 1.0));
    AddAttribute<scene::Color>("BckgDownColor", AttributeKind::Input, scene::Color(0.6, 0.6, 0.7, 1.0));
}

SGDisplaySettings::~SGDisplaySettings() = default;

} // namespace velk::scenegraph
