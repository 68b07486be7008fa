/*
 * Declares the settings of an animation-curve view as input attributes with their starting values.
 * The constructor does all the work: the class computes nothing and keeps no members for the
 * values, so they are reached through the attribute names, and renaming one affects whoever looks
 * it up.
 */
#include "scenegraph/SGAnimCurvesViewSettings.h"

#include "scene/NodeType.h"

namespace velk::scenegraph {

SGAnimCurvesViewSettings::SGAnimCurvesViewSettings(const std::string& name)
    : SGSettingsNode(scene::NodeTypes::AnimCurvesViewSettings, name)
{
    AddAttribute<double>("Scale", AttributeKind::Input, 1.0);
    AddAttribute<double>("ScaleSensitivity", AttributeKind::Input, 1.0);
    AddAttribute<double>("Offset", AttributeKind::Input, 0.0);
    AddAttribute<double>("OffsetSensitivity", AttributeKind::Input, 1.0);
    // One conversion factor for each kind of quantity: rotation starts at 90, while translation
    // and time start at 1.
    AddAttribute<double>("UnprojectTranslation", AttributeKind::Input, 1.0);
    AddAttribute<double>("UnprojectRotation", AttributeKind::Input, 90.0);
    AddAttribute<double>("UnprojectTime", AttributeKind::Input, 1.0);
    // Each translation and rotation channel has its own flag, and a new node shows all six.
    AddAttribute<bool>("TxVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("TyVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("TzVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("RxVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("RyVisibility", AttributeKind::Input, true);
    AddAttribute<bool>("RzVisibility", AttributeKind::Input, true);
    // This range belongs to the view and starts at 0 to 25, independent of any other playback
    // range.
    AddAttribute<double>("AcvPlaybackStart", AttributeKind::Input, 0.0);
    AddAttribute<double>("AcvPlaybackEnd", AttributeKind::Input, 25.0);
    AddAttribute<double>("AcvPlaybackZoom", AttributeKind::Input, 1.0);
    AddAttribute<double>("AcvLayerOpacity", AttributeKind::Input, 80.0);
}

SGAnimCurvesViewSettings::~SGAnimCurvesViewSettings() = default;

} // namespace velk::scenegraph
