/*
 * Places screen clicks and pen strokes in the scene by casting a ray through each pixel onto a
 * plane. AddSceneLine grows one shared polyline, whose points and node uuid stay in globals
 * between calls. Annotation strokes are held twice, as pixels in Strokes2D and as points in
 * Strokes3D: AddStroke projects just the new one, while RebuildAnnotationStrokes3D derives the
 * whole 3D set again from the pixels. StoreAnnotationAffectedNodes rewires the nodes feeding an
 * annotation and ends with that rebuild.
 */
#include "command/SceneImpl.h"

#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/RendererFacade.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scene/Plane.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGUUID.h"
#include "scenegraph/SGValueTypes.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace annotationworkers {

namespace T = scene::NodeTypes;
using attributes::Graph;
using attributes::Read;
using attributes::TypeName;
using attributes::Write;
using UuidList = std::vector<std::string>;
using Strokes3D = std::vector<scenegraph::StringStrokePair>;

// The scene line: one polyline drawn click by click, shown by one Polyline node ("" until the first point).
// Guarded by the scene mutex.
scene::Polyline gSceneLine("Polyline");
std::string gSceneLineNode;

maths::Real3 PixelOnPlane(int x, int y, const scene::Plane& plane)
{
    return plane.Intersect(SceneImpl::UnprojectScreenPoint(maths::Vec2(x, y)));
}

// The single node whose WorldTransform feeds `node`'s ParentTransform, or "" when there is not exactly one.
std::string SoleParent(const std::string& node)
{
    // Both no parent and several parents give "", so callers need a single test for an unusable
    // graph.
    const UuidList parents = Graph()->GetConnectedNodes(node, "ParentTransform", "WorldTransform");
    return parents.size() == 1 ? parents.front() : std::string();
}

bool Contains(const UuidList& list, const std::string& uuid)
{
    return std::find(list.begin(), list.end(), uuid) != list.end();
}

// Annotations never follow one another, and plain transforms only when they carry a light.
bool IsAttachable(const std::string& node)
{
    const std::string type = TypeName(node);
    if (type == "Annotation") {
        return false;
    }
    if (type != "Transform") {
        return true;
    }
    // The match ignores case and position: a transform named "KeyLight1" becomes "keylight1" and
    // is accepted, while "Group1" is refused.
    std::string name = Read<std::string>(node, "Name");
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("light") != std::string::npos;
}

} // namespace annotationworkers

// Returns -1 for a negative pixel coordinate, leaving the line as it was, and 0 once the point is
// added. The first click creates the node with one point; the second finds it and writes a
// two-point polyline into it.
int SceneImpl::AddSceneLine(int x, int y)
{
    if (x < 0 || y < 0) {
        return -1;
    }
    // A node gone with a new scene or a deletion takes the line's points with it: the line starts over.
    const bool shown = !annotationworkers::gSceneLineNode.empty()
        && annotationworkers::Graph()->NodeExists(annotationworkers::gSceneLineNode);
    if (!shown) {
        annotationworkers::gSceneLine.Clear();
    }
    // The plane through the origin is requested again at each click, so a point is placed by the
    // view at the time of its own click, and earlier points are not moved.
    const maths::Real3 point = annotationworkers::PixelOnPlane(x, y, GetCameraFacingPlane(maths::Real3(0.0, 0.0, 0.0)));
    annotationworkers::gSceneLine.AddPoint(scene::Point("Point", point, 0.0, scene::Color::White));
    if (shown) {
        annotationworkers::Write(annotationworkers::gSceneLineNode, "Polyline", annotationworkers::gSceneLine);
    } else {
        annotationworkers::gSceneLineNode = CreateNewPolyline(annotationworkers::gSceneLine);
    }
    return 0;
}

// Empties the polyline but keeps the node and its uuid, so the next AddSceneLine refills the same
// node as long as it still exists.
void SceneImpl::ClearSceneLines()
{
    if (annotationworkers::gSceneLine.IsEmpty()) {
        return;
    }
    annotationworkers::gSceneLine.Clear();
    annotationworkers::Write(annotationworkers::gSceneLineNode, "Polyline", annotationworkers::gSceneLine);
}

// Both pixels are cast onto one plane through planePoint, which fixes the depth that the pixels
// alone leave open.
std::string SceneImpl::Draw3DLine(
    const maths::Real3& planePoint, int x1, int y1, int x2, int y2, const scene::Color& color)
{
    const scene::Plane plane = GetCameraFacingPlane(planePoint);
    const maths::Real3 start = annotationworkers::PixelOnPlane(x1, y1, plane);
    const maths::Real3 end = annotationworkers::PixelOnPlane(x2, y2, plane);
    return CreateNewLine(scene::Line("Line", start, end, color, color, 0.0, 0.0, 1.0));
}

// Appends one stroke made of all the segments, each given as x1, y1, x2, y2; values after the
// fourth are ignored. An annotation that does not exist is left alone.
void SceneImpl::AddStroke(const std::string& annotation, const std::vector<std::vector<int>>& segments)
{
    if (!annotationworkers::Graph()->NodeExists(annotation)) {
        return;
    }
    std::vector<scene::Stroke> strokes = annotationworkers::Read<std::vector<scene::Stroke>>(annotation, "Strokes2D");
    // The stroke belongs to the view it was drawn in.
    if (!annotationworkers::Read<bool>(annotation, "StoredCameraSet")) {
        // Has to come before the projection at the end, which reads the stored camera attributes
        // to cast its rays.
        SaveCameraPosition(annotation);
    }
    scene::Stroke stroke;
    for (const std::vector<int>& segment : segments) {
        // A segment without its four pixel coordinates cannot be placed; it is left out.
        if (segment.size() < 4) {
            continue;
        }
        stroke.AddLine(scene::Line(maths::Real3(segment[0], segment[1], 0.0), maths::Real3(segment[2], segment[3], 0.0),
            scene::Color::White, 1.0));
    }
    strokes.push_back(stroke);
    annotationworkers::Write(annotation, "Strokes2D", strokes);
    // Only the new stroke is projected; those already in Strokes3D keep their points and uuids.
    ProjectAnnotationStroke(annotation, stroke);
}

// The pixels, the 3D points and the renderer's strokes go together: if Strokes2D were left filled,
// the next rebuild would bring the strokes back.
void SceneImpl::ClearStrokes(const std::string& annotation)
{
    annotationworkers::Write(annotation, "Strokes2D", std::vector<scene::Stroke>());
    annotationworkers::Write(annotation, "Strokes3D", annotationworkers::Strokes3D());
    CommandImpl::GetRenderer()->ClearStrokes3D(annotation);
}

void SceneImpl::ShowAnnotationPlane(const std::string& annotation, bool visible)
{
    annotationworkers::Write(annotation, "PlaneVisibility", visible);
}

void SceneImpl::ShowAnnotationStrokes(const std::string& annotation, bool visible)
{
    annotationworkers::Write(annotation, "StrokesVisibility", visible);
}

// Makes the nodes linked to the annotation's barycenter match the given list. With A and B
// attached and B and C requested, A is disconnected, B is left untouched and C is connected if
// IsAttachable accepts it. Returns false when the parent chain is not unique or a connection
// fails.
bool SceneImpl::StoreAnnotationAffectedNodes(const std::string& annotation, const std::vector<std::string>& nodes)
{
    // The barycenter is two steps up: the annotation's only parent is a transform, whose own only
    // parent collects the attached nodes through NodeWT.
    const std::string transform = annotationworkers::SoleParent(annotation);
    const std::string barycenter = transform.empty() ? std::string() : annotationworkers::SoleParent(transform);
    if (barycenter.empty()) {
        std::cout << "ERROR: exactly one node should be connected to ParentTransform attribute" << std::endl;
        return false;
    }
    // Taken before any change, so both loops below compare against the links as they stood on
    // entry.
    const annotationworkers::UuidList attached
        = annotationworkers::Graph()->GetConnectedNodes(barycenter, "NodeWT", "WorldTransform");
    annotationworkers::UuidList affected
        = annotationworkers::Read<annotationworkers::UuidList>(annotation, "AffectedNodes");
    for (const std::string& node : attached) {
        if (annotationworkers::Contains(nodes, node)) {
            continue;
        }
        annotationworkers::Graph()->Disconnect(node, "WorldTransform", barycenter, "NodeWT");
        affected.erase(std::remove(affected.begin(), affected.end(), node), affected.end());
        // The list is written back after each change rather than once at the end, so an early
        // return on a failed connection still leaves it in step with the links changed so far.
        annotationworkers::Write(annotation, "AffectedNodes", affected);
    }
    for (const std::string& node : nodes) {
        if (annotationworkers::Contains(attached, node) || !annotationworkers::IsAttachable(node)) {
            continue;
        }
        if (!annotationworkers::Graph()->Connect(node, "WorldTransform", barycenter, "NodeWT")) {
            std::cout << "Following connection could not be made:" << std::endl
                      << "\t" << annotationworkers::Read<std::string>(node, "Name") << ".WorldTransform => "
                      << annotationworkers::Read<std::string>(barycenter, "Name") << ".NodeWT" << std::endl;
            return false;
        }
        if (!annotationworkers::Contains(affected, node)) {
            affected.push_back(node);
            annotationworkers::Write(annotation, "AffectedNodes", affected);
        }
    }
    // The 3D strokes are computed around the annotation's WorldTransform, which the new links may
    // have altered, so they are projected again from their pixels.
    RebuildAnnotationStrokes3D(annotation);
    return true;
}

void SceneImpl::RebuildAnnotationStrokes3D(const std::string& annotation)
{
    const std::vector<scene::Stroke> strokes
        = annotationworkers::Read<std::vector<scene::Stroke>>(annotation, "Strokes2D");
    // ProjectAnnotationStroke appends, so the old set must be emptied first, here and in the
    // renderer; otherwise three strokes would become six. Each rebuilt stroke also gets a new
    // uuid, so uuids from before the call no longer match.
    annotationworkers::Write(annotation, "Strokes3D", annotationworkers::Strokes3D());
    CommandImpl::GetRenderer()->ClearStrokes3D(annotation);
    for (const scene::Stroke& stroke : strokes) {
        ProjectAnnotationStroke(annotation, stroke);
    }
}

// Casts both ends of each segment onto a plane through the annotation's centre and appends the
// result to Strokes3D. With a stored camera, the plane and the rays both come from it, so the
// result does not depend on the present view; without one, both come from the current camera.
void SceneImpl::ProjectAnnotationStroke(const std::string& annotation, const scene::Stroke& stroke2D)
{
    const maths::Real3 centre
        = annotationworkers::Read<maths::Matrix4x4>(annotation, "WorldTransform").GetTranslation();
    const bool stored = annotationworkers::Read<bool>(annotation, "StoredCameraSet");
    const maths::Real3 position = annotationworkers::Read<maths::Real3>(annotation, "StoredCameraPosition");
    const maths::Quaternion orientation
        = annotationworkers::Read<maths::Quaternion>(annotation, "StoredCameraOrientation");
    const maths::Matrix4x4Gen inverseProjection
        = annotationworkers::Read<maths::Matrix4x4Gen>(annotation, "StoredCameraInversePPM");
    scene::Plane plane = GetCameraFacingPlane(centre);
    if (stored) {
        // The normal points from the look-at point back to the camera: position (0,0,10) looking
        // at (0,0,0) gives (0,0,10), normalized to (0,0,1).
        maths::Real3 normal = position - annotationworkers::Read<maths::Real3>(annotation, "StoredCameraLookAt");
        normal.Normalize();
        plane = scene::Plane(centre, normal);
    }
    const auto ray = [&](const maths::Real3& pixel) {
        const maths::Vec2 point(pixel.x, pixel.y);
        return stored ? UnprojectScreenPointWithCamera(point, inverseProjection, position, orientation)
                      : UnprojectScreenPoint(point);
    };
    scene::Stroke stroke3D;
    for (const scene::Line& segment : stroke2D.GetLines()) {
        const maths::Real3 a = plane.Intersect(ray(segment.GetStart()));
        const maths::Real3 b = plane.Intersect(ray(segment.GetEnd()));
        // Points are kept relative to the centre: with the centre at (1,0,0), a hit at (3,2,0) is
        // stored as (2,2,0).
        stroke3D.AddLine(scene::Line(a - centre, b - centre, scene::Color::White, 1.0));
    }
    const std::string strokeUuid = scenegraph::SGUUID().ToString();
    annotationworkers::Strokes3D strokes
        = annotationworkers::Read<annotationworkers::Strokes3D>(annotation, "Strokes3D");
    strokes.emplace_back(strokeUuid, stroke3D);
    annotationworkers::Write(annotation, "Strokes3D", strokes);
    // The renderer is passed only the two uuids and no points, so the attribute holding the
    // geometry is written before this call.
    CommandImpl::GetRenderer()->AddStroke3D(annotation, strokeUuid);
}

} // namespace velk::command
