/*
 * Lays a prepared stroke along a chain of joints, one bone at a time from the parent down.
 * SetJoints first stores where the joints are and how their bones are twisted, then walks the
 * chain: it gives each bone a stretch of the stroke measured in pixels of stroke length, has
 * SetJoint turn the bone onto it, draws the stretch as feedback and calls RestoreChildDirection
 * for the next joint. The end of one stretch is carried over to the next bone, so the order of the
 * chain matters. Positions and twists go into the shared state, and the caller holds the scene
 * mutex.
 */
#include "command/SketchImpl.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Vec2.h"
#include "scene/Plane.h"
#include "scene/Point.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace {

// For stretches whose bone SetJoint could not fit; fitted ones get the caller's colour.
const scene::Color kFailureGrey(0.72, 0.72, 0.72, 1.0);
// In SetJoints these two mark the start and the end of a bone's stretch, whatever colour the chain
// is drawn in.
const scene::Color kFirstChainColor(0.93, 0.2, 0.0, 0.8);
const scene::Color kSecondChainColor(0.96, 0.54, 0.25, 0.8);
constexpr double kPositionCrossHalfSize = 0.02;

// The plane through the joint facing the camera; through the origin when the uuid names no node.
scene::Plane JointPlane(const std::string& joint)
{
    // The lookup comes first so that a position is asked only of a node that exists; an empty or
    // stale uuid takes the origin.
    const bool known = !joint.empty() && scenegraph::SceneGraph::GetInstance()->NodeExists(joint);
    return SceneImpl::GetCameraFacingPlane(known ? NodeImpl::GetWorldPosition(joint) : maths::Real3(0.0, 0.0, 0.0));
}

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

} // namespace

void SketchImpl::StoreInitialPositions(const std::vector<std::string>& chain)
{
    State& state = GetState();
    for (const std::string& joint : chain) {
        // A joint stored by an earlier chain is overwritten, so the latest call wins.
        state.initialPositions[joint] = NodeImpl::GetWorldPosition(joint);
    }
}

void SketchImpl::StoreTwistReferences(const std::vector<std::string>& chain)
{
    State& state = GetState();
    // Written as i + 1 < size because size() - 1 would wrap round for an empty chain. A chain A,
    // B, C stores the pairs (A, B) and (B, C); a single joint stores none.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        state.twistReferences[{ chain[i], chain[i + 1] }] = PostureImpl::GetTwist(chain[i], chain[i + 1]);
    }
}

maths::Real3 SketchImpl::ScreenToJointPlane(const maths::Real3& screenPoint, const std::string& joint)
{
    return ScreenToPlane(screenPoint, JointPlane(joint));
}

void SketchImpl::RestoreChildDirection(const std::string& child, const std::string& grandchild)
{
    const State& state = GetState();
    const auto childStart = state.initialPositions.find(child);
    const auto grandchildStart = state.initialPositions.find(grandchild);
    // Both joints need a position from StoreInitialPositions; without one there is no earlier
    // direction to compare with, and the child keeps its rotation.
    if (childStart == state.initialPositions.end() || grandchildStart == state.initialPositions.end()) {
        return;
    }
    maths::Real3 now = NodeImpl::GetWorldPosition(grandchild) - NodeImpl::GetWorldPosition(child);
    maths::Real3 before = grandchildStart->second - childStart->second;
    now.Normalize();
    before.Normalize();
    maths::Quaternion turn = now.RotationTo(before) * JointImpl::GetParentRotation(child);
    turn.Normalize();
    maths::Quaternion local = turn * JointImpl::GetLocalRotation(child).GetQuaternion();
    JointImpl::SetLocalRotation(child, maths::QuatExpMap(local));
}

int SketchImpl::DrawStrokePiece(
    const scene::Stroke& stroke, const std::string& joint, const scene::Color& color, double from, double to)
{
    if (stroke.IsEmpty()) {
        return 1;
    }
    // One plane serves the whole piece, so its points share the depth of the given joint.
    const scene::Plane plane = JointPlane(joint);
    scene::Polyline piece("Polyline");
    const auto add = [&](const maths::Real3& screenPoint) {
        piece.AddPoint(scene::Point(ScreenToPlane(screenPoint, plane), color));
    };
    // Entry i is the stroke length at the start of segment i and entry i + 1 at its end, hence one
    // more entry than segments. With lengths 0, 10, 25, 40, from 5 and to 30, the piece gets the
    // points at 5, 10, 25 and 30; the last lies a third of the way along its segment, (30 - 25) /
    // 15.
    const std::vector<double>& lengths = stroke.GetCumulativeLengths();
    for (std::size_t i = 0; i < stroke.GetLineCount(); ++i) {
        const double c0 = lengths[i];
        const double c1 = lengths[i + 1];
        if (to < c0) {
            break;
        }
        if (c1 < from) {
            continue;
        }
        const scene::Line segment = stroke.GetLine(i);
        // A segment of no length would divide by zero; its start is taken instead.
        const auto at = [&](double length) { return segment.PointAt(c1 > c0 ? (length - c0) / (c1 - c0) : 0.0); };
        if (c0 <= from && from < c1) {
            add(at(from));
        }
        if (from < c0) {
            add(segment.GetStart());
        }
        if (c0 <= to && to <= c1) {
            add(at(to));
        }
    }
    piece.SetWidth(GetState().settings.sketchWidth);
    // The uuid is recorded in the shared state, so the piece goes with the other feedback nodes.
    AddDebugPolyline(piece);
    return 0;
}

int SketchImpl::SetJoints(const scene::Stroke& stroke, const std::vector<std::string>& chain, const scene::Color& color)
{
    State& state = GetState();
    const Settings& settings = state.settings;
    Log("SetJoints: Sketching: " + std::to_string(settings.sketchingMode));
    Log("SetJoints: Tracking: " + std::to_string(settings.trackingMode));
    Log("SetJoints: Begin");
    Log("SetJoints: Renormalization: " + Flag(settings.renormalize));
    Log("SetJoints: Window: " + Flag(settings.window));
    if (stroke.IsEmpty()) {
        Log("SetJoints: Return. Stroke is empty");
        return -1;
    }
    if (chain.size() < 2) {
        Log("SetJoints: Return. Chain is too small");
        return -2;
    }
    if (!stroke.IsPrepared()) {
        Log("SetJoints: Return. Stroke not parametrized");
        return -3;
    }
    // Both are stored before the first bone turns, since turning a joint moves those below it. The
    // checks above return before anything is stored.
    StoreInitialPositions(chain);
    StoreTwistReferences(chain);
    const double total = stroke.GetLength();

    double strokeLength = 0.0;
    double prevBoneLength = 0.0;
    double prevInflT = 0.0;
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const std::string& joint = chain[i];
        const std::string& child = chain[i + 1];
        Log("SetJoints: " + NodeImpl::GetName(joint) + " " + NodeImpl::GetName(child));
        Log("SetJoints: strokeLength: " + LogText(strokeLength));
        Log("SetJoints: prevBoneLength: " + LogText(prevBoneLength));
        Log("SetJoints: prevInflT: " + LogText(prevInflT));
        // Read anew for each bone, because the bones fitted before it may have moved these joints.
        const JointPoint jointPoint = PostureImpl::GetScreenPoint(joint);
        const JointPoint childPoint = PostureImpl::GetScreenPoint(child);

        // With renormalisation the start is looked up on the stroke, from the joint's screen
        // position, the bone lengths summed so far and a third of the previous bone. Otherwise the
        // bone starts exactly where the last stretch ended.
        const double jointT = settings.renormalize
            ? stroke.GetClosestLengthNear(jointPoint.screenPosition, strokeLength, prevBoneLength / 3.0)
            : prevInflT;
        Log("SetJoints: jointT: " + LogText(jointT));
        // Joints further down get no fit, yet the result is 0. Without renormalisation or window,
        // bones of 60, 50 and 40 on a stroke of 100 take 0 to 60 and 60 to 100; the third would
        // start at 100 and ends the walk.
        if (total <= jointT) {
            Log("SetJoints: Exhausted stroke - break");
            return 0;
        }

        double boneLength = (jointPoint.screenPosition - childPoint.screenPosition).Length();
        if (settings.sketchingMode == 1) {
            // The length the bone would have on screen lying flat in the plane facing the camera.
            maths::Real3 u;
            maths::Real3 v;
            SceneImpl::GetCameraFacingPlane(jointPoint.worldPosition).GetBasis(u, v);
            u.Normalize();
            // The bone's world length is laid along one axis of the plane and measured in pixels,
            // so a bone pointing at the camera does not shrink to almost nothing.
            u = u * (jointPoint.worldPosition - childPoint.worldPosition).Length();
            const maths::Vec2 flat = SceneImpl::NDCToScreen(jointPoint.worldPosition + u);
            boneLength = (maths::Real3(flat.x, flat.y, 0.0) - jointPoint.screenPosition).Length();
        }
        const double nominalEnd = jointT + boneLength;
        // A bone that cannot move the stroke position on (zero, too short or not a number) is passed over.
        if (!(boneLength > 0.0) || !(nominalEnd > jointT)) {
            Log("SetJoints: Bone length is zero");
            // None of the carried values change, so the next bone starts from the same place on
            // the stroke.
            continue;
        }
        Log("SetJoints: Length: " + LogText(boneLength));
        Log("SetJoints: T: " + LogText(nominalEnd));

        double inflT = nominalEnd;
        if (settings.window) {
            const double sharpest = stroke.GetHighCurvature(nominalEnd, boneLength / 3.0);
            // A bend before the bone's start is ignored, as the stretch would run backwards. With
            // jointT 40 and a bone of 30, the nominal end is 70: a bend at 64 moves the end there,
            // one at 38 leaves it at 70.
            if (sharpest >= jointT) {
                inflT = sharpest;
            }
        }
        // Clamped after the bend is chosen, so neither end can pass the end of the stroke.
        inflT = std::min(inflT, total);
        Log("SetJoints: inflT: " + LogText(inflT));

        const maths::Real3 a = stroke.LinearPointAt(jointT);
        const maths::Real3 b = stroke.LinearPointAt(inflT);
        if (settings.visual) {
            AddDebugCross(ScreenToJointPlane(a, state.startJoints), kPositionCrossHalfSize, kFirstChainColor);
            AddDebugCross(ScreenToJointPlane(b, state.startJoints), kPositionCrossHalfSize, kSecondChainColor);
        }
        maths::Quaternion rotation;
        double distance = 0.0;
        const int fitted = SetJoint(joint, child, jointPoint.worldPosition, childPoint.worldPosition, a, b,
            settings.trackingMode, rotation, distance);
        // Drawn from the last stretch's end, not from jointT, so the pieces join up even when
        // renormalisation moved the bone's start.
        DrawStrokePiece(stroke, state.startJoints, fitted == 0 ? color : kFailureGrey, prevInflT, inflT);

        // Sums the bones' own lengths, not the stretches used, which a bend or the stroke's end
        // can change. A bone that failed to fit counts too.
        strokeLength += boneLength;
        // The last bone's child has no further joint in the chain to point at: in A, B, C only B
        // is handled, after A has turned.
        if (i + 2 < chain.size()) {
            RestoreChildDirection(child, chain[i + 2]);
        }
        prevInflT = inflT;
        prevBoneLength = boneLength;
    }
    return 0;
}

} // namespace velk::command
