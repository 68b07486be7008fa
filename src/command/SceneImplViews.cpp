/*
 * Connects the default camera and the screen with the scene's nodes, and reads poses and curves
 * out of the graph. A camera view can be stored on an annotation and brought back from it. World
 * points are projected in stages, from normalised coordinates to pixels to a whole stroke, with
 * the camera read anew for each point. The rest restricts a drag to the axes of a manipulation
 * mode, computes a joint's world matrix from a given pose, and gathers the joints' animation
 * curves with the time range they span.
 */
#include "command/SceneImpl.h"

#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/RendererFacade.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "scene/NodeType.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGExpMapSpline.h"
#include "scenegraph/SGQuatSpline.h"
#include "scenegraph/SGTCBSpline.h"
#include "spline/ExpMapSpline.h"
#include "spline/QuatSpline.h"
#include "spline/TCBSpline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <limits>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace viewworkers {

using attributes::Graph;
using attributes::Read;
using attributes::TypeName;
using attributes::Write;

template <typename V>
void CopyAttribute(const std::string& from, const char* fromName, const std::string& to, const char* toName)
{
    Write(to, toName, Read<V>(from, fromName));
}

// The identity with row 3 = translation.
maths::Matrix4x4 Translation(const maths::Real3& translation)
{
    maths::Matrix4x4 matrix;
    matrix.SetIdentity();
    matrix.SetTranslation(translation);
    return matrix;
}

using SampledPose = std::map<std::string, std::pair<maths::Real3, maths::Quaternion>>;

// The world matrix of path[index] (paths run from a joint up to its root): its sampled local matrix, then
// its centre offset, then its parent's world matrix.
maths::Matrix4x4 WorldAlongPath(const std::vector<std::string>& path, std::size_t index, const SampledPose& pose)
{
    // Past the root the recursion ends with the identity, so whatever transform lies above the
    // root is left out.
    if (index >= path.size()) {
        return Translation(maths::Real3(0.0, 0.0, 0.0));
    }
    // A joint missing from the pose keeps an identity local matrix and contributes only its
    // "Center".
    const auto sample = pose.find(path[index]);
    maths::Matrix4x4 local
        = sample != pose.end() ? sample->second.second.ToMatrix4x4() : Translation(maths::Real3(0.0, 0.0, 0.0));
    if (sample != pose.end()) {
        local.SetTranslation(sample->second.first);
    }
    // With row vectors the innermost transform stands on the left. Without rotations, a root at
    // (5, 0, 0) with no centre offset and a child at (1, 0, 0) with centre (0, 2, 0) put the child
    // at (6, 2, 0).
    return local * Translation(Read<maths::Real3>(path[index], "Center")) * WorldAlongPath(path, index + 1, pose);
}

// The node driving `input` of the joint through its output `output`, when that node has one of `types`.
scenegraph::SGBaseNode* CurveFeeding(
    const std::string& joint, const char* input, const char* output, std::initializer_list<int> types)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(joint);
    scenegraph::SGBaseAttribute* attribute = node != nullptr ? node->GetAttribute(input) : nullptr;
    scenegraph::SGBaseAttribute* source = attribute != nullptr ? attribute->GetSource() : nullptr;
    // The output's name counts as well as the node: an input driven through another output of the
    // same curve node gives null.
    if (source == nullptr || source->GetName() != output || source->GetNode() == nullptr) {
        return nullptr;
    }
    scenegraph::SGBaseNode* curve = source->GetNode();
    for (const int type : types) {
        if (curve->GetType() == type) {
            // The spline is read directly: the node's inputs must reach its model first.
            curve->UpdateInternals();
            return curve;
        }
    }
    return nullptr;
}

template <typename Spline> void Widen(const Spline* spline, double& earliestStart, double& latestEnd)
{
    // A null spline leaves the range as it is, which lets the caller pass all three curve slots
    // without testing them. A range of 10 to 20 widened by a spline from 5 to 15 becomes 5 to 20.
    if (spline != nullptr) {
        earliestStart = std::min(earliestStart, spline->GetStartTime());
        latestEnd = std::max(latestEnd, spline->GetEndTime());
    }
}

} // namespace viewworkers

void SceneImpl::SaveCameraPosition(const std::string& annotation)
{
    if (!viewworkers::Graph()->NodeExists(annotation)) {
        return;
    }
    const std::string camera = GetDefaultCamera();
    viewworkers::CopyAttribute<maths::Real3>(camera, "Position", annotation, "StoredCameraPosition");
    viewworkers::CopyAttribute<maths::Quaternion>(camera, "Orientation", annotation, "StoredCameraOrientation");
    viewworkers::CopyAttribute<maths::Matrix4x4Gen>(
        camera, "InverseProjectionMatrix", annotation, "StoredCameraInversePPM");
    viewworkers::CopyAttribute<maths::Real3>(camera, "LookAt", annotation, "StoredCameraLookAt");
    viewworkers::CopyAttribute<maths::Matrix4x4>(camera, "WorldTransform", annotation, "StoredCameraWT");
    // Marks the annotation as holding a view, once all the values are in place.
    viewworkers::Write(annotation, "StoredCameraSet", true);
}

void SceneImpl::MoveCameraToStoredPosition(const std::string& annotation)
{
    if (viewworkers::TypeName(annotation) != "Annotation") {
        return;
    }
    const std::string camera = GetDefaultCamera();
    // Only position and orientation go back to the camera. The stored look-at point, world
    // transform and inverse projection matrix stay on the annotation.
    viewworkers::CopyAttribute<maths::Real3>(annotation, "StoredCameraPosition", camera, "Position");
    viewworkers::CopyAttribute<maths::Quaternion>(annotation, "StoredCameraOrientation", camera, "Orientation");
}

void SceneImpl::RendererFrameJoints()
{
    CommandImpl::GetRenderer()->FrameJoints(GetDefaultCamera());
}

maths::Real3 SceneImpl::WorldToNDC(const maths::Real3& point)
{
    const std::string camera = GetDefaultCamera();
    // Orientation and position together form the camera-to-world matrix. It holds nothing but a
    // rotation and a translation, which is what allows the cheaper rigid inverse below.
    maths::Matrix4x4 cameraMatrix = viewworkers::Read<maths::Quaternion>(camera, "Orientation").ToMatrix4x4();
    cameraMatrix.SetTranslation(viewworkers::Read<maths::Real3>(camera, "Position"));
    // The inverse brings the point into the camera's space; all three coordinates, not only the
    // depth, are then negated before the projection is applied.
    const maths::Real3 viewed = (point * cameraMatrix.InverseRigid()) * -1.0;
    return viewed * viewworkers::Read<maths::Matrix4x4Gen>(camera, "ProjectionMatrix");
}

// Expects a world point, not a normalised one: it calls WorldToNDC itself, so a point already
// projected would be projected twice.
maths::Vec2 SceneImpl::NDCToScreen(const maths::Real3& point)
{
    const maths::Real3 ndc = WorldToNDC(point);
    const std::string camera = GetDefaultCamera();
    const double width = viewworkers::Read<unsigned>(camera, "Width");
    const double height = viewworkers::Read<unsigned>(camera, "Height");
    // Maps the range -1 to 1 onto 0 to the size in pixels. With a width of 800, x = -1 gives 0 and
    // x = 0.5 gives 600. The y axis is not flipped: y = -1 gives 0.
    return maths::Vec2((ndc.x + 1.0) * 0.5 * width, (ndc.y + 1.0) * 0.5 * height);
}

scene::Stroke SceneImpl::PolylineToScreenStroke(const scene::Polyline& polyline)
{
    scene::Stroke stroke;
    for (const scene::Point& point : polyline.GetPoints()) {
        // Each point is converted, including those outside the view, so the stroke has as many
        // points added as the polyline holds and may run beyond the screen.
        const maths::Vec2 pixel = NDCToScreen(point.GetPosition());
        stroke.AddPoint(maths::Real3(pixel.x, pixel.y, 0.0));
    }
    return stroke;
}

// Expresses the drag in the axes of `frame`, drops the axes the mode locks, and stretches what
// remains to the drag's full length. The result stays in the frame's axes; only mode 7 hands the
// drag back in the space it came in. With an unrotated frame and mode 1, the drag (3, 4, 0) is cut
// to (3, 0, 0) and scaled by 5/3 to (5, 0, 0).
maths::Real3 SceneImpl::ConstrainToManipulationMode(const maths::Real3& drag, const maths::Matrix4x4& frame, int mode)
{
    constexpr int kNone = 7;
    if (mode == kNone) {
        return drag;
    }
    // Kept axes (x, y, z) per mode: camera plane, X, Y, Z, XY, XZ, YZ.
    static const bool kKept[7][3] = { { true, true, true }, { true, false, false }, { false, true, false },
        { false, false, true }, { true, true, false }, { true, false, true }, { false, true, true } };
    // An unknown mode prints the message and goes on with this first row, which keeps all three
    // axes.
    const bool* kept = kKept[0];
    if (mode >= 0 && mode < kNone) {
        kept = kKept[mode];
    } else {
        std::cout << "ERROR: what space is that suppose to be?" << std::endl;
    }
    const double length = drag.Length();
    // For a rotation matrix the transpose is the inverse, so this turns the drag from the outer
    // space into the frame's own axes.
    maths::Real3 local = drag * frame.GetRotationMatrix().Transposed();
    local = maths::Real3(kept[0] ? local.x : 0.0, kept[1] ? local.y : 0.0, kept[2] ? local.z : 0.0);
    const double keptLength = local.Length();
    // A drag straight across the allowed axes keeps nothing: no direction to scale to the drag's length.
    if (keptLength == 0.0) {
        return maths::Real3(0.0, 0.0, 0.0);
    }
    return local * (length / keptLength);
}

// Only the positions and rotations come from `pose`; the hierarchy and the centre offsets are read
// from the scene. An unknown joint gives an empty path and so the identity.
maths::Matrix4x4 SceneImpl::ComputeFKWorldTransform(
    const std::string& joint, const std::map<std::string, std::pair<maths::Real3, maths::Quaternion>>& pose)
{
    std::vector<std::string> path;
    for (std::string current = joint; !current.empty() && viewworkers::Graph()->NodeExists(current);
         current = viewworkers::Read<std::string>(current, "Parent")) {
        // A parent loop in a broken file must not hang the walk.
        if (std::find(path.begin(), path.end(), current) != path.end()) {
            break;
        }
        path.push_back(current);
    }
    return viewworkers::WorldAlongPath(path, 0, pose);
}

std::map<std::string, SceneImpl::JointAnimCurves> SceneImpl::GetAnimCurvesOfJoints(
    double& earliestStart, double& latestEnd)
{
    namespace T = scene::NodeTypes;
    // The two seeds are swapped extremes, so the first spline found replaces the start. If no
    // joint has a curve, the start remains greater than the end, which tells the caller that the
    // range is empty.
    earliestStart = std::numeric_limits<double>::max();
    // The smallest positive double, not the lowest: the curve edit relies on this seed as it is.
    latestEnd = std::numeric_limits<double>::min();
    std::map<std::string, JointAnimCurves> curves;
    for (const std::string& joint : GetJoints()) {
        // Indexing creates the entry, so each joint appears in the result even when no curve
        // drives it.
        JointAnimCurves& entry = curves[joint];
        if (auto* node = dynamic_cast<scenegraph::SGTCBSpline*>(
                viewworkers::CurveFeeding(joint, "LocalTranslation", "CurrentT", { T::TAnimCurve }))) {
            entry.translation = node->GetSpline();
        }
        scenegraph::SGBaseNode* rotation
            = viewworkers::CurveFeeding(joint, "LocalRotation", "CurrentR", { T::RAnimCurve, T::ExpMapAnimCurve });
        // The rotation input has a single source, so at most one of the two rotation slots is
        // filled. A null node fails both casts and leaves them untouched.
        if (auto* quaternions = dynamic_cast<scenegraph::SGQuatSpline*>(rotation)) {
            entry.rotation = quaternions->GetSpline();
        } else if (auto* expMaps = dynamic_cast<scenegraph::SGExpMapSpline*>(rotation)) {
            entry.expMapRotation = expMaps->GetSpline();
        }
        viewworkers::Widen(entry.translation, earliestStart, latestEnd);
        viewworkers::Widen(entry.rotation, earliestStart, latestEnd);
        viewworkers::Widen(entry.expMapRotation, earliestStart, latestEnd);
    }
    return curves;
}

} // namespace velk::command
