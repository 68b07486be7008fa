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
#include <unordered_map>

namespace velk::renderer {

namespace {

// Grows by 0.01 at every bone pass; the bone program animates with it.
float gBoneTime = 0.0f;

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

} // namespace

BoneView OVRARenderer::MakeBoneView(int camera, const ViewportClass* viewport) const
{
    BoneView view;
    view.view = ViewportClass::GetViewMatrix(camera);
    view.eye = Affine(view.view).InverseRigid().GetTranslation();
    view.orthographic = gCamera.projection == 0;
    view.orthoWidth = gCamera.orthoWidth;
    view.fieldOfView = viewport != nullptr ? viewport->m_FieldOfView : m_CameraFoV;
    view.zNear = m_CameraZNear;
    view.windowWidth = gWindowWidth;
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
            view.viewProjection = maths::Matrix4x4Gen(gCamera.world.InverseRigid()) * gCamera.projectionMatrix;
            view.yUp = true;
            view.truncate = true;
        }
        view.width = view.right = gWindowWidth;
        view.height = view.bottom = gWindowHeight;
    }
    return view;
}

void OVRARenderer::RenderBones(int camera, ViewportClass* viewport, RenderPoseClass* ghostPose)
{
    common::Profiler profiler("RenderBones");
    m_BoneRecords.clear();
    m_BoneIcons.clear();
    gBoneTime += 0.01f;

    const BoneView view = MakeBoneView(camera, viewport);
    SetAdditiveBlending(false);
    BindProgram(ProgramId(Program::BonesShader));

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
    const BoneRecordBuilder builder(gPalette, settings, view);
    builder.Build(m_BoneJoints, m_BoneRecords, m_BoneShapeColours);
    for (std::size_t i = 0; i < joints.size(); ++i)
        joints[i]->m_BoneColour = m_BoneShapeColours[i];

    for (const BoneRecord& record : m_BoneRecords)
        m_BoneIcons.push_back(
            { m_SphereInstance, &record.matrix, record.kind == BoneRecord::kClipSpaceBone ? 5 : 0, &record });
    if (ghostPose == nullptr)
        BoneRecordBuilder::SortBackToFront(m_BoneIcons, view.eye);
    DrawBoneIcons();
}

void OVRARenderer::DrawBoneIcons()
{
    const int program = ProgramId(Program::BonesShader);
    const std::vector<int>& meshes = m_EngineMeshes.m_Ids;
    const float shapeSize = static_cast<float>(m_JointsSize * m_SizeFactor);
    float noParameter[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (const BoneIcon& icon : m_BoneIcons) {
        const BoneRecord& record = *icon.record;
        const int slot = MeshSlotOf(record.kind);
        if (slot < 0 || slot >= static_cast<int>(meshes.size()))
            continue;
        const maths::Matrix4x4& m = *icon.matrix;
        const maths::Real3 eye = maths::Real3(record.eye[0], record.eye[1], record.eye[2]) * m.InverseRigid();
        const auto& c = record.colour;
        ovra::gpu_program_set_uniform_4f(program, "materialDiffuse", c[0], c[1], c[2], c[3]);
        ovra::gpu_program_set_uniform_4f(
            program, "ModelPos", static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z), 1.0f);
        ovra::gpu_program_set_uniform_4fv(program, "FragParam", noParameter, 1);
        if (record.kind == BoneRecord::kClipSpaceBone)
            ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.1f, gBoneTime, 0.0f, 0.0f);
        else if (record.kind == BoneRecord::kWorldSpaceBone)
            ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.3f, gBoneTime, 0.0f, 0.0f);
        else
            ovra::gpu_program_set_uniform_4f(program, "VertParam00", 0.2f, gBoneTime, 0.0f, shapeSize);
        std::array<float, 16> transform = m.ToFloatArray();
        const int mesh = meshes[static_cast<std::size_t>(slot)];
        ovra::object_set_transform(mesh, transform.data());
        ovra::object_render(mesh);
    }
}

} // namespace velk::renderer
