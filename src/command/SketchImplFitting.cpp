/*
 * Works out how one joint must turn so that its bone follows a piece of the stroke.
 * ComputeRotation chooses the piece, from the stroke point nearest the joint to a bend about one
 * bone length on. SetJoint projects it into the plane of the circle the child can reach, meets
 * line and circle there and writes the turn into the joint. ComputeRotation only tries: it puts
 * the joint's rotation back afterwards and returns a scored Candidate. Modes and twist references
 * come from the shared State.
 */
#include "command/SketchImpl.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/QuatExpMap.h"
#include "maths/Vec2.h"
#include "scene/Circle.h"
#include "scene/Plane.h"

#include <QString>

#include <cmath>

namespace velk::command {

namespace {

const scene::Color kRed(1.0, 0.0, 0.0, 1.0);
const scene::Color kGreen(0.0, 1.0, 0.0, 1.0);
const scene::Color kBlue(0.0, 0.0, 1.0, 1.0);
const scene::Color kYellow(1.0, 1.0, 0.0, 1.0);
const scene::Color kWhite(1.0, 1.0, 1.0, 1.0);
const scene::Color kOrange(1.0, 0.5, 0.0, 1.0);

maths::Real3 ToScreen(const maths::Real3& world)
{
    const maths::Vec2 pixel = SceneImpl::NDCToScreen(world);
    return maths::Real3(pixel.x, pixel.y, 0.0);
}

maths::Real3 Normalized(maths::Real3 v)
{
    v.Normalize();
    return v;
}

void DebugLine(const maths::Real3& from, const maths::Real3& to, const scene::Color& color)
{
    SketchImpl::AddDebugLine(scene::Line(from, to, color));
}

} // namespace

// Returns 0 once the joint is turned, -1 if the circle has no usable radius and -2 if line and
// circle do not meet. On failure the joint and `rotation` stay untouched and `distance` is pi, the
// widest angle two points on the circle can be apart.
int SketchImpl::SetJoint(const std::string& joint, const std::string& child, const maths::Real3& jointWorld,
    const maths::Real3& childWorld, const maths::Real3& a, const maths::Real3& b, int trackingMode,
    maths::Quaternion& rotation, double& distance)
{
    State& state = GetState();
    const Settings& settings = state.settings;
    const double twist = state.twistReferences[{ joint, child }];
    Log("SetJoint: Begin computing the rotation");
    Log("SetJoint: " + NodeImpl::GetName(joint) + " - " + NodeImpl::GetName(child));

    maths::Real3 normal;
    if (settings.cameraNormal) {
        normal = SceneImpl::GetCameraViewDirection();
        Log("SetJoint: Normal: Camera-LookAt normal");
    } else {
        // Negated so that it points away from the camera, as the view direction does.
        normal = SceneImpl::NodeToCameraDirection(joint) * -1.0;
        Log("SetJoint: Normal: Camera-Joint normal");
    }
    Log("SetJoint: Normal: " + LogText(normal));

    // The circle the child can reach: in the plane facing the camera (planar), or about the normal through
    // the joint, keeping the child's depth along it.
    maths::Real3 centre = jointWorld;
    if (settings.sketchingMode != 1) {
        // With joint (0, 0, 0), normal (0, 0, 1) and child (3, 4, 12) the centre is (0, 0, 12) and
        // the radius 5; in mode 1 they are (0, 0, 0) and 13.
        centre = jointWorld + normal * (childWorld - jointWorld).Dot(normal);
    }
    const double radius = (centre - childWorld).Length();
    Log("SetJoint: Center: " + LogText(centre));
    Log("SetJoint: Radius: " + LogText(radius));
    if (radius == 0.0 || !std::isfinite(radius)) {
        Log("SetJoint: Camera axis aligned with bone");
        distance = M_PI;
        return -1;
    }

    maths::Real3 p1 = a;
    maths::Real3 p2 = b;
    if (trackingMode == 1) {
        Log("SetJoint: Shape mode");
        // The place of the piece does not count here, only its direction and length: a = (100,
        // 100), b = (130, 140) and a joint at (50, 60) give p2 = (80, 100).
        p1 = ToScreen(jointWorld);
        p2 = p1 + (b - a);
    } else if (trackingMode == 2) {
        Log("SetJoint: Readjust mode");
        p1 = ToScreen(centre);
        p2 = p1 + (b - a);
    } else {
        // An unknown mode follows the stroke piece itself, as the trajectory mode does.
        Log("SetJoint: Trajectory mode");
    }

    const scene::Plane plane(centre, normal);
    const maths::Real3 g = SketchImpl::ScreenToPlane(p1, plane);
    const maths::Real3 w = SketchImpl::ScreenToPlane(p2, plane);
    maths::Real3 extended = w;
    // A line that starts inside the circle then surely reaches the rim, as no way across is longer
    // than the diameter.
    if ((w - g).Length() < 2.0 * radius) {
        extended = g + Normalized(w - g) * (2.0 * radius);
    }

    // Moves the problem into the XY plane with the circle about the origin, so that atan2 gives
    // the angles directly.
    const maths::Quaternion toXY = normal.RotationTo(maths::Real3(0.0, 0.0, 1.0));
    const maths::Real3 v = (g - centre) * toXY;
    const maths::Real3 u = (extended - centre) * toXY;
    const maths::Real3 o = (childWorld - centre) * toXY;
    const scene::Circle circle(maths::Real3(0.0, 0.0, 0.0), radius);
    const maths::Real3 e = u - v;
    maths::Real3 m;
    // A start outside the circle can miss it, so the line is tried again with half its length
    // added at both ends, then its full length. From 2.5 to 4.5 with radius 1 it becomes 1.5 to
    // 5.5, then 0.5 to 6.5, which crosses the circle at 1.
    bool found = scene::Line(v, u).IntersectCircle(circle, m);
    if (!found) {
        found = scene::Line(v - e * 0.5, u + e * 0.5).IntersectCircle(circle, m);
    }
    if (!found) {
        found = scene::Line(v - e, u + e).IntersectCircle(circle, m);
    }
    const maths::Quaternion back = toXY.Inverse();
    if (!found) {
        if (settings.visual) {
            DrawDebugCircle(centre, normal, radius, kRed);
            DebugLine(g, extended, kOrange);
            DebugLine((v - e * 0.5) * back + centre, (u + e * 0.5) * back + centre, kWhite);
            AddDebugCross(g, 0.002, kRed);
            AddDebugCross(extended, 0.002, kBlue);
        }
        gLogger.Report(
            QStringLiteral("No Circle-Line Intersection, probably because rotation normal to close to camera normal"),
            QStringLiteral("Consider using a different view"), Logger::Error);
        Log("SetJoint: No circle-line intersection ");
        distance = M_PI;
        return -2;
    }

    const double alpha = std::atan2(m.y, m.x);
    const double beta = std::atan2(o.y, o.x);
    distance = std::fabs(alpha - beta);
    // Takes the short way round: 170 and -170 degrees differ by 340, which becomes 20.
    if (distance > M_PI) {
        distance = 2.0 * M_PI - distance;
    }
    const maths::Real3 end = m * back + centre;

    maths::Quaternion q;
    if (settings.sketchingMode == 1) {
        // Built from the bone's rest direction, so the bone ends in the plane whatever it was before.
        JointImpl::SetLocalRotation(joint, maths::QuatExpMap(maths::Quaternion()));
        // Read after the reset, which moves the child to its rest place.
        const maths::Real3 rest = NodeImpl::GetWorldPosition(child);
        q = Normalized(rest - jointWorld).RotationTo(Normalized(end - jointWorld));
        distance = q.Log().Length();
    } else {
        q = maths::Quaternion(normal, alpha - beta);
    }
    Log("SetJoint: Quat: " + LogText(q));
    Log("SetJoint: Distance: " + LogText(distance));

    maths::Quaternion local = q * JointImpl::GetParentRotation(joint);
    local.Normalize();
    Log("SetJoint: Rotation: " + LogText(local));
    // Mode 0 adds the turn to the rotation the joint already has; otherwise it replaces that
    // rotation.
    if (settings.sketchingMode == 0) {
        local = local * JointImpl::GetLocalRotation(joint).GetQuaternion();
    }
    if (settings.twist) {
        local = PostureImpl::SetTwist(joint, child, local, twist);
    }
    local.Normalize();
    JointImpl::SetLocalRotation(joint, maths::QuatExpMap(local));
    Log("SetJoint: End");

    if (settings.visual) {
        DrawDebugCircle(centre, normal, radius, kGreen);
        DebugLine(g, w, kOrange);
        DebugLine(childWorld, jointWorld, kYellow);
        DebugLine(end, jointWorld, kBlue);
    }
    // The caller gets the turn itself, not the local rotation with parent and twist worked in.
    rotation = q;
    return 0;
}

SketchImpl::Candidate SketchImpl::ComputeRotation(
    const JointPoint& joint, const JointPoint& child, const scene::Stroke& stroke, double from)
{
    Candidate candidate;
    const double boneLength = (joint.screenPosition - child.screenPosition).Length();
    if (boneLength == 0.0) {
        Log("ComputeRotation: Bone length is 0");
        return candidate;
    }
    maths::Real3 closest;
    double start = 0.0;
    // Searched from `from` on, so that a bone does not settle on a part of the stroke that earlier
    // bones have used.
    stroke.DistanceToPoint(joint.screenPosition, from, stroke.GetLength(), closest, start);
    const maths::Real3 nearest = stroke.LinearPointAt(start);
    double target = stroke.GetHighCurvature(start + boneLength, boneLength / 3.0);
    // -1 is the search's failure, never a length: the bone then aims at its nominal end.
    if (target < 0.0) {
        // If start is 30, the bone 60 and the stroke ends at 80, the aim of 90 is cut back to 80.
        target = std::min(start + boneLength, stroke.GetLength());
    }
    const maths::Real3 targetPoint = stroke.LinearPointAt(target);

    const maths::QuatExpMap saved = JointImpl::GetLocalRotation(joint.joint);
    maths::Quaternion rotation;
    double distance = 0.0;
    const int code = SetJoint(joint.joint, child.joint, joint.worldPosition, child.worldPosition, nearest, targetPoint,
        GetState().settings.trackingMode, rotation, distance);
    // Restored after a failure as well, so that the next candidate is measured on the same
    // posture.
    JointImpl::SetLocalRotation(joint.joint, saved);

    candidate.code = code;
    candidate.joint = joint;
    candidate.child = child;
    candidate.targetPoint = targetPoint;
    candidate.targetLength = target;
    candidate.rotation = rotation;
    candidate.distance = distance;
    return candidate;
}

} // namespace velk::command
