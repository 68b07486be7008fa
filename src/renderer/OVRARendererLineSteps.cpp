/*
 * Reads node attributes from the scene graph by uuid and turns them into polyline vertices, object
 * positions and per-item records for drawing. The icon steps clear a list and refill it with
 * pointers to the records and their matrices, so those records must stay in place until the list
 * is drawn or rebuilt. Reads start from a preset or from the previous frame's value, which stands
 * in when a node has no such attribute. The sketch, curve edit and curve view steps work on lines
 * kept in m_State, and the curve view creates its lines on first use.
 */
#include "renderer/OVRARenderer.h"

#include "command/CurveEditImpl.h"
#include "command/SceneImpl.h"
#include "command/SketchImpl.h"
#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/RendererPolylines.h"
#include "renderer/RendererState.h"
#include "renderer/SceneAccess.h"
#include "renderer/SceneValues.h"
#include "scene/Polyline.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

// Update steps of the lines, lights, effectors, selection groups, planes, annotations, polylines, strokes and the
// curve view: each copies what its nodes say into the render objects and the icon lists the overlay passes draw.

namespace velk::renderer {

namespace {

// A colour attribute, white when the node has none.
scene::Color ColourAttribute(const std::string& uuid, const char* name)
{
    scene::Color colour(1.0, 1.0, 1.0, 1.0);
    Graph()->GetAttributeValue(uuid, name, colour);
    return colour;
}

void SetLineVertex(int id, unsigned long long i, const maths::Real3& p, const scene::Color& c)
{
    ovra::polyline_set_vertex_position(
        id, i, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f);
    ovra::polyline_set_vertex_color(id, i, static_cast<float>(c.GetR()), static_cast<float>(c.GetG()),
        static_cast<float>(c.GetB()), static_cast<float>(c.GetA()));
}

CurveViewSettings CurveViewSettingsOf(const CurveViewValues& values)
{
    CurveViewSettings settings;
    settings.scale = values.scale;
    settings.offset = values.offset;
    settings.start = values.start;
    settings.end = values.end;
    settings.translation = { values.tx, values.ty, values.tz };
    settings.rotation = { values.rx, values.ry, values.rz };
    return settings;
}

} // namespace

void OVRARenderer::UpdateLine(const std::string& uuid, int polylineId)
{
    maths::Real3 a, b;
    maths::Matrix4x4 world;
    Graph()->GetAttributeValue(uuid, "A", a);
    Graph()->GetAttributeValue(uuid, "B", b);
    Graph()->GetAttributeValue(uuid, "WorldTransform", world);
    // Points are row vectors, so the point stands left of the matrix: A = (1, 0, 0) under a world
    // matrix that moves by (0, 2, 0) becomes (1, 2, 0).
    SetLineVertex(polylineId, 0, a * world, ColourAttribute(uuid, "ColorA"));
    SetLineVertex(polylineId, 1, b * world, ColourAttribute(uuid, "ColorB"));
    // The vertices already hold world coordinates, so the object stays at the origin; giving it
    // the node's position would move the line twice.
    ovra::object_set_position(polylineId, 0.0f, 0.0f, 0.0f);
}

void OVRARenderer::UpdateLines()
{
    common::Profiler profiler("UpdateLines");
    for (const auto& [uuid, id] : m_LinePolylines)
        UpdateLine(uuid, id);
}

void OVRARenderer::UpdateEffectorRenderList()
{
    common::Profiler profiler("UpdateEffectorRenderList");
    m_EffectorIcons.clear();
    for (EffectorClass& effector : m_Effectors) {
        const std::string& uuid = effector.m_Uuid;
        Graph()->GetAttributeValue(uuid, "WorldTransform", effector.m_WorldMatrix);
        // Used when the node has no pinning mode of its own.
        scene::PinningMode pinning = scene::PinningMode::TR;
        Graph()->GetAttributeValue(uuid, "PinningMode", pinning);
        std::string joint;
        maths::Matrix4x4 jointWorld;
        // The second read needs the uuid found by the first, and && skips it when no joint is
        // attached. If either read fails, m_AttachedJointPosition keeps its earlier value.
        if (Graph()->GetAttributeValue(uuid, "AttachedJoint", joint)
            && Graph()->GetAttributeValue(joint, "WorldTransform", jointWorld))
            effector.m_AttachedJointPosition = jointWorld.GetTranslation();
        Graph()->GetAttributeValue(uuid, "Visible", effector.m_Visible);
        effector.m_Selected = m_State.IsSelectedNode(uuid);
        // A hidden effector still gets its matrix and selection refreshed above, but no icon. The
        // icon stores addresses inside m_Effectors, so adding or removing effectors calls for a
        // new run of this step before drawing.
        if (effector.m_Visible)
            m_EffectorIcons.push_back(
                { m_SphereInstance, &effector.m_WorldMatrix, static_cast<int>(pinning), &effector });
    }
}

void OVRARenderer::UpdateSelectionGroups()
{
    common::Profiler profiler("UpdateSelectionGroups");
    m_SelectionGroupIcons.clear();
    for (EffectorClass& group : m_SelectionGroups) {
        Graph()->GetAttributeValue(group.m_Uuid, "WorldTransform", group.m_WorldMatrix);
        group.m_Selected = m_State.IsSelectedNode(group.m_Uuid);
        // There is no visibility test here, so each group gets an icon; the 0 stands where
        // effectors pass their pinning mode.
        m_SelectionGroupIcons.push_back({ m_SphereInstance, &group.m_WorldMatrix, 0, &group });
    }
}

void OVRARenderer::UpdatePlanes()
{
    common::Profiler profiler("UpdatePlanes");
    m_PlaneIcons.clear();
    for (EffectorClass& plane : m_Planes) {
        const std::string& uuid = plane.m_Uuid;
        Graph()->GetAttributeValue(uuid, "WorldTransform", plane.m_WorldMatrix);
        // The world matrix supplies the fallback: its translation as the centre and row 1, the
        // node's Y axis, as the normal. The two reads below replace them when the node has its own
        // values.
        maths::Real3 centre = plane.m_WorldMatrix.GetTranslation(), normal = plane.m_WorldMatrix.GetRow(1);
        Graph()->GetAttributeValue(uuid, "Center", centre);
        Graph()->GetAttributeValue(uuid, "Normal", normal);
        // The plane pass turns row 1 into the plane's orientation.
        plane.m_WorldMatrix.SetTranslation(centre);
        // Rows 0 and 2 keep the node's axes, so the result need not be a rotation. With an
        // identity matrix and the normal (1, 0, 0), rows 0 and 1 are both (1, 0, 0).
        plane.m_WorldMatrix.SetRow(1, normal);
        plane.m_Selected = m_State.IsSelectedNode(uuid);
        m_PlaneIcons.push_back({ m_SphereInstance, &plane.m_WorldMatrix, 0, &plane });
    }
}

void OVRARenderer::UpdateAnnotations()
{
    common::Profiler profiler("UpdateAnnotations");
    for (AnnotationClass& annotation : m_Annotations) {
        const std::string& uuid = annotation.m_Uuid;
        annotation.m_InScene = true;
        Graph()->GetAttributeValue(uuid, "WorldTransform", annotation.m_WorldMatrix);
        Graph()->GetAttributeValue(uuid, "PlaneVisibility", annotation.m_PlaneVisible);
        // While the plane is hidden, or when either stored camera point is missing, m_PlaneNormal
        // keeps its last value.
        if (annotation.m_PlaneVisible) {
            maths::Real3 position, lookAt;
            if (Graph()->GetAttributeValue(uuid, "StoredCameraPosition", position)
                && Graph()->GetAttributeValue(uuid, "StoredCameraLookAt", lookAt)) {
                // Points from the look-at point back to the stored camera: position (0, 0, 10) and
                // look-at (0, 0, 0) give (0, 0, 1) after normalising.
                maths::Real3 normal = position - lookAt;
                normal.Normalize();
                annotation.m_PlaneNormal = normal;
            }
        }
        Graph()->GetAttributeValue(uuid, "StrokesVisibility", annotation.m_StrokesVisible);
        // Leaving before RefreshStrokes is read keeps a pending request on the node until the
        // strokes are shown again.
        if (!annotation.m_StrokesVisible)
            continue;
        Graph()->GetAttributeValue(uuid, "RefreshStrokes", annotation.m_RefreshStrokes);
        const maths::Real3 p = annotation.m_WorldMatrix.GetTranslation();
        // One annotation may own several strokes under the same uuid; with none, the range is
        // empty and the refresh request is not cleared.
        const auto strokes = m_AnnotationStrokes.equal_range(uuid);
        for (auto it = strokes.first; it != strokes.second; ++it) {
            // Strokes follow the annotation's translation alone, not its rotation or scale.
            ovra::object_set_position(
                it->second.polylineId, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
            // Tests the copy in the record, which stays true for the whole loop. Testing the
            // node's attribute instead would recolour just the first stroke, because it is reset
            // on that turn.
            if (annotation.m_RefreshStrokes) {
                ColourAnnotationStroke(uuid, it->second);
                // Consumed: the setter records the change.
                Graph()->SetAttributeValue(uuid, "RefreshStrokes", false);
            }
        }
    }
}

void OVRARenderer::ColourAnnotationStroke(const std::string& uuid, const AnnotationStroke& stroke)
{
    const scene::Color c = ColourAttribute(uuid, "CurrentColor");
    // vertexCount has to match the polyline's real size, since it alone bounds the writes; 0
    // leaves the stroke untouched.
    for (int i = 0; i < stroke.vertexCount; ++i)
        ovra::polyline_set_vertex_color(stroke.polylineId, static_cast<unsigned long long>(i),
            static_cast<float>(c.GetR()), static_cast<float>(c.GetG()), static_cast<float>(c.GetB()),
            static_cast<float>(c.GetA()));
}

void OVRARenderer::UpdatePolylines()
{
    common::Profiler profiler("UpdatePolylines");
    for (PolylineClass& line : m_Polylines) {
        const std::string& uuid = line.m_Uuid;
        // An entry without a uuid has no node to read from.
        if (uuid.empty())
            continue;
        double width = 1.0;
        // Starts from the line's current state, so a node without the attribute leaves visibility
        // as it was, whereas a missing width falls back to 1.
        bool visible = line.m_Visible;
        scene::Polyline polyline;
        Graph()->GetAttributeValue(uuid, "Width", width);
        Graph()->GetAttributeValue(uuid, "Visible", visible);
        Graph()->GetAttributeValue(uuid, "Polyline", polyline);
        // A line over the limit stays empty and the lines after it keep their points for this frame.
        if (!FillPolylineLine(line, polyline, width, visible))
            return;
    }
}

void OVRARenderer::UpdateSketchPolyline()
{
    common::Profiler profiler("UpdateSketchPolyline");
    // An id of 0 means no line yet, so the struct takes over the one held in sketchLine. The copy
    // after the update keeps both ids naming the same line.
    if (m_State.sketchPolyline.m_WideLineId == 0)
        m_State.sketchPolyline.m_WideLineId = m_State.sketchLine;
    UpdateStrokeLine(m_State.sketchPolyline, command::SketchImpl::GetStroke());
    m_State.sketchLine = m_State.sketchPolyline.m_WideLineId;
}

void OVRARenderer::UpdateCurveEditPolyline()
{
    common::Profiler profiler("UpdateCurveEditPolyline");
    UpdateStrokeLine(m_State.curveEditPolyline, command::CurveEditImpl::GetStrokePolyline());
}

void OVRARenderer::UpdateAncurves()
{
    common::Profiler profiler("UpdateAncurves");
    // Settings and current frame are refreshed before the scene mode test, so the overlay has them
    // in either mode.
    m_State.curveViewOverlay.settings = CurveViewSettingsOf(m_State.curveView);
    m_State.curveViewOverlay.currentFrame = m_State.time.currentFrame;
    if (!m_SceneMode)
        return;
    // Must come before the curve loop, which hands the selected keys to each curve.
    Graph()->GetAttributeValue(
        command::SceneImpl::GetDefaultKeysInACVSelectionGroup(), "Nodes", m_State.curveViewOverlay.selectedKeys);
    if (m_State.curveViewOverlay.line == 0)
        m_State.curveViewOverlay.line = ovra::polyline_wideline_create(6, 1.0f);
    for (AncurveClass* curve : m_Ancurves) {
        curve->Update(m_State.curveViewOverlay.settings, m_State.curveViewOverlay.selectedKeys);
        // The sample count is read after Update, so the shared lines are sized for what the curve
        // holds now.
        GrowChannelLines(curve->m_Samples.size());
    }
}

// The three channel lines are shared by every curve and only ever remade larger.
void OVRARenderer::GrowChannelLines(std::size_t samples)
{
    if (samples + 1 < m_State.ancurvePolylines[0].m_PointCount)
        return;
    const bool made = m_State.ancurvePolylines[0].m_WideLineId != 0;
    for (PolylineClass& line : m_State.ancurvePolylines) {
        if (made)
            ovra::polyline_kill(line.m_WideLineId);
        line.m_WideLineId = ovra::polyline_wideline_create(samples + 6, 1.0f);
        line.m_PointCount = static_cast<unsigned int>(samples + 6);
    }
}

} // namespace velk::renderer
