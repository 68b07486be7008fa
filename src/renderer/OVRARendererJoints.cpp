/*
 * Brings joints, ghost poses, meshes and materials in line with the scene graph before they are
 * drawn. UpdateJoints is the largest step: it copies joint attributes, works out selection and
 * influence, picks the joint under the mouse and derives the path a sketch brush would use.
 * UpdateMeshes refreshes the mesh transforms and builds the skinning matrices; its skin weight
 * display relies on the hover marks that UpdateJoints leaves on the joints. UpdateRenderPoses
 * builds a pose's joint objects once and afterwards only refreshes them.
 */
#include "renderer/OVRARenderer.h"

#include "command/JointImpl.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "maths/Vec2.h"
#include "ovra/ovra.h"
#include "renderer/JointClass.h"
#include "renderer/MeshLists.h"
#include "renderer/RenderPoseClass.h"
#include "renderer/RendererState.h"
#include "renderer/SceneAccess.h"
#include "renderer/SceneValues.h"
#include "renderer/ShapeInstance.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <limits>

namespace velk::renderer {

namespace {

ShapeInstance::Rgba ToRgba(const scene::Color& c)
{
    return { static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a) };
}

} // namespace

void OVRARenderer::UpdateJoints()
{
    common::Profiler profiler("UpdateJoints");
    // During a sketch everything stays as it was, including the path and the selection count,
    // because the return comes before they are cleared.
    if (m_Sketching)
        return;
    // Cleared before the display test, so hidden joints leave neither a path nor a selection count
    // behind.
    m_PathJoints.clear();
    m_SelectedJointCount = 0;
    if (!m_State.displayFlags.joints)
        return;

    const maths::Real3 eye
        = m_ActiveViewport != nullptr ? m_ActiveViewport->GetCameraPosition() : m_State.camera.world.GetTranslation();
    const bool manipulating = IsManipulating();
    // The lists are emptied only when the loop below may fill them again through
    // MarkEffectorInfluence. While manipulating, the loop skips that part, so the lists of the
    // last full update have to survive.
    if (!manipulating)
        for (JointClass* joint : m_Joints)
            joint->m_InfluencedChildren.clear();
    const bool playingOrCurves = IsAnimationPlaying() || m_SceneMode;
    const maths::Vec2 mouse(m_MouseX, m_MouseY);
    // Any real squared distance is smaller than this, so the first joint hit becomes the
    // candidate.
    double best = std::numeric_limits<double>::max();
    JointClass* candidate = nullptr;
    JointClass* firstSelected = nullptr;
    JointClass* secondSelected = nullptr;

    m_JointDebugFrames.clear();
    const bool debug = IsDebugFlagSet();
    for (JointClass* joint : m_Joints) {
        const std::string& uuid = joint->m_Uuid;
        Read(uuid, "WorldTransform", joint->m_WorldMatrix);
        Read(uuid, "ParentTransform", joint->m_ParentMatrix);
        Read(uuid, "LocalRotation", joint->m_LocalRotation);
        if (debug)
            m_JointDebugFrames.push_back(joint->m_WorldMatrix);
        // During a manipulation only the transforms above are refreshed. Flags on the joints keep
        // their last values, while the selection count stays 0 and no candidate is found, so the
        // path remains empty.
        if (manipulating)
            continue;

        Read(uuid, "UpInfluencedByEffector", joint->m_UpInfluencedByEffector);
        if (!joint->m_ParentUuid.empty())
            Read(joint->m_ParentUuid, "UpInfluencedByEffector", joint->m_ParentUpInfluencedByEffector);
        Read(uuid, "AnatomicalType", joint->m_AnatomicalType);
        Read(uuid, "Sketchable", joint->m_Sketchable);
        Read(uuid, "Visible", joint->m_Visible);

        joint->m_Selected = m_State.IsSelectedNode(uuid);
        if (joint->m_Selected) {
            if (firstSelected == nullptr)
                firstSelected = joint;
            // The test comes before the increment. The first selected joint sees a count of 0 and
            // becomes firstSelected, the next sees 1 and becomes secondSelected, and a third
            // changes neither.
            if (m_SelectedJointCount == 1)
                secondSelected = joint;
            ++m_SelectedJointCount;
        }
        Read(uuid, "DownInfluencedBySelection", joint->m_DownInfluencedBySelection);
        Read(uuid, "UpInfluencedBySelection", joint->m_UpInfluencedBySelection);
        joint->m_Influenced = joint->m_DownInfluencedBySelection || joint->m_UpInfluencedBySelection;

        // The parent is looked up once and then remembered. A root joint has none, so for it the
        // question is repeated on each full update.
        if (joint->m_ParentUuid.empty())
            joint->m_ParentUuid = command::JointImpl::GetParent(uuid);
        if (!joint->m_ParentUuid.empty()) {
            const std::string& parent = joint->m_ParentUuid;
            joint->m_ParentSelected = m_State.IsSelectedNode(parent);
            Read(parent, "DownInfluencedBySelection", joint->m_ParentDownInfluenced);
            Read(parent, "UpInfluencedBySelection", joint->m_ParentUpInfluenced);
            joint->m_ParentInfluenced = joint->m_ParentDownInfluenced || joint->m_ParentUpInfluenced;
        }
        // These overrides have to follow the reads above, otherwise the values from the graph
        // would replace them. Brush 4 drops just the two combined flags; brush 7 also drops the
        // parent's separate flags and the joint's own upward one.
        if (m_Brush == 4) {
            joint->m_Influenced = false;
            joint->m_ParentInfluenced = false;
        } else if (m_Brush == 7) {
            joint->m_Influenced = false;
            joint->m_ParentInfluenced = false;
            joint->m_ParentDownInfluenced = false;
            joint->m_ParentUpInfluenced = false;
            joint->m_UpInfluencedBySelection = false;
        }

        JointClass* parentObject = joint->m_ParentUuid.empty() ? nullptr : FindJoint(joint->m_ParentUuid);
        // While an animation plays or m_SceneMode is set, no joint is hovered. Skipping the rest
        // also leaves the candidate null, so nothing is picked after the loop.
        if (playingOrCurves) {
            joint->m_Hovered = false;
            if (parentObject != nullptr)
                MarkEffectorInfluence(joint, parentObject);
            continue;
        }
        // A joint that cannot be sketched never becomes the candidate, and it skips the alignment
        // and effector marks as well.
        if (!joint->m_Sketchable)
            continue;
        double distance2 = 0.0;
        if (IsSphereUnderPoint(
                *joint, mouse, m_BrushThreshold, distance2, m_State.camera.world, m_State.camera.projectionMatrix)) {
            const double d = (joint->m_WorldMatrix.GetTranslation() - eye).SquaredLength();
            // Among all joints under the mouse the one nearest to the eye wins; d and best are
            // both squared distances.
            if (d < best) {
                best = d;
                candidate = joint;
            }
        }
        // The mark is taken away here and given back to the winner after the loop, since the
        // nearest joint is known only when all have been tested.
        joint->m_Hovered = false;
        if (!joint->m_ParentUuid.empty()) {
            maths::Real3 bone = joint->m_WorldMatrix.GetTranslation() - joint->m_ParentMatrix.GetTranslation();
            maths::Real3 forward = m_State.camera.world.GetRow(2);
            bone.Normalize();
            forward.Normalize();
            const double a = std::abs(bone.Dot(forward));
            // Measures how far the bone points along the view direction, either way. Up to a
            // cosine of 0.9 the result is 0, then it rises evenly to 1: a cosine of 0.95 gives
            // 0.5.
            const double alignment = a > 0.9 ? (a - 0.9) / (1.0 - 0.9) : 0.0;
            joint->m_ViewAlignment = alignment;
            // The parent takes the same value, so for a parent with several children the last
            // write in the order of m_Joints counts.
            if (parentObject != nullptr)
                parentObject->m_ViewAlignment = alignment;
            MarkEffectorInfluence(joint, parentObject);
        }
    }

    const bool sketchBrush = m_Brush == 5 || m_Brush == 6;
    // Two selected joints fix the path for a sketch brush, and the mouse is then ignored: the
    // candidate is not even marked as hovered.
    if (m_SelectedJointCount == 2 && sketchBrush) {
        m_PathJoints = command::JointImpl::GetPathBetween(firstSelected->m_Uuid, secondSelected->m_Uuid);
    } else if (m_HoveringEnabled && candidate != nullptr) {
        candidate->m_Hovered = true;
        if (sketchBrush) {
            // With nothing selected the path comes from the hovered joint's descendants. With one
            // joint selected it runs from there to the hovered joint, unless both are the same.
            if (m_SelectedJointCount == 0)
                m_PathJoints = command::JointImpl::GetDescendants(candidate->m_Uuid, !m_AutoBranch);
            else if (m_SelectedJointCount == 1 && candidate != firstSelected)
                m_PathJoints = command::JointImpl::GetPathBetween(firstSelected->m_Uuid, candidate->m_Uuid);
        }
    }
}

void OVRARenderer::UpdateRenderPoses()
{
    common::Profiler profiler("UpdateRenderPoses");
    for (RenderPoseClass* pose : m_GhostPoses)
        UpdateRenderPose(pose);
}

// Builds or refreshes the joints of one pose. The first call that gets as far as the loop creates
// an object per joint and settles its parent, leaf and root state; later calls only replace
// matrices and the attributes read at the end.
void OVRARenderer::UpdateRenderPose(RenderPoseClass* pose)
{
    const std::string& uuid = pose->m_Uuid;
    std::vector<std::string> names;
    if (!Read(uuid, "JointNames", names) || names.empty())
        return;
    Read(uuid, "Visible", pose->m_Visible);
    if (!pose->m_Visible)
        return;
    std::vector<maths::Matrix4x4> worlds, parents;
    Read(uuid, "WorldTransforms", worlds);
    Read(uuid, "ParentTransforms", parents);
    if (worlds.empty())
        return;
    // Must be decided before the loop, because the loop itself appends to the list.
    const bool firstBuild = pose->m_Joints.empty();
    // Counts accepted joints, not names. If the second of three names is not a joint, the third
    // one uses the matrix with index 1, so the matrices must be packed without gaps for skipped
    // names.
    std::size_t i = 0;
    for (const std::string& name : names) {
        const std::string joint = Graph()->GetNodeUuidByName(name);
        std::string type;
        if (joint.empty() || !Read(joint, "Type", type) || type != "Joint")
            continue;
        // The pose is refreshed only for the joints of its first build, one matrix per joint.
        if (i >= worlds.size() || (!firstBuild && i >= pose->m_Joints.size()))
            break;
        JointClass* object = nullptr;
        if (firstBuild) {
            object = new JointClass();
            object->Reset(joint);
            pose->m_Joints.push_back(object);
            const std::string parent = command::JointImpl::GetParent(joint);
            if (!parent.empty()) {
                object->m_Leaf = command::JointImpl::GetChildren(joint).empty();
                object->m_ParentUuid = parent;
            } else {
                object->m_Root = true;
            }
        } else {
            object = pose->m_Joints[i];
        }
        object->m_WorldMatrix = worlds[i];
        // Without any parent matrices the previous joint's world matrix stands in for the parent,
        // which suits a list running down a chain. The first joint then keeps the parent matrix it
        // had.
        if (!parents.empty()) {
            if (i < parents.size())
                object->m_ParentMatrix = parents[i];
        } else if (i > 0) {
            object->m_ParentMatrix = worlds[i - 1];
        }
        Read(joint, "AnatomicalType", object->m_AnatomicalType);
        Read(joint, "Visible", object->m_Visible);
        ++i;
    }
}

void OVRARenderer::UpdateMeshes()
{
    common::Profiler profiler("UpdateMeshes");
    // The wireframe display needs the same transforms, so the work is skipped only when both are
    // off.
    if (!m_State.displayFlags.meshes && !m_State.displayFlags.wireframe)
        return;
    for (std::vector<ShapeInstance>* list : { &m_State.opaqueMeshes, &m_State.transparentMeshes })
        for (ShapeInstance& instance : *list)
            if (!instance.m_Name.empty())
                Read(instance.m_Name, "WorldTransform", instance.m_LocalTransform);
    if (!m_Viewports.empty()) {
        float position[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        ovra::camera_get_position(m_Viewports.front()->m_PerspectiveCamera, position);
        // Only the transparent meshes are sorted, and the first viewport's perspective camera is
        // the reference even when there are several viewports.
        SortByDistance(m_State.transparentMeshes, maths::Real3(position[0], position[1], position[2]));
    }
    for (ShapeInstance& instance : m_State.skinnedMeshes) {
        // The joint matrices already lead to world space, so a further transform on the instance
        // would move the mesh twice.
        instance.m_LocalTransform.SetIdentity();
        instance.m_JointMatrices.resize(instance.m_JointUuids.size());
        for (std::size_t k = 0; k < instance.m_JointUuids.size(); ++k) {
            maths::Matrix4x4 world;
            // A joint that has no id or cannot be read gets the identity, which leaves its
            // vertices where the bind pose has them.
            if (!instance.m_JointUuids[k].empty() && Read(instance.m_JointUuids[k], "WorldTransform", world))
                instance.m_JointMatrices[k] = instance.m_BindInverses[k] * world;
            else
                instance.m_JointMatrices[k].SetIdentity();
        }
        m_ClosestJoint = -1;
        // What follows serves only the skin weight display and costs several graph reads per mesh,
        // so it is left out otherwise.
        if (!m_State.displayFlags.skinWeights)
            continue;
        std::vector<std::string> strings;
        Read(instance.m_Name, "Strings", strings);
        if (strings.empty()) {
            common::PrintMessage(2, "%s(%d): ", __FILE__, __LINE__);
            common::PrintMessage(2, "ERROR: We don't have any hierarchy for this skinned mesh...\n");
            continue;
        }
        std::vector<std::string> names;
        Read(strings.front(), "JointNames", names);
        for (const JointClass* joint : m_Joints) {
            if (!joint->m_Hovered)
                continue;
            std::string name;
            Read(joint->m_Uuid, "NameOut", name);
            const auto found = std::find(names.begin(), names.end(), name);
            // The result is a position in the first string's list of joint names, not in m_Joints.
            // It stays at -1 when no hovered joint occurs in that list.
            if (found != names.end())
                m_ClosestJoint = static_cast<int>(found - names.begin());
        }
    }
}

// Copies the material's values into the instance, converting from double to float. An instance
// without a material keeps the values it has.
void OVRARenderer::ApplyMaterial(ShapeInstance& instance)
{
    const std::string& material = instance.m_SecondName;
    if (material.empty())
        return;
    const auto colour = [&](const char* name) {
        scene::Color value;
        Read(material, name, value);
        return value;
    };
    scene::Color diffuse = colour("Diffuse");
    const scene::Color transparency = colour("Transparency");
    // The mean of the three channels becomes the opacity: 0.2, 0.4 and 0.6 average 0.4, so the
    // diffuse alpha is 0.6. A mean of exactly 0 or 1 leaves the alpha that came with the diffuse
    // colour.
    const double t = (transparency.r + transparency.g + transparency.b) / 3.0;
    if (t != 0.0 && t != 1.0)
        diffuse.a = 1.0 - t;
    // Shininess and tiling start from the instance's present values, so a read that writes nothing
    // leaves them unchanged. The colours start from a default colour instead.
    double shininess = instance.m_Shininess;
    Read(material, "Shininess", shininess);
    maths::Vec2 tiling(instance.m_UvTiling[0], instance.m_UvTiling[1]);
    Read(material, "UVTiling", tiling);
    instance.m_Ambient = ToRgba(colour("Ambient"));
    instance.m_AmbientFactor = ToRgba(colour("AmbientFactor"));
    instance.m_Diffuse = ToRgba(diffuse);
    instance.m_Specular = ToRgba(colour("Specular"));
    instance.m_Emissive = ToRgba(colour("Emissive"));
    instance.m_EmissiveFactor = ToRgba(colour("EmissiveFactor"));
    instance.m_Shininess = static_cast<float>(shininess);
    // Only the first two tiling components come from the material; the other two are left alone.
    instance.m_UvTiling[0] = static_cast<float>(tiling.x);
    instance.m_UvTiling[1] = static_cast<float>(tiling.y);
}

} // namespace velk::renderer
