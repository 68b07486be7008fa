/*
 * Loads the manipulator handles, draws those of the current brush at each selected frame, and
 * finds the one under the mouse. SetFamily chooses the family and mode, BuildLists turns the
 * selection into sorted draw records, and RenderGizmos draws them. PickGizmo walks the main list
 * the last BuildLists left and stores the hit mesh id, which GetModes turns into a mode and the
 * next drawing highlights. Slot numbers in m_Gizmos tie these steps together, so LoadGizmos has to
 * run before anything is drawn or picked.
 */
#include "renderer/GizmoMgr.h"

#include "common/PrintMessage.h"
#include "maths/MathsConstants.h"
#include "maths/Sphere.h"
#include "ovra/ovra.h"
#include "renderer/EngineMeshFile.h"
#include "renderer/ObjectTransforms.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "scene/Material.h"
#include "scene/Mesh.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace velk::renderer {

namespace {

// The order is a contract: the index is the slot in m_Gizmos. Slots 0 to 6 are the translate
// handles and equal the translate modes, 7 to 9 are the rings and 10 to 12 the scale handles. A
// file moved in this table would answer to another mode.
const char* const kGizmoFiles[kGizmoCount] = { "wGhizmo-translateCAM.bin", "wGhizmo-translateX_m.bin",
    "wGhizmo-translateY_m.bin", "wGhizmo-translateZ_m.bin", "wGhizmo-translateXY_m.bin", "wGhizmo-translateXZ_m.bin",
    "wGhizmo-translateYZ_m.bin", "wGhizmo-rotateX_m.bin", "wGhizmo-rotateY_m.bin", "wGhizmo-rotateZ_m.bin",
    "wGhizmo-scaleX_m.bin", "wGhizmo-scaleY_m.bin", "wGhizmo-scaleZ_m.bin" };

void SetVec4(int program, const char* name, const std::array<float, 4>& v)
{
    ovra::gpu_program_set_uniform_4f(program, name, v[0], v[1], v[2], v[3]);
}

// The rotation taking (0, 1, 0) to n by the shortest arc, as a row-vector matrix.
maths::Matrix4x4 RotationFromUp(const maths::Real3& n)
{
    const maths::Real3 up(0.0, 1.0, 0.0);
    // With n of unit length, the cross product's length is the sine of the angle and the dot
    // product its cosine, so no trigonometric call is needed. The callers must normalise n first.
    maths::Real3 axis = up.Cross(n);
    const double sine = axis.Length(), cosine = up.Dot(n);
    maths::Matrix4x4 m;
    // Near parallel the cross product vanishes and gives no axis to divide by. An n along up needs
    // no turn, and an opposite n can turn about any axis across up, so X serves.
    if (sine < 1e-9) {
        if (cosine < 0.0) { // half a turn about X
            m[1][1] = -1.0;
            m[2][2] = -1.0;
        }
        return m;
    }
    axis = axis / sine;
    const double k[3] = { axis.x, axis.y, axis.z };
    // Rodrigues' column-vector matrix R = cI + s[k]x + (1 - c)kk^T, stored transposed for row vectors.
    const double cross[3][3] = { { 0.0, -k[2], k[1] }, { k[2], 0.0, -k[0] }, { -k[1], k[0], 0.0 } };
    // For n = (0, 0, 1) the axis is (1, 0, 0), the sine 1 and the cosine 0; row 1 of m, the image
    // of up, comes out as (0, 0, 1), which is n.
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m[c][r] = (r == c ? cosine : 0.0) + sine * cross[r][c] + (1.0 - cosine) * k[r] * k[c];
    return m;
}

// A press this near a handle (in the gizmo's units: an arrow is 1 long) takes it, the nearer tolerance first:
// the shafts and rings are drawn a few pixels wide, too thin to hit to the pixel.
constexpr std::array<double, 2> kPickTolerances { 0.05, 0.1 };
// The camera-plane handle is the disc its ring bounds, not the ring alone: its middle is where a press goes.
constexpr double kCameraPlaneDisc = 0.15;
// Spacing of the points a handle's tolerance is measured from, below the smaller tolerance.
constexpr double kHandlePointSpacing = 0.04;

// The nearest of the handles one pick pass found.
struct PickPass {
    // Stays 0 while the pass has found nothing; PickGizmo accepts only an id above 0.
    int mesh = 0;
    // A squared distance, as Offer receives it: squares sort the same as lengths and save the
    // root.
    double distance = std::numeric_limits<double>::max();

    // On equal distances the first in list order stays.
    void Offer(int candidate, double squaredDistance)
    {
        if (squaredDistance < distance) {
            distance = squaredDistance;
            mesh = candidate;
        }
    }
};

bool HitsSphere(int x, int y, int camera, const maths::Real3& centre, double radius)
{
    float c[3] = { static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z) };
    return ovra::raycast_check_sphere_collision(x, y, camera, static_cast<float>(radius), c);
}

// Points along the drawn shape of the gizmo with that table index, in its own units: an arrow's shaft and head
// from where the camera-plane disc ends, a ring all round. The plates are large enough to be hit as drawn.
const std::vector<maths::Real3>& HandlePoints(int gizmo)
{
    // Built once, on the first call, and shared by later ones; the points are in gizmo units, so
    // they do not depend on any view or selection.
    static const std::array<std::vector<maths::Real3>, kGizmoCount> kPoints = [] {
        std::array<std::vector<maths::Real3>, kGizmoCount> points;
        const maths::Real3 axes[3] = { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.0, 1.0 } };
        for (int axis = 0; axis < 3; ++axis) {
            const maths::Real3& along = axes[axis];
            // Steps from 0.15 by 0.04, which gives 22 points with the last at 0.99. The small
            // slack keeps rounding from dropping a point that falls on 1.
            for (double t = kCameraPlaneDisc; t <= 1.0 + 1e-9; t += kHandlePointSpacing)
                points[static_cast<std::size_t>(1 + axis)].push_back(along * t);
            // The two axes across this one span the ring's plane: for X they are Y and Z. The
            // remainder wraps the index round.
            const maths::Real3& u = axes[(axis + 1) % 3];
            const maths::Real3& v = axes[(axis + 2) % 3];
            // Rounding up keeps the spacing at or below the limit: 2 pi / 0.04 is about 157.1, so
            // 158 points lie some 0.0398 apart.
            const int count = static_cast<int>(std::ceil(2.0 * maths::Pi / kHandlePointSpacing));
            for (int k = 0; k < count; ++k) {
                const double a = 2.0 * maths::Pi * k / count;
                points[static_cast<std::size_t>(kFirstRotateGizmo + axis)].push_back(u * std::cos(a) + v * std::sin(a));
            }
        }
        return points;
    }();
    // The list is empty for the camera-plane handle, the plates and the scale handles, so the
    // tolerance passes never find those.
    return kPoints[static_cast<std::size_t>(gizmo)];
}

} // namespace

// Loads nothing: until LoadGizmos has filled the slots, RenderGizmos returns before it draws.
GizmoMgr::GizmoMgr(RendererState& state)
    : m_State(state)
{
}

GizmoMgr::~GizmoMgr()
{
    m_ScaleList.clear();
    m_MainList.clear();
}

void GizmoMgr::LoadGizmos()
{
    m_Gizmos.clear();
    const auto load = [this](const char* file) {
        const std::string path = m_State.AssetsPath() + "/Engine/" + file;
        scene::Mesh mesh(file, {}, {}, {}, {}, {});
        maths::Sphere bounds;
        int id = 0;
        std::int64_t material = -1;
        if (ReadEngineMeshFile(path, mesh, bounds, m_State.engineMaterials)) {
            // A successful read appends its material at the end, so the last index is this
            // gizmo's. After a failed read it stays -1, which DiffuseOf answers with white.
            material = static_cast<std::int64_t>(m_State.engineMaterials.size()) - 1;
            id = CreateEngineMesh(mesh);
        }
        // Reached both when the file could not be read and when ovra refused the mesh. Picking and
        // drawing skip a slot whose id is 0.
        if (id <= 0) {
            // The slot stays, empty, so that the later gizmos keep the indices the mode codes name.
            id = 0;
            common::PrintMessage(3, "ERROR: Couldn't load the gizmo mesh %s.\n", path.c_str());
            LogLine(QStringLiteral("ERROR: Couldn't load the gizmo mesh %1.").arg(QString::fromStdString(path)));
        }
        ShapeInstance gizmo(id, std::string(), std::string());
        gizmo.m_MaterialIndex = material;
        gizmo.m_BoundsCentre = bounds.GetCenter();
        gizmo.m_BoundsRadius = bounds.GetRadius();
        m_Gizmos.push_back(gizmo);
    };
    for (int i = 0; i < kFirstRotateGizmo; ++i)
        load(kGizmoFiles[i]);
    // The line and the plane have their own members and take no slot, so creating them between the
    // two loops does not shift the numbering. Both are single objects that are placed anew for
    // each selected frame.
    m_AxisLine = ovra::polyline_create(2);
    m_Plane = ovra::mesh_create_plane(4.0f, 4.0f, 1, 1, 0.0f, 0.0f, 0.0f);
    for (int i = kFirstRotateGizmo; i < kGizmoCount; ++i)
        load(kGizmoFiles[i]);
    LogLine(QStringLiteral("Done loading Gizmos."));
}

// Drops the ids without asking ovra to delete the objects. With no slots left, RenderGizmos draws
// nothing until LoadGizmos runs again; the family and modes set by the brush are kept.
void GizmoMgr::Forget()
{
    m_Gizmos.clear();
    m_ScaleList.clear();
    m_MainList.clear();
    m_AxisLine = 0;
    m_Plane = 0;
    m_HoveredMesh = 0;
    SetGizmoHovered(false);
}

double GizmoMgr::SetGizmosSize(double size)
{
    // A larger size gives a smaller constant, and GizmoTransform divides by it: size 25 gives 6
    // and size 50 gives 3, which doubles the handles. The fixed value for zero or less avoids a
    // division by zero here.
    m_SizeConstant = size <= 0.0 ? 1e-7 : 6.0 / (size / 25.0);
    return m_SizeConstant;
}

maths::Matrix4x4 GizmoMgr::GizmoTransform(
    const ShapeInstance& gizmo, const maths::Matrix4x4* frame, const GizmoView& view, double& s) const
{
    // In perspective the scale grows with the distance from the eye, which keeps the handle about
    // the same size on screen: at distance 12 with constant 6, s is 2. In an orthographic view
    // distance does not change the size seen, so s comes from the view's widths.
    if (view.perspective) {
        const maths::Real3 at = frame ? frame->GetTranslation() : maths::Real3(0.0, 0.0, 0.0);
        s = (view.eye - at).Length() / m_SizeConstant;
    } else {
        s = 0.5 * static_cast<double>(view.windowWidth) / view.orthoWidth / m_SizeConstant;
    }
    // The scale comes before the frame, so it sizes the handle without moving the frame's origin.
    // The s handed back leaves out the gizmo's own m_Scale; a caller that needs world lengths must
    // multiply by it.
    maths::Matrix4x4 t = gizmo.m_LocalTransform * UniformScaleMatrix(gizmo.m_Scale * s);
    if (frame)
        t = t * *frame;
    return t * gizmo.m_WorldTransform;
}

void GizmoMgr::ClearActive()
{
    // SetFamily only turns flags on, so without this call before it the flag of the earlier mode
    // would stay set beside the new one.
    m_Active.fill(false);
}

void GizmoMgr::SetFamily(int brush, int manipulationMode)
{
    switch (brush) {
    case 1:
    case 7:
        m_TranslateMode = manipulationMode;
        m_Family = 1;
        // The mode is also the slot, and the range test keeps codes that name no handle from
        // indexing outside the flags.
        if (manipulationMode >= 0 && manipulationMode <= 6)
            m_Active[static_cast<std::size_t>(manipulationMode)] = true;
        break;
    case 2:
    case 4:
        m_RotateMode = manipulationMode;
        m_Family = 2;
        // Rotation modes count from 1, so mode 1 lands on the first ring's slot.
        if (manipulationMode >= 1 && manipulationMode <= 3)
            m_Active[static_cast<std::size_t>(kFirstRotateGizmo - 1 + manipulationMode)] = true;
        break;
    case 3:
        m_ScaleMode = manipulationMode;
        m_Family = 3;
        break;
    // Leaves the family, the modes and the hover as the earlier brush set them.
    case 8:
        break;
    case 0:
    case 5:
    case 6:
        // No gizmo is shown, so none can stay hovered.
        m_Family = 0;
        m_HoveredMesh = 0;
        SetGizmoHovered(false);
        break;
    default:
        common::PrintMessage(2, "Unhandled case %d for scene::Brush\n", brush);
        break;
    }
}

void GizmoMgr::BuildLists(const std::vector<GizmoFrame>& selected, const std::vector<maths::Matrix4x4>& jointAxes,
    bool debug, const GizmoView& view)
{
    m_ScaleList.clear();
    m_MainList.clear();
    // Returns after the clearing, so stale records cannot be drawn or picked. Joint axes are
    // dropped here too, unless debug is on.
    if (m_Family == 0 && !debug)
        return;
    for (const GizmoFrame& placement : selected) {
        if (m_Family == 1) {
            for (int i = 0; i < kFirstRotateGizmo; ++i)
                m_MainList.push_back({ i, placement.frame, placement.kind });
        } else if (m_Family == 2) {
            for (int i = kFirstRotateGizmo; i < kFirstScaleGizmo; ++i)
                m_MainList.push_back({ i, placement.frame, placement.kind });
        } else if (m_Family == 3) {
            for (int i = kFirstScaleGizmo; i < kGizmoCount; ++i)
                m_ScaleList.push_back({ i, placement.frame, placement.kind });
        }
    }
    // Each joint borrows the three translate arrows as its axes. Being main list records of kind
    // 0, they are open to picking as well.
    for (const maths::Matrix4x4& axes : jointAxes)
        for (int i = 1; i <= 3; ++i)
            m_MainList.push_back({ i, axes, 0 });
    // RenderMeshes draws with the depth test off, so what comes later lies on top and the nearest
    // has to be last. The bounds centre is measured because the handles of one frame share its
    // origin and would tie. The fallback to the origin matters because RenderGizmos builds the
    // lists before it checks that the slots are loaded.
    const auto farthestFirst = [this, &view](const DrawRecord& a, const DrawRecord& b) {
        const auto distance = [this, &view](const DrawRecord& r) {
            const maths::Real3 centre = r.gizmo < static_cast<int>(m_Gizmos.size())
                ? m_Gizmos[static_cast<std::size_t>(r.gizmo)].m_BoundsCentre * r.frame
                : r.frame.GetTranslation();
            return (view.eye - centre).SquaredLength();
        };
        return distance(a) > distance(b);
    };
    // The stable sort keeps equal distances in the order they were added, so such handles do not
    // swap from one frame to the next.
    std::stable_sort(m_MainList.begin(), m_MainList.end(), farthestFirst);
    std::stable_sort(m_ScaleList.begin(), m_ScaleList.end(), farthestFirst);
}

void GizmoMgr::PickGizmo(int x, int y, int camera, const GizmoView& view)
{
    m_HoveredMesh = 0;
    // The flag tells about this pick only: left set, one hover would keep every later click in empty space from
    // clearing the selection.
    SetGizmoHovered(false);
    // The camera-plane disc, then the handles the point lies on, then each tolerance in turn: the first pass that
    // finds one decides, and within it the nearest to the eye wins. The disc comes first because an arrow pointing
    // at the eye covers it, where a drag along that arrow could not follow the mouse anyway.
    std::array<PickPass, 2 + kPickTolerances.size()> passes {};
    // One walk fills all the passes: 0 is the disc, 1 the meshes as drawn, 2 and 3 the two
    // tolerances. Nothing is decided until the walk ends, as a later record may still win an
    // earlier pass.
    for (const DrawRecord& record : m_MainList) {
        // Kind 1, which is drawn grey, cannot be taken.
        if (record.kind == 1 || record.gizmo >= static_cast<int>(m_Gizmos.size()))
            continue;
        const ShapeInstance& gizmo = m_Gizmos[static_cast<std::size_t>(record.gizmo)];
        if (gizmo.m_MeshId <= 0)
            continue;
        double s = 0.0;
        const maths::Matrix4x4 t = GizmoTransform(gizmo, &record.frame, view, s);
        const maths::Real3 at = record.frame.GetTranslation();
        if (m_Family == 2) {
            // The rings have radius 1 in gizmo units, so this sphere bounds them. A press inside
            // it sets the flag even if no ring is hit, and m_HoveredMesh then stays 0. With s = 2,
            // a press between radius 2 and 2.2 is still tested against the rings, and one farther
            // out is skipped.
            if (HitsSphere(x, y, camera, at, s))
                SetGizmoHovered(true);
            else if (!HitsSphere(x, y, camera, at, s * (1.0 + kPickTolerances.back())))
                continue;
        }
        // Records share one mesh per handle, and the ray is tested against the object as ovra
        // holds it. The transform and then the bounding volume must therefore be brought up to
        // date for each record before the test.
        SetObjectTransform(gizmo.m_MeshId, t);
        ovra::object_update_bounding_volume(gizmo.m_MeshId, false, nullptr);
        float hit[3] = { 0.0f, 0.0f, 0.0f };
        if (ovra::raycast_check_mesh_collision(x, y, camera, gizmo.m_MeshId, true, hit, nullptr))
            passes[1].Offer(gizmo.m_MeshId, (view.eye - maths::Real3(hit[0], hit[1], hit[2])).SquaredLength());
        // The world length of one gizmo unit. With s = 2 and m_Scale 1 the disc has radius 0.3 and
        // the tolerances are 0.1 and 0.2.
        const double unit = s * gizmo.m_Scale;
        if (record.gizmo == 0 && HitsSphere(x, y, camera, at, kCameraPlaneDisc * unit))
            passes[0].Offer(gizmo.m_MeshId, (view.eye - at).SquaredLength());
        // A point within the first tolerance is within the second too, but the earlier pass
        // decides. A press 0.04 units from one arrow and 0.08 from another takes the first, even
        // if the second is nearer to the eye.
        for (std::size_t tier = 0; tier < kPickTolerances.size(); ++tier) {
            for (const maths::Real3& point : HandlePoints(record.gizmo)) {
                const maths::Real3 world = point * t;
                if (HitsSphere(x, y, camera, world, kPickTolerances[tier] * unit))
                    passes[2 + tier].Offer(gizmo.m_MeshId, (view.eye - world).SquaredLength());
            }
        }
    }
    for (const PickPass& pass : passes) {
        if (pass.mesh > 0) {
            m_HoveredMesh = pass.mesh;
            SetGizmoHovered(true);
            return;
        }
    }
}

int GizmoMgr::GetHoveredGizmo() const
{
    // This test must come first: a slot that failed to load has id 0 and would otherwise match
    // "nothing hovered".
    if (m_HoveredMesh <= 0)
        return -1;
    for (std::size_t i = 0; i < m_Gizmos.size(); ++i)
        if (m_Gizmos[i].m_MeshId == m_HoveredMesh)
            return static_cast<int>(i);
    return -1;
}

void GizmoMgr::GetModes(int& translation, int& rotation, int& scale) const
{
    // All three are reset first, so the caller never sees a mode left from before and at most one
    // of them names a handle.
    translation = kNoGizmoMode;
    rotation = kNoGizmoMode;
    scale = kNoGizmoMode;
    const int hovered = GetHoveredGizmo();
    if (hovered < 0)
        return;
    // Translate slots are the modes themselves; rings are shifted back to count from 1, so slot 8,
    // the Y ring, gives 8 - 7 + 1 = 2.
    if (hovered < kFirstRotateGizmo)
        translation = hovered;
    else if (hovered < kFirstScaleGizmo)
        rotation = hovered - kFirstRotateGizmo + 1;
    else
        common::PrintMessage(3, "Scale axis not implemented yet\n");
}

std::array<float, 4> GizmoMgr::DiffuseOf(const ShapeInstance& gizmo) const
{
    // A slot without a material, or an index past the list, is drawn in opaque white.
    if (gizmo.m_MaterialIndex < 0 || gizmo.m_MaterialIndex >= static_cast<std::int64_t>(m_State.engineMaterials.size()))
        return { 1.0f, 1.0f, 1.0f, 1.0f };
    const scene::Color c = m_State.engineMaterials[static_cast<std::size_t>(gizmo.m_MaterialIndex)]->GetDiffuse();
    return { static_cast<float>(c.GetR()), static_cast<float>(c.GetG()), static_cast<float>(c.GetB()),
        static_cast<float>(c.GetA()) };
}

void GizmoMgr::RenderGizmos(int camera, const std::vector<GizmoFrame>& selected,
    const std::vector<maths::Matrix4x4>& jointAxes, bool debug, const GizmoView& view)
{
    ovra::camera_bind(camera);
    // Runs before the early return below, so an empty selection also empties the list PickGizmo
    // walks. That return also requires the full number of slots, which lets the drawing methods
    // index m_Gizmos without a check.
    BuildLists(selected, jointAxes, debug, view);
    // With nothing to draw the render states stay as the frame left them.
    if (m_Gizmos.size() != static_cast<std::size_t>(kGizmoCount) || (m_MainList.empty() && m_ScaleList.empty()))
        return;
    ovra::renderer_depth_test(true);
    ovra::renderer_depth_buffer_enable_writing(true);
    // The line and the plane go before the handles, so that the handles are drawn over them.
    if (m_Family == 1 && m_TranslateMode >= 1 && m_TranslateMode <= 3)
        RenderAxisLine(selected, view);
    if (m_Family == 1 && m_TranslateMode >= 4 && m_TranslateMode <= 6)
        RenderPlaneHighlight(selected, view);
    RenderMeshes(view);
    // RenderMeshes leaves additive blending on for its second list; it is turned off here for
    // whatever is drawn next.
    m_State.renderStates.SetAdditiveBlending(false);
}

void GizmoMgr::RenderAxisLine(const std::vector<GizmoFrame>& selected, const GizmoView& view)
{
    if (m_AxisLine <= 0)
        return;
    m_State.programs.Bind(m_State.programs.Id(Program::Color));
    const ShapeInstance& gizmo = m_Gizmos[static_cast<std::size_t>(m_TranslateMode)];
    for (const GizmoFrame& placement : selected) {
        if (placement.kind == 2)
            continue;
        double s = 0.0;
        const maths::Matrix4x4 t = GizmoTransform(gizmo, &placement.frame, view, s);
        // With row vectors, row 0 of the transform is the handle's X axis in the world, so mode 1
        // reads row 0. The row carries the gizmo's scale, hence the normalising.
        maths::Real3 a = t.GetRow(static_cast<unsigned>(m_TranslateMode - 1));
        a.Normalize();
        std::array<float, 4> c = DiffuseOf(gizmo);
        if (placement.kind == 1)
            c[0] = c[1] = c[2] = 0.25f;
        // The ends are offsets from the frame's origin, already turned to world directions, so the
        // object itself needs only a position. With s = 2 the line reaches 8 to either side.
        const maths::Real3 from = a * (-4.0 * s), to = a * (4.0 * s);
        ovra::polyline_set_vertex_position(
            m_AxisLine, 0, static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z), 1.0f);
        ovra::polyline_set_vertex_color(m_AxisLine, 0, c[0], c[1], c[2], c[3]);
        ovra::polyline_set_vertex_position(
            m_AxisLine, 1, static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.z), 1.0f);
        ovra::polyline_set_vertex_color(m_AxisLine, 1, c[0] * 0.8f, c[1] * 0.8f, c[2] * 0.8f, 0.0f);
        const maths::Real3 at = t.GetTranslation();
        ovra::object_set_position(
            m_AxisLine, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
        ovra::object_render(m_AxisLine);
    }
}

void GizmoMgr::RenderPlaneHighlight(const std::vector<GizmoFrame>& selected, const GizmoView& view)
{
    if (m_Plane <= 0)
        return;
    // The plane is a flat sheet that may be seen from either side, so culling is off while it is
    // drawn and back on at the end.
    m_State.renderStates.SetCullAndWinding(false, 2305, 1029);
    ovra::renderer_depth_test(true);
    m_State.renderStates.SetAdditiveBlending(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    const int program = m_State.programs.Id(Program::GizmoShader);
    m_State.programs.Bind(program);
    // Mode 4 (XY) is seen along Z, 5 (XZ) along Y, 6 (YZ) along X.
    const unsigned row = static_cast<unsigned>(6 - m_TranslateMode);
    const ShapeInstance& gizmo = m_Gizmos[static_cast<std::size_t>(m_TranslateMode)];
    for (const GizmoFrame& placement : selected) {
        if (placement.kind == 2)
            continue;
        double s = 0.0;
        const maths::Matrix4x4 t = GizmoTransform(gizmo, &placement.frame, view, s);
        maths::Real3 n = t.GetRow(row);
        n.Normalize();
        // The sheet's own normal is +Y, so turning up onto n lays it in the plane of the drag. The
        // translation is set after the product, so the scale does not touch it. At s = 2 the 4
        // unit sheet is 8 wide.
        maths::Matrix4x4 plane = RotationFromUp(n) * UniformScaleMatrix(s);
        plane.SetTranslation(t.GetTranslation());
        std::array<float, 4> c = DiffuseOf(gizmo);
        if (placement.kind == 1)
            c[0] = c[1] = c[2] = 0.25f;
        // Set after the colour is chosen, so neither the material's alpha nor the grey of kind 1
        // changes how faint the sheet is.
        c[3] = 0.15f;
        SetVec4(program, "materialDiffuse", c);
        SetVec4(program, "Param00", { 0.0f, 1.0f, 0.0f, 0.0f });
        SetObjectTransform(m_Plane, plane);
        ovra::object_render(m_Plane);
    }
    m_State.renderStates.SetCullAndWinding(true, 2305, 1029);
}

void GizmoMgr::RenderMeshes(const GizmoView& view)
{
    const int program = m_State.programs.Id(Program::GizmoShader);
    const auto camPos = [&view](const maths::Matrix4x4& t) {
        const maths::Real3 e = view.eye * t.InverseRigid();
        return std::array<float, 4> { static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.z), 1.0f };
    };

    // The handles must stay visible through the scene's shapes; from here on the sorted lists
    // alone decide what covers what.
    ovra::renderer_depth_test(false);
    m_State.renderStates.SetAdditiveBlending(false);
    m_State.programs.Bind(program);
    for (const DrawRecord& record : m_ScaleList) {
        const ShapeInstance& gizmo = m_Gizmos[static_cast<std::size_t>(record.gizmo)];
        if (gizmo.m_MeshId <= 0)
            continue;
        double s = 0.0;
        const maths::Matrix4x4 t = GizmoTransform(gizmo, &record.frame, view, s);
        std::array<float, 4> colour = DiffuseOf(gizmo);
        std::array<float, 4> param { 0.0f, 0.0f, 1.0f, 0.0f };
        // The comparison is by mesh id, and selected frames share the meshes, so the hovered
        // handle lights up at each of them.
        if (gizmo.m_MeshId == m_HoveredMesh) {
            colour = { 1.0f, 1.0f, 0.0f, 1.0f };
            param = { 0.0f, 1.0f, 0.0f, 0.0f };
        }
        SetVec4(program, "materialDiffuse", colour);
        SetVec4(program, "CamPos_MS", camPos(t));
        SetVec4(program, "Param00", param);
        SetObjectTransform(gizmo.m_MeshId, t);
        ovra::object_render(gizmo.m_MeshId);
    }

    m_State.renderStates.SetAdditiveBlending(true);
    m_State.renderStates.SetColorBlending(true, 2, 5);
    // Past the cache, which only sends "front": ovra's "back" culls the front faces of the handles.
    ovra::renderer_set_cull_state(true, "back");
    std::array<float, 4> p { 0.0f, 0.0f, 0.0f, 0.0f };
    for (const DrawRecord& record : m_MainList) {
        const ShapeInstance& gizmo = m_Gizmos[static_cast<std::size_t>(record.gizmo)];
        if (gizmo.m_MeshId <= 0)
            continue;
        std::array<float, 4> c = DiffuseOf(gizmo);
        // A reference into c: writing it changes the colour sent, and the recolourings below pass
        // on the alpha worked out so far.
        float& alpha = c[3];
        if (record.kind == 2)
            alpha *= 0.25f;
        if (m_Family == 2) {
            p[0] = 1.0f;
            p[3] = 0.0f;
        } else {
            // Joint axes also come here under the scale brush, or in debug with no family, and
            // then follow the translate mode last set.
            p[0] = 0.0f;
            if (m_TranslateMode == 0 || (m_TranslateMode >= 4 && m_TranslateMode <= 6)) {
                p[1] = 1.0f;
                p[2] = 0.0f;
                p[3] = 0.0f;
                alpha = 0.5f;
            } else if ((m_TranslateMode >= 1 && m_TranslateMode <= 3) || m_TranslateMode == 7) {
                p[1] = 0.0f;
                p[2] = 1.0f;
                p[3] = 0.0f;
            }
        }
        if (record.kind == 3 || gizmo.m_MeshId == m_HoveredMesh) {
            c = { 1.0f, 1.0f, 0.0f, alpha };
            p[1] = 1.0f;
            p[2] = 0.0f;
            p[3] = 0.0f;
        }
        // Comes after the highlight so that grey wins: a kind 1 copy shares its mesh id with the
        // hovered handle and would otherwise turn yellow.
        if (record.kind == 1) {
            c = { 0.25f, 0.25f, 0.25f, alpha };
            p[1] = 1.0f;
            p[2] = 0.0f;
            p[3] = 0.0f;
        } else if (record.kind == 4) {
            alpha = 0.5f;
            p = { 0.0f, 1.0f, 0.0f, 0.0f };
        }
        double s = 0.0;
        const maths::Matrix4x4 t = GizmoTransform(gizmo, &record.frame, view, s);
        SetVec4(program, "materialDiffuse", c);
        SetVec4(program, "CamPos_MS", camPos(t));
        SetVec4(program, "Param00", p);
        // The object still holds the transform of its last use, by another record or by PickGizmo,
        // so it is set right before each draw.
        SetObjectTransform(gizmo.m_MeshId, t);
        ovra::object_render(gizmo.m_MeshId);
    }
}

} // namespace velk::renderer
