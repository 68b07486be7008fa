/*
 * Declares the sketching inputs and their defaults, and leaves evaluation to SGSettingsNode, whose
 * steps do no work.
 */
#include "scenegraph/SGSketchSettings.h"

#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"

namespace velk::scenegraph {

SGSketchSettings::SGSketchSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::SketchSettings, name)
{
    // The type given here matters as much as the name. A typed lookup that casts to
    // SGAttribute<T>, as SGSpline::Typed does, yields null on a mismatch: BrushThreshold is an
    // int, so asking for it as a double would not give 10.0.
    AddAttribute<scene::SketchingMode>("SketchingMode", AttributeKind::Input, scene::SketchingMode::KeepDepth);
    AddAttribute<scene::TrackingMode>("TrackingMode", AttributeKind::Input, scene::TrackingMode::Trajectory);
    AddAttribute<bool>("Visual", AttributeKind::Input, false);
    AddAttribute<bool>("Verbose", AttributeKind::Input, false);
    AddAttribute<bool>("Renormalize", AttributeKind::Input, true);
    AddAttribute<bool>("Window", AttributeKind::Input, true);
    AddAttribute<bool>("CameraNormal", AttributeKind::Input, true);
    AddAttribute<bool>("Twist", AttributeKind::Input, true);
    AddAttribute<bool>("AutoBranch", AttributeKind::Input, true);
    AddAttribute<bool>("PrevAutoBranch", AttributeKind::Input, true);
    AddAttribute<int>("BrushThreshold", AttributeKind::Input, 10);
    AddAttribute<scene::Color>("SketchColor", AttributeKind::Input, scene::Color(0.93, 0.2, 0.0, 0.8));
    AddAttribute<double>("SketchWidth", AttributeKind::Input, 5.0);
}

SGSketchSettings::~SGSketchSettings() = default;

} // namespace velk::scenegraph
