#include "renderer/OVRARenderer.h"

#include "common/Profiler.h"
#include "ovra/ovra.h"
#include "renderer/BoneRecords.h"
#include "renderer/JointClass.h"
#include "renderer/RenderPoseClass.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace velk::renderer {

namespace {

maths::Matrix4x4 Affine(const maths::Matrix4x4Gen& m)
{
    return maths::Matrix4x4(m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3], m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3],
        m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3], m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
}

// Engine mesh slot of a joint shape code (0, 1, 4, 5, 6, 7, 10, 11) or of the bones (2 and 3); -1 for anything else.
int MeshSlotOf(int kind)
{
    switch (kind) {
    case 0:
        return 1;
    case 1:
        return 2;
    case BoneRecord::kClipSpaceBone:
    case BoneRecord::kWorldSpaceBone:
        return 0;
    case 4:
    case 5:
    case 6:
    case 7:
        return kind + 6;
    case 10:
    case 11:
        return kind + 4;
    default:
        return -1;
    }
}

// Where the bone program puts a record's vertices, in world space: joint shapes face the camera at their size,
// world-space bones turn about their own axis towards the eye, clip-space bones are already projected. The
// matrices are the float ones the program would be given.
struct BoneVertexPlacer {
    maths::Matrix4x4Gen view;
    maths::Matrix4x4Gen inverseView;
    maths::Matrix4x4Gen inverseClip;
    double shapeSize = 1.0;

    using Point = std::array<double, 4>;

    // p × m, the row-vector convention of the float matrices.
    static Point Times(const Point& p, const double (&m)[4][4])
    {
        Point out {};
        for (int c = 0; c < 4; ++c)
            out[static_cast<std::size_t>(c)] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
        return out;
    }

    void Place(const BoneRecord& record, const maths::Matrix4x4& matrix, const BatchShape& shape, float* out) const
    {
        const std::array<float, 16> f = matrix.ToFloatArray();
        double model[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                model[r][c] = f[static_cast<std::size_t>(4 * r + c)];
        // One matrix per record from the vertex to world space: clip-space bones come back through the inverse
        // view and projection; camera-facing shapes are the shape scaled in view space about the translation of
        // model × view, then taken back through the inverse view.
        // World-space bones never read it; zeros keep the optimiser from seeing a read of nothing.
        double toWorld[4][4] = {};
        if (record.kind == BoneRecord::kClipSpaceBone) {
            for (int r = 0; r < 4; ++r) {
                const Point row = Times({ model[r][0], model[r][1], model[r][2], model[r][3] }, inverseClip.m);
                std::copy(row.begin(), row.end(), toWorld[r]);
            }
        } else if (record.kind != BoneRecord::kWorldSpaceBone) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    toWorld[r][c] = shapeSize * inverseView.m[r][c];
            const Point centre = Times({ model[3][0], model[3][1], model[3][2], model[3][3] }, view.m);
            const Point row = Times(centre, inverseView.m);
            std::copy(row.begin(), row.end(), toWorld[3]);
        }
        // The eye in the bone's own space, which world-space bones turn towards.
        const maths::Real3 eye = record.kind == BoneRecord::kWorldSpaceBone
            ? maths::Real3(record.eye[0], record.eye[1], record.eye[2]) * matrix.InverseRigid()
            : maths::Real3();
        const std::size_t vertices = shape.VertexCount();
        for (std::size_t v = 0; v < vertices; ++v, out += 4) {
            const float* p = &shape.positions[4 * v];
            const Point world = record.kind == BoneRecord::kWorldSpaceBone ? Times(TurnedTowards(eye, p), model)
                                                                           : Times({ p[0], p[1], p[2], 1.0 }, toWorld);
            for (std::size_t i = 0; i < 4; ++i)
                out[i] = static_cast<float>(world[i]);
        }
    }

    // The vertex turned about the bone's axis (y) so that the bone faces the eye.
    static Point TurnedTowards(const maths::Real3& eye, const float* p)
    {
        double dx = eye.x - p[0], dz = eye.z - p[2];
        const double length = std::sqrt(dx * dx + dz * dz);
        if (length == 0.0)
            return { p[0], p[1], p[2], 1.0 };
        dx /= length;
        dz /= length;
        const double angle = std::acos(std::clamp(dz, -1.0, 1.0));
        // cross(z, d) with d in the xz plane is (0, dx, 0).
        const double ay = std::fabs(dx) > 1e-6 ? (dx > 0.0 ? 1.0 : -1.0) : 1.0;
        const double qy = ay * std::sin(0.5 * angle), qw = std::cos(0.5 * angle);
        // turned = p + 2 q × (q × p + w p), q = (0, qy, 0).
        const double cx = qy * p[2] + qw * p[0], cz = -qy * p[0] + qw * p[2];
        return { p[0] + 2.0 * qy * cz, p[1], p[2] - 2.0 * qy * cx, 1.0 };
    }
};

} // namespace

BoneView OVRARenderer::MakeBoneView(int camera, const ViewportClass* viewport) const
{
    BoneView view;
    view.view = ViewportClass::GetViewMatrix(camera);
    view.eye = Affine(view.view).InverseRigid().GetTranslation();
    view.orthographic = m_State.camera.projection == 0;
    view.orthoWidth = m_State.camera.orthoWidth;
    view.fieldOfView = viewport != nullptr ? viewport->m_FieldOfView : m_CameraFoV;
    view.zNear = m_CameraZNear;
    view.windowWidth = m_State.windowWidth;
    if (viewport != nullptr) {
        const int projectionCamera = view.orthographic ? m_OrthoCamera : viewport->m_PerspectiveCamera;
        view.viewProjection
            = ViewportClass::GetViewMatrix(projectionCamera) * ViewportClass::GetProjectionMatrix(projectionCamera);
        view.x0 = viewport->m_X;
        view.y0 = viewport->m_Y;
        view.width = viewport->m_Width;
        view.height = viewport->m_Height;
        view.left = static_cast<int>(viewport->m_X);
        view.top = static_cast<int>(viewport->m_Y);
        view.right = static_cast<int>(viewport->m_X + viewport->m_Width);
        view.bottom = static_cast<int>(viewport->m_Y + viewport->m_Height);
    } else {
        // The scene camera as the update step copied it.
        if (view.orthographic) {
            view.viewProjection
                = ViewportClass::GetViewMatrix(m_OrthoCamera) * ViewportClass::GetProjectionMatrix(m_OrthoCamera);
        } else {
            view.viewProjection
                = maths::Matrix4x4Gen(m_State.camera.world.InverseRigid()) * m_State.camera.projectionMatrix;
            view.yUp = true;
            view.truncate = true;
        }
        view.width = view.right = m_State.windowWidth;
        view.height = view.bottom = m_State.windowHeight;
    }
    return view;
}

void OVRARenderer::RenderBones(int camera, ViewportClass* viewport, RenderPoseClass* ghostPose)
{
    common::Profiler profiler("RenderBones");
    m_BoneRecords.clear();
    m_BoneIcons.clear();
    m_BoneTime += 0.01f;

    const BoneView view = MakeBoneView(camera, viewport);
    m_State.renderStates.SetAdditiveBlending(false);
    m_State.programs.Bind(m_State.programs.Id(Program::BonesShader));

    const std::vector<JointClass*>& joints = ghostPose != nullptr ? ghostPose->m_Joints : m_Joints;
    // The character's joints by uuid: the parent's render object of every joint, one look-up each.
    std::unordered_map<std::string, const JointClass*> byUuid;
    byUuid.reserve(m_Joints.size());
    for (const JointClass* joint : m_Joints)
        byUuid.emplace(joint->m_Uuid, joint);
    const auto onPath = [this](const std::string& uuid) {
        return std::find(m_PathJoints.begin(), m_PathJoints.end(), uuid) != m_PathJoints.end();
    };
    const int pathLength = static_cast<int>(m_PathJoints.size());
    m_BoneJoints.resize(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const JointClass& j = *joints[i];
        BoneJoint& b = m_BoneJoints[i];
        b.world = j.m_WorldMatrix;
        b.parentMatrix = j.m_ParentMatrix;
        b.hasParent = !j.m_ParentUuid.empty();
        b.visible = j.m_Visible;
        b.selected = j.m_Selected;
        b.influenced = j.m_Influenced;
        b.downInfluenced = j.m_DownInfluencedBySelection;
        b.upInfluencedByEffector = j.m_UpInfluencedByEffector;
        b.hovered = j.m_Hovered;
        b.parentSelected = j.m_ParentSelected;
        b.parentInfluenced = j.m_ParentInfluenced;
        b.parentDownInfluenced = j.m_ParentDownInfluenced;
        b.parentUpInfluencedByEffector = j.m_ParentUpInfluencedByEffector;
        b.viewAlignment = j.m_ViewAlignment;
        b.onPath = onPath(j.m_Uuid);
        b.parentOnPath = b.hasParent && onPath(j.m_ParentUuid);
        b.colourId = j.GetColourId(m_Brush, m_SelectedJointCount, b.onPath, pathLength, b.rampT);
        b.meshCode = j.GetBoneMeshId(m_Brush);
        const auto parent = b.hasParent ? byUuid.find(j.m_ParentUuid) : byUuid.end();
        b.parentObject = parent != byUuid.end();
        b.parentViewAlignment = b.parentObject ? parent->second->m_ViewAlignment : 0.0;
        b.parentListsAsInfluenced = b.parentObject && parent->second->HasInfluencedChild(j.m_Uuid);
    }

    BoneRecordBuilder::Settings settings;
    settings.brush = m_Brush;
    settings.selectedCount = m_SelectedJointCount;
    settings.pathLength = pathLength;
    settings.jointsSize = m_JointsSize;
    settings.ghost = ghostPose != nullptr;
    const BoneRecordBuilder builder(m_State.palette, settings, view);
    builder.Build(m_BoneJoints, m_BoneRecords, m_BoneShapeColours);
    for (std::size_t i = 0; i < joints.size(); ++i)
        joints[i]->m_BoneColour = m_BoneShapeColours[i];

    for (const BoneRecord& record : m_BoneRecords)
        m_BoneIcons.push_back(
            { m_SphereInstance, &record.matrix, record.kind == BoneRecord::kClipSpaceBone ? 5 : 0, &record });
    if (ghostPose == nullptr)
        BoneRecordBuilder::SortBackToFront(m_BoneIcons, view.eye);
    DrawBoneIcons(camera, BoneBatchOf(ghostPose));
}

BatchedMesh& OVRARenderer::BoneBatchOf(const RenderPoseClass* ghostPose)
{
    std::size_t index = 0;
    if (ghostPose != nullptr)
        index = 1
            + static_cast<std::size_t>(
                std::find(m_GhostPoses.begin(), m_GhostPoses.end(), ghostPose) - m_GhostPoses.begin());
    while (m_BoneBatches.size() <= index)
        m_BoneBatches.push_back(std::make_unique<BatchedMesh>());
    return *m_BoneBatches[index];
}

void OVRARenderer::DrawBoneIcons(int camera, BatchedMesh& batch)
{
    // Every record's vertices are placed on the CPU as the bone program would place them, then taken back to world
    // space, so that the whole pass is one draw through the bound camera in the sorted order.
    const maths::Matrix4x4Gen view = ViewportClass::GetViewMatrix(camera);
    const maths::Matrix4x4Gen clip = view * ViewportClass::GetProjectionMatrix(camera);
    batch.Clear();
    if (m_BoneIcons.empty() || !ViewportClass::HasInverse(view) || !ViewportClass::HasInverse(clip))
        return;
    BoneVertexPlacer placer { view, view.Inverse(), clip.Inverse(), GetJointShapeSize() };
    for (const BoneIcon& icon : m_BoneIcons) {
        const BoneRecord& record = *icon.record;
        const int slot = MeshSlotOf(record.kind);
        if (slot < 0 || slot >= static_cast<int>(m_EngineShapes.size()) || m_EngineShapes[slot].Empty())
            continue;
        const BatchShape& shape = m_EngineShapes[static_cast<std::size_t>(slot)];
        const std::size_t first = batch.Append(shape);
        placer.Place(record, *icon.matrix, shape, batch.Positions(first));
        float* colour = batch.Colors(first);
        for (std::size_t v = 0; v < shape.VertexCount(); ++v, colour += 4)
            std::copy(record.colour.begin(), record.colour.end(), colour);
    }
    m_State.programs.Bind(m_State.programs.Id(Program::Color));
    batch.Draw();
    m_State.programs.Bind(m_State.programs.Id(Program::BonesShader));
}

} // namespace velk::renderer
