#include "scenegraph/ViewState.h"

#include "scene/NodeType.h"

namespace velk::scenegraph {

namespace {

namespace T = scene::NodeTypes;

struct ViewStateRow {
    int nodeType;
    std::string_view attribute;
};

// Playing, scrubbing and stepping move the frame; orbits, pans, zooms, snaps and the window's size place the camera;
// F2 and F3 switch the view; the curve editor pans and zooms its own view and derives the pointer's scales from
// the window; clicks select nodes and keys and switch root selection; the tool keys pick the tool, its axis and its
// space. Everything else a file holds is the user's work: the character, its keys and controls, and every setting
// of a panel, the display's included.
constexpr ViewStateRow kViewState[] = {
    { T::Time, "CurrentFrame" },
    { T::Camera, "Position" },
    { T::Camera, "Orientation" },
    { T::Camera, "LookAt" },
    { T::Camera, "AngleX" },
    { T::Camera, "AngleY" },
    { T::Camera, "OrthoWidth" },
    { T::Camera, "Width" },
    { T::Camera, "Height" },
    { T::SceneSettings, "SceneMode" },
    { T::AnimCurvesViewSettings, "Offset" },
    { T::AnimCurvesViewSettings, "Scale" },
    { T::AnimCurvesViewSettings, "AcvPlaybackZoom" },
    { T::AnimCurvesViewSettings, "OffsetSensitivity" },
    { T::AnimCurvesViewSettings, "ScaleSensitivity" },
    { T::AnimCurvesViewSettings, "UnprojectTranslation" },
    { T::AnimCurvesViewSettings, "UnprojectRotation" },
    { T::AnimCurvesViewSettings, "UnprojectTime" },
    { T::SelectionGroup, "Nodes" },
    { T::SelectionGroup, "Leader" },
    { T::SelectionGroup, "Active" },
    { T::ToolSettings, "Brush" },
    { T::ToolSettings, "ManipulationMode" },
    { T::ToolSettings, "Space" },
};

} // namespace

bool IsViewState(int nodeType, std::string_view attribute)
{
    for (const ViewStateRow& row : kViewState) {
        if (row.nodeType == nodeType && row.attribute == attribute) {
            return true;
        }
    }
    return false;
}

} // namespace velk::scenegraph
