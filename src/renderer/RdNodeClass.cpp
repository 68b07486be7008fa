/*
 * Translates a scene node type into the class code of a render object. SetType searches the code
 * table first, then tells apart the types it knows but cannot render from those it does not know,
 * tracing a message for both.
 */
#include "renderer/RdNodeClass.h"

#include "common/PrintMessage.h"
#include "scene/NodeType.h"

#include <algorithm>
#include <utility>

namespace velk::renderer {

namespace {

using namespace scene::NodeTypes;

// Several types may share a code, as Polyline and Trail do, so a code cannot always be turned back
// into its node type.
const std::pair<int, int> kClassCodes[]
    = { { Light, 1 }, { Line, 2 }, { Plane, 3 }, { NumIKEffector, 4 }, { NumIKManager, 5 }, { Annotation, 6 },
          { SelectionGroup, 7 }, { Polyline, 8 }, { Trail, 8 }, { Joint, 9 }, { TAnimCurve, 12 }, { Trajectory, 12 },
          { RAnimCurve, 13 }, { ExpMapAnimCurve, 14 }, { StaticTrajectory, 15 }, { SmartFoot, 16 } };

// Types that have no render object of this kind: the code stays as it is.
const int kNotRenderable[] = { NoType, Node, Transform, Camera, Material, Circle, NumIKPositionEffector,
    NumIKOrientationEffector, Stroke, StaticPose, DynamicPose, DeltaPose, Point, Barycenter, Diff, Branch, ToolSettings,
    DisplaySettings, PosesSequence };

} // namespace

void RdNodeClass::SetType(int nodeType)
{
    const auto known = std::find_if(std::begin(kClassCodes), std::end(kClassCodes),
        [nodeType](const std::pair<int, int>& row) { return row.first == nodeType; });
    if (known != std::end(kClassCodes)) {
        m_ClassCode = known->second;
    } else if (nodeType == Mesh) {
        common::PrintMessage(2, "Todo...\n");
    } else if (std::find(std::begin(kNotRenderable), std::end(kNotRenderable), nodeType) != std::end(kNotRenderable)) {
        // m_ClassCode is left alone here: an object holding 8 that is given Camera still holds 8.
        common::PrintMessage(2, "Type is not a renderable one (%d).\n", nodeType);
    } else {
        common::PrintMessage(2, "Type is not implemented in RdNode (%d).\n", nodeType);
        // Unlike the branches above, this clears a code left by an earlier call.
        m_ClassCode = 0;
    }
}

} // namespace velk::renderer
