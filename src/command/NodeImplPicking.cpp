/*
 * Turns clicks and rectangle drags in the viewport into changes of the default nodes selection
 * group. A click asks the renderer for one node type after another and hands the first hit to
 * SceneImpl, unless a pinned effector or a gizmo claims the click. A drag is one
 * StartSelectByRect, which records what was selected, followed by SelectByRect for the rectangle's
 * successive sizes. Both share gStartSelection, and every SelectByRect rebuilds the group as that
 * start plus the nodes now inside. Both refuse to work while the group is inactive.
 */
#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scene/Plane.h"
#include "scene/SceneEnumerations.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace velk::command {

namespace pickingworkers {

namespace T = scene::NodeTypes;
using UuidList = std::vector<std::string>;

// Handed to the renderer for each type a click tries, so no type is easier to hit than another.
constexpr double kPickTolerance = 5.0;
// Added on all four sides, so a drag that has not moved yet still covers an area: a start and end
// at (100, 100) give 90 to 110 both ways.
constexpr double kRectangleMargin = 10.0;
// What each handle variable holds before the renderer is asked; a value that differs afterwards
// means a handle is under the cursor.
constexpr int kNoHandle = 7;

// The selection when the current rectangle drag began; touched only under the scene mutex.
UuidList gStartSelection;

std::string NodesGroup()
{
    return SceneImpl::GetDefaultNodesSelectionGroup();
}

// Returns true when the caller must give up, after telling the user why. The fallback is false, so
// a group without the attribute counts as inactive.
bool RefuseWhenInactive()
{
    if (attributes::Read<bool>(NodesGroup(), "Active", false)) {
        return false;
    }
    gLogger.Report(QStringLiteral("Cannot change selection when default selection group is not active."),
        QStringLiteral("Please activate default selection group."), Logger::Warning);
    return true;
}

// The mode as a number: callers compare it with 0 for a node that is not pinned.
int PinningMode(const std::string& node)
{
    return static_cast<int>(attributes::Read<scene::PinningMode>(node, "PinningMode", scene::PinningMode::None));
}

bool Contains(const UuidList& list, const std::string& uuid)
{
    return std::find(list.begin(), list.end(), uuid) != list.end();
}

// Joints free of a pinned controller, then the pinned effectors and smart feet, then the lights.
UuidList SelectableNodes()
{
    // The order of this list matters: SelectByRect appends new nodes in it and makes the last one
    // the leader. When a joint and a light enter the rectangle together, the light leads.
    UuidList nodes;
    for (const std::string& joint : SceneImpl::GetNodes(T::Joint)) {
        const UuidList attached = NodeImpl::GetConnectedNodes(joint, "Self", "AttachedJoint");
        // A joint under a pinned controller is left out, in line with ClickOnJoint, which refuses
        // it under a pinned effector.
        if (attached.empty() || PinningMode(attached.front()) == 0) {
            nodes.push_back(joint);
        }
    }
    for (int type : { T::NumIKEffector, T::SmartFoot }) {
        for (const std::string& node : SceneImpl::GetNodes(type)) {
            if (PinningMode(node) != 0) {
                nodes.push_back(node);
            }
        }
    }
    const UuidList lights = SceneImpl::GetNodes(T::Light);
    nodes.insert(nodes.end(), lights.begin(), lights.end());
    return nodes;
}

bool GizmoHandleUnder(double x, double y)
{
    int translation = kNoHandle;
    int rotation = kNoHandle;
    int scale = kNoHandle;
    CommandImpl::GetRenderer()->GetManipulationMode(x, y, translation, rotation, scale);
    return translation != kNoHandle || rotation != kNoHandle || scale != kNoHandle;
}

// The joint path of a click: refused under a pinned effector, selected with its descendants on request.
// `handled` tells whether the click ends here.
std::string ClickOnJoint(
    const std::string& joint, bool eraseGroup, bool selectChildren, bool toggleIfSelected, bool& handled)
{
    // Two of the three ways through end the click here, so true is the starting value; only a
    // plain joint sets it back to false.
    handled = true;
    const UuidList attached = NodeImpl::GetConnectedNodes(joint, "Self", "AttachedJoint");
    if (!attached.empty()) {
        for (const std::string& node : attached) {
            if (attributes::Graph()->GetNode(T::NumIKEffector, node) != nullptr && PinningMode(node) != 0) {
                const QString name = QString::fromStdString(NodeImpl::GetName(joint));
                gLogger.Report(name + QStringLiteral(" is controlled by some effector so it cannot be picked."),
                    QStringLiteral("Please delete effector before picking ") + name, Logger::Warning);
                // The empty answer comes with `handled` still true, so SelectByClick returns it at
                // once and the selection stays as it was.
                return std::string();
            }
        }
        // A joint with attached nodes, none of them a pinned effector, is selected alone:
        // selectChildren is not looked at on this path.
        SceneImpl::SelectByUuidAndUpdateInfluences(joint, eraseGroup, toggleIfSelected);
        return joint;
    }
    if (selectChildren) {
        // The clicked joint goes first and its descendants follow. The toggle request is not
        // passed on here, as the whole branch is selected at once.
        UuidList list { joint };
        const UuidList below = JointImpl::GetDescendants(joint, false);
        list.insert(list.end(), below.begin(), below.end());
        SceneImpl::SelectByUuids(list, eraseGroup, false);
        return joint;
    }
    // A plain joint goes back to SelectByClick, which still has to rule out a gizmo under the
    // cursor before it selects.
    handled = false;
    return joint;
}

// Inside the grown rectangle, projected through the default camera.
bool Inside(const std::string& node, double x0, double y0, double x1, double y1)
{
    // The node's origin alone is tested, not its drawn shape: a light whose icon overlaps the
    // rectangle stays out while its origin is outside.
    const maths::Real3 world
        = attributes::Read<maths::Matrix4x4>(node, "WorldTransform", maths::Matrix4x4()).GetTranslation();
    const maths::Vec2 pixel = SceneImpl::NDCToScreen(world);
    // The borders count as inside. The test needs x0 <= x1 and y0 <= y1, which SelectByRect
    // ensures with min and max.
    return x0 <= pixel.x && pixel.x <= x1 && y0 <= pixel.y && pixel.y <= y1;
}

void ShowRectangle(double x0, double y0, double x1, double y1)
{
    // The rectangle is drawn in the world, on the plane through the origin that faces the default
    // camera, so each screen corner is cast onto that plane.
    const maths::Quaternion orientation
        = attributes::Read<maths::Quaternion>(SceneImpl::GetDefaultCamera(), "Orientation", maths::Quaternion());
    const maths::Real3 normal = maths::Real3(0.0, 0.0, 1.0) * orientation.ToMatrix3x3();
    const scene::Plane plane(maths::Real3(0.0, 0.0, 0.0), normal);
    std::vector<maths::Real3> corners;
    // The corners go round the outline, not row by row, or the line would cross itself.
    for (const maths::Vec2& corner :
        { maths::Vec2(x0, y0), maths::Vec2(x0, y1), maths::Vec2(x1, y1), maths::Vec2(x1, y0) }) {
        corners.push_back(plane.Intersect(SceneImpl::UnprojectScreenPoint(corner)));
    }
    // The first corner again closes the outline: five points for four sides.
    corners.push_back(corners.front());
    CommandImpl::GetRenderer()->SetSelectionRectangle(corners);
}

} // namespace pickingworkers

std::string NodeImpl::Pick(double x, double y, int nodeType, double tolerance)
{
    return CommandImpl::GetRenderer()->Pick(x, y, nodeType, tolerance).uuid;
}

std::string NodeImpl::SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected)
{
    using namespace pickingworkers;
    // The scene mode is tested first, so a click in another mode is dropped without the warning
    // about the inactive group.
    if (SceneImpl::GetSceneMode() != 0 || RefuseWhenInactive()) {
        return std::string();
    }
    std::string picked;
    // Controllers come before joints because they sit on them: a joint tried first would take the
    // clicks meant for its effector. The first type that gives a hit ends the search.
    for (int type : { T::Pivot, T::SmartFoot, T::NumIKEffector }) {
        picked = Pick(x, y, type, kPickTolerance);
        if (!picked.empty()) {
            break;
        }
    }
    if (picked.empty()) {
        picked = Pick(x, y, T::Joint, kPickTolerance);
        if (!picked.empty()) {
            bool handled = false;
            const std::string answer = ClickOnJoint(picked, eraseGroup, selectChildren, toggleIfSelected, handled);
            if (handled) {
                return answer;
            }
        }
    }
    // Lights and trajectories are tried only while nothing else was hit, the light first.
    for (int type : { T::Light, T::Trajectory }) {
        if (picked.empty()) {
            picked = Pick(x, y, type, kPickTolerance);
        }
    }
    // A click on a gizmo handle starts a manipulation, never a selection change; nor does a click that hits
    // nothing but the inside of a gizmo, so that a rotation started there keeps its selection.
    if (GizmoHandleUnder(x, y)) {
        return std::string();
    }
    if (picked.empty() && CommandImpl::GetRenderer()->IsGizmoHovered()) {
        return std::string();
    }
    // `picked` may be empty here: a click on nothing, away from the gizmo, still reaches the
    // selection with the caller's eraseGroup.
    SceneImpl::SelectByUuidAndUpdateInfluences(picked, eraseGroup, toggleIfSelected);
    return picked;
}

void NodeImpl::StartSelectByRect(bool eraseGroup, CommandStatus& status)
{
    using namespace pickingworkers;
    status = status::NothingDone;
    if (RefuseWhenInactive()) {
        return;
    }
    if (eraseGroup) {
        // An erasing drag starts from nothing, so the remembered start must be emptied along with
        // the group.
        SceneImpl::DeselectAll(status);
        gStartSelection.clear();
        return;
    }
    // The drag adds to these nodes; SelectByRect keeps them at the front of the group.
    gStartSelection = attributes::Read<UuidList>(NodesGroup(), "Nodes", UuidList());
    status = status::Unchanged;
}

// Rebuilds the group for the rectangle's present size. With A selected at the start and outside
// the rectangle, the group at A, B, C and the rectangle now over C and D, B is dropped, C kept and
// D added: the group becomes A, C, D, the leader D and the status Changed.
void NodeImpl::SelectByRect(
    double startX, double startY, double endX, double endY, bool drawRect, CommandStatus& status)
{
    using namespace pickingworkers;
    status = status::NothingDone;
    if (RefuseWhenInactive()) {
        return;
    }
    const double x0 = std::min(startX, endX) - kRectangleMargin;
    const double x1 = std::max(startX, endX) + kRectangleMargin;
    const double y0 = std::min(startY, endY) - kRectangleMargin;
    const double y1 = std::max(startY, endY) + kRectangleMargin;
    UuidList entered;
    for (const std::string& node : SelectableNodes()) {
        if (Inside(node, x0, y0, x1, y1)) {
            entered.push_back(node);
        }
    }
    const std::string group = NodesGroup();
    const UuidList current = attributes::Read<UuidList>(group, "Nodes", UuidList());
    // Another command shortened the selection during the drag: the drag goes on from what is selected now.
    if (current.size() < gStartSelection.size()) {
        gStartSelection = current;
    }
    // What the drag itself added so far: everything behind the start selection, which this method
    // writes first.
    const UuidList added(current.begin() + static_cast<std::ptrdiff_t>(gStartSelection.size()), current.end());
    UuidList kept;
    for (const std::string& node : added) {
        const auto found = std::find(entered.begin(), entered.end(), node);
        if (found != entered.end()) {
            // Taking the kept nodes out of `entered` leaves only the new ones there, which the
            // status and the leader below rely on.
            entered.erase(found);
            kept.push_back(node);
        }
    }
    // Unchanged needs both: nothing new came in and nothing added earlier fell out.
    status = entered.empty() && kept.size() == added.size() ? status::Unchanged : status::Changed;
    UuidList nodes = gStartSelection;
    nodes.insert(nodes.end(), kept.begin(), kept.end());
    nodes.insert(nodes.end(), entered.begin(), entered.end());
    attributes::Write<UuidList>(group, "Nodes", nodes);
    const std::string leader = attributes::Read<std::string>(group, "Leader", std::string());
    // An empty group has no leader, and the newest node takes over when there is one. Otherwise
    // the leader stays unless it left the group, and then the last node replaces it.
    if (nodes.empty()) {
        attributes::Write<std::string>(group, "Leader", std::string());
    } else if (!entered.empty()) {
        attributes::Write<std::string>(group, "Leader", entered.back());
    } else if (!Contains(nodes, leader)) {
        attributes::Write<std::string>(group, "Leader", nodes.back());
    }
    // Influences follow the selection, so they are recomputed only when it changed and not on each
    // mouse move.
    if (status == status::Changed) {
        SceneImpl::UpdateInfluences();
    }
    // The grown rectangle is drawn, the same one the nodes were tested against.
    if (drawRect) {
        ShowRectangle(x0, y0, x1, y1);
    }
}

// With the start emptied, a SelectByRect that no StartSelectByRect preceded treats the whole group
// as added by the drag and drops what lies outside the rectangle.
void CommandState::ResetRectangleSelection()
{
    pickingworkers::gStartSelection.clear();
}

} // namespace velk::command
