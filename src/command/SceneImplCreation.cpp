/*
 * Builds the scene graph nodes behind the creation commands, fills in their attributes and wires
 * them together. A node that needs a place of its own hangs under a carrier Transform through
 * HangUnder, and the position is written to the carrier. CreateNode hands its node to the renderer
 * at once, while the functions that go straight to the graph do so last, after attributes and
 * connections are set. Annotation colours come from a counter that CommandState resets from here.
 */
#include "command/SceneImpl.h"

#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/NodeAttributes.h"
#include "maths/Quaternion.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scene/Point.h"
#include "scene/Polyline.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <QDateTime>

#include <iostream>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace creationworkers {

namespace T = scene::NodeTypes;
using attributes::Graph;
using attributes::Read;
using attributes::Write;

// The palette index of the next annotation's colour; lives as long as the process, across new scenes.
// Guarded by the scene mutex.
int gAnnotationCounter = 0;

std::string NameOf(const std::string& uuid)
{
    return Read<std::string>(uuid, "Name");
}

// `attribute` brings its own leading dot, as in ".ParentTransform", because it is printed straight
// after the destination's name. The source side always reads WorldTransform.
void ReportFailedConnection(const std::string& source, const std::string& destination, const char* attribute)
{
    std::cout << "Following connection could not be made:" << std::endl
              << "\t" << NameOf(source) << ".WorldTransform => " << NameOf(destination) << attribute << std::endl;
}

// Hangs `child` under `parent`: its world transform and rotation follow the parent's. Only the rotation's
// connection decides, as the two are made together.
bool HangUnder(const std::string& parent, const std::string& child)
{
    Graph()->Connect(parent, "WorldTransform", child, "ParentTransform");
    return Graph()->Connect(parent, "WorldRotation", child, "ParentRotation");
}

} // namespace creationworkers

std::string SceneImpl::CreateNode(const std::string& typeName, const std::string& name)
{
    const int type = scene::StringToNodeType(typeName);
    // An unknown type name ends here with an empty uuid, before the graph is touched.
    if (type == creationworkers::T::NoType) {
        return std::string();
    }
    const std::string uuid = creationworkers::Graph()->CreateNode(type, name);
    if (!uuid.empty()) {
        AddNodeToRenderer(uuid);
    }
    return uuid;
}

void SceneImpl::AddNodeToRenderer(const std::string& uuid)
{
    CommandImpl::AddNodesToRenderer({ uuid });
}

// Returns the transform first and the light second. The starting position is written to the
// transform and reaches the light through HangUnder's connection, so moving the light means moving
// its transform.
std::pair<std::string, std::string> SceneImpl::CreateLight(const std::string& name, CommandStatus& status)
{
    const std::string transform = CreateNode("Transform", name + "_Transform");
    const std::string light = CreateNode("Light", name);
    creationworkers::HangUnder(transform, light);
    creationworkers::Write(transform, "LocalTranslation", maths::Real3(10.0, 10.0, 0.0));
    status = status::Changed;
    return { transform, light };
}

// Builds a chain of barycenter, transform and annotation, where world transform and rotation feed
// the next node down. A connection that fails is printed and ends the command with an empty uuid,
// before the renderer hears of the annotation.
std::string SceneImpl::CreateNewAnnotation()
{
    const std::string barycenter
        = creationworkers::Graph()->CreateNode(creationworkers::T::Barycenter, "AnnotationBarycenter");
    const std::string transform
        = creationworkers::Graph()->CreateNode(creationworkers::T::Transform, "AnnotationTransform");
    const std::string annotation = creationworkers::Graph()->CreateNode(creationworkers::T::Annotation, "Annotation");
    if (!creationworkers::HangUnder(barycenter, transform)) {
        creationworkers::ReportFailedConnection(barycenter, transform, ".ParentTransform");
        return std::string();
    }
    if (!creationworkers::HangUnder(transform, annotation)) {
        creationworkers::ReportFailedConnection(transform, annotation, ".ParentTransform");
        return std::string();
    }
    const std::string camera = GetDefaultCamera();
    if (!creationworkers::Graph()->Connect(camera, "WorldTransform", annotation, "CurrentCameraWT")) {
        creationworkers::ReportFailedConnection(camera, annotation, ".CurrentCameraWT");
        return std::string();
    }
    // The counter moves on only after the connections are made, so a failed attempt uses up no
    // colour: the first annotation after a reset takes index 0, the second index 1.
    creationworkers::Write(annotation, "Color", scene::Color::FromPalette(creationworkers::gAnnotationCounter));
    ++creationworkers::gAnnotationCounter;
    creationworkers::Write(annotation, "Date", QDateTime::currentDateTime().toString(Qt::TextDate).toStdString());
    creationworkers::Write(annotation, "Author", std::string("You"));
    StoreAnnotationAffectedNodes(annotation, GetSelectedNodes(creationworkers::T::NoType));
    AddNodeToRenderer(annotation);
    return annotation;
}

std::string SceneImpl::CreateNewLine(const scene::Line& line)
{
    const std::string uuid = creationworkers::Graph()->CreateNode(creationworkers::T::Line, line.GetName());
    creationworkers::Write(uuid, "A", line.GetStart());
    creationworkers::Write(uuid, "B", line.GetEnd());
    creationworkers::Write(uuid, "ColorA", line.GetStartColor());
    creationworkers::Write(uuid, "ColorB", line.GetEndColor());
    creationworkers::Write(uuid, "Width", line.GetWidth());
    AddNodeToRenderer(uuid);
    return uuid;
}

std::string SceneImpl::CreateNewPolyline(const scene::Polyline& polyline)
{
    const std::string uuid = creationworkers::Graph()->CreateNode(creationworkers::T::Polyline, polyline.GetName());
    creationworkers::Write(uuid, "Polyline", polyline);
    // The width is an attribute of its own beside the polyline value, so a caller such as
    // CreateNewCross has to set it on the polyline first.
    creationworkers::Write(uuid, "Width", polyline.GetWidth());
    AddNodeToRenderer(uuid);
    return uuid;
}

// Draws three axis-aligned segments through `centre` as one polyline. With the centre at the
// origin and halfSize 2 the points run (2,0,0), (-2,0,0), (0,0,0), (0,2,0), (0,-2,0), (0,0,0),
// (0,0,2), (0,0,-2): eight points, with arms of length halfSize.
std::string SceneImpl::CreateNewCross(const maths::Real3& centre, double halfSize, const scene::Color& color)
{
    scene::Polyline cross("Polyline");
    cross.SetWidth(1.0);
    const maths::Real3 axes[]
        = { maths::Real3(1.0, 0.0, 0.0), maths::Real3(0.0, 1.0, 0.0), maths::Real3(0.0, 0.0, 1.0) };
    for (std::size_t i = 0; i < 3; ++i) {
        // Each axis segment after the first starts again from the centre, so the three join there.
        if (i > 0) {
            cross.AddPoint(scene::Point("Point", centre, 0.0, color));
        }
        cross.AddPoint(scene::Point("Point", centre + axes[i] * halfSize, 0.0, color));
        cross.AddPoint(scene::Point("Point", centre - axes[i] * halfSize, 0.0, color));
    }
    return CreateNewPolyline(cross);
}

// Turns a spline into a Trajectory node with one TKey per control point. The point's time goes to
// the key and its position to a transform carrying the key, the same layout DeleteCurve walks when
// it removes a curve.
std::string SceneImpl::CreateNewTrajectory(const std::string& joint, const spline::TCBSpline& spline)
{
    (void)joint;
    const std::string trajectory = CreateNode("Trajectory", spline.GetName());
    creationworkers::Write(trajectory, "Color", scene::Color(1.0, 0.5, 0.0, 1.0));
    for (const spline::TCBControlPoint* point : spline.GetControlPoints()) {
        const std::string key = CreateNode("TKey", "SGTKey");
        creationworkers::Write(key, "Continuity", point->GetContinuity());
        const std::string carrier = CreateNode("Transform", "CPTransform");
        creationworkers::HangUnder(carrier, key);
        creationworkers::Write(carrier, "LocalTranslation", point->GetValue());
        creationworkers::Write(key, "KnotValue", point->GetTime());
        // "ControlPoints" is an array input, so the keys are connected to it one after another, in
        // the spline's order.
        creationworkers::Graph()->Connect(key, "Self", trajectory, "ControlPoints");
    }
    creationworkers::Graph()->Connect(GetDefaultTime(), "CurrentFrameOut", trajectory, "Frame");
    return trajectory;
}

void SceneImpl::CreateSelectionGroup()
{
    const std::vector<std::string> joints = GetSelectedNodes(creationworkers::T::Joint);
    // Without a selected joint nothing is created, and the division by the joint count below
    // cannot divide by zero.
    if (joints.empty()) {
        return;
    }
    maths::Real3 centre(0.0, 0.0, 0.0);
    for (const std::string& joint : joints) {
        centre += creationworkers::Read<maths::Matrix4x4>(joint, "WorldTransform").GetTranslation();
    }
    // The group sits at the joints' mean position, moved 10 along x: joints at (0, 0, 0) and (4,
    // 2, 0) give (2, 1, 0) and then (12, 1, 0).
    centre = centre / static_cast<double>(joints.size()) + maths::Real3(10.0, 0.0, 0.0);
    const std::string transform
        = creationworkers::Graph()->CreateNode(creationworkers::T::Transform, "SelectionGroupTransform");
    creationworkers::Write(transform, "LocalTranslation", centre);
    const std::string group
        = creationworkers::Graph()->CreateNode(creationworkers::T::SelectionGroup, "SelectionGroup");
    // A group that does not follow its transform is neither filled, activated nor sent to the
    // renderer.
    if (!creationworkers::HangUnder(transform, group)) {
        std::cout << "Cannot connect SelectionGroupTransform to SelectionGroup" << std::endl;
        return;
    }
    creationworkers::Write(group, "Nodes", joints);
    creationworkers::Write(group, "Active", true);
    AddNodeToRenderer(group);
}

bool SceneImpl::Connect(const std::string& sourceNode, const std::string& sourceAttribute,
    const std::string& destinationNode, const std::string& destinationAttribute)
{
    return creationworkers::Graph()->Connect(sourceNode, sourceAttribute, destinationNode, destinationAttribute);
}

bool SceneImpl::Disconnect(const std::string& sourceNode, const std::string& sourceAttribute,
    const std::string& destinationNode, const std::string& destinationAttribute)
{
    return creationworkers::Graph()->Disconnect(sourceNode, sourceAttribute, destinationNode, destinationAttribute);
}

// The counter is defined in this file, so its reset is too. The next annotation then starts the
// palette again at index 0.
void CommandState::ResetAnnotationCounter()
{
    creationworkers::gAnnotationCounter = 0;
}

} // namespace velk::command
