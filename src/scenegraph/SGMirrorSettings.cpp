/*
 * Declares the three mirror inputs on a settings node, starting from an automatic plane, the
 * opposite direction and the mirror operation; there is no model object behind them and no
 * evaluation here.
 */
#include "scenegraph/SGMirrorSettings.h"

#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

namespace velk::scenegraph {

SGMirrorSettings::SGMirrorSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::MirrorSettings, name)
{
    AddAttribute<scene::MirrorPlane>("ReferencePlane", AttributeKind::Input, scene::MirrorPlane::Auto);
    AddAttribute<scene::MirrorDirection>("Direction", AttributeKind::Input, scene::MirrorDirection::Opposite);
    AddAttribute<scene::MirrorOperation>("Operation", AttributeKind::Input, scene::MirrorOperation::Mirror);
}

SGMirrorSettings::~SGMirrorSettings() = default;

} // namespace velk::scenegraph
