/*
 * Owns the life of the render objects: it creates them for scene nodes, finds and counts them, and
 * frees them. Requests from outside are only queued; CreatePendings and DeletePendingsLocked later
 * work through the queues and make or kill the ovra objects. Clearing the scene deletes some
 * objects at once and queues the others, so a deletion pass has to follow. The lists and queues
 * are shared state guarded by the renderer lock, and functions ending in Locked expect it to be
 * held already.
 */
#include "renderer/OVRARenderer.h"

#include "command/JointImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "ovra/ovra.h"
#include "renderer/AncurveClass.h"
#include "renderer/JointClass.h"
#include "renderer/LightClass.h"
#include "renderer/RenderPoseClass.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ShapeInstance.h"
#include "renderer/Textures.h"
#include "renderer/ViewportClass.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace velk::renderer {

namespace {

using namespace scene::NodeTypes;

// The success flag of the read is dropped, so a caller cannot tell a missing attribute from one
// that equals the fallback. CreateMesh accordingly treats an empty list as absent.
template <typename T> T ReadValue(const std::string& uuid, const char* name, T fallback = T())
{
    T value = fallback;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, name, value);
    return value;
}

// The node type named by the node's Type; false when the node or its Type cannot be read.
bool ReadNodeType(const std::string& uuid, int& type)
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    // On a false return `type` has not been written.
    if (uuid.empty() || graph->GetNode(uuid) == nullptr)
        return false;
    std::string name;
    if (!graph->GetAttributeValue(uuid, "Type", name))
        return false;
    type = scene::StringToNodeType(name);
    return true;
}

// Erases the first element whose uuid matches; owned pointers are deleted.
template <typename List> bool EraseFirstByUuid(List& list, const std::string& uuid)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& object) {
        if constexpr (std::is_pointer_v<std::decay_t<decltype(object)>>)
            return object->m_Uuid == uuid;
        else
            return object.m_Uuid == uuid;
    });
    if (it == list.end())
        return false;
    // The list's element type decides at compile time whether the object is owned. The delete must
    // precede the erase, which invalidates the iterator.
    if constexpr (std::is_pointer_v<typename List::value_type>)
        delete *it;
    list.erase(it);
    return true;
}

// Kills the ovra mesh as well, and does so first, because the id is lost with the list entry.
bool EraseFirstMesh(std::vector<ShapeInstance>& list, const std::string& name)
{
    const auto it
        = std::find_if(list.begin(), list.end(), [&](const ShapeInstance& shape) { return shape.m_Name == name; });
    if (it == list.end())
        return false;
    ovra::mesh_kill(it->m_MeshId);
    list.erase(it);
    return true;
}

// `reported` holds the meshes already reported as unusable; each is reported once.
void ReportRejectedMesh(std::set<std::string>& reported, const std::string& uuid, const QString& reason)
{
    if (!reported.insert(uuid).second)
        return;
    const std::string name = ReadValue<std::string>(uuid, "Name");
    const QString text = QStringLiteral("ERROR: The mesh %1 is not drawn: %2.")
                             .arg(QString::fromStdString(name.empty() ? uuid : name), reason);
    // The text goes through "%s" because a mesh name may contain a percent sign, which would
    // otherwise be read as a format.
    common::PrintMessage(3, "%s\n", qPrintable(text));
    LogLine(text);
}

} // namespace

// The lock lasts as long as the returned object, so callers must keep it in a variable; a
// discarded result unlocks again at once.
std::unique_lock<command::CheckedMutex> OVRARenderer::LockRenderer() const
{
    return std::unique_lock<command::CheckedMutex>(m_RendererMutex);
}

// With a uuid it counts that node's objects over all the lists; with an empty one it counts every
// object that has a name. Polylines emptied by ReleaseRenderObject have no uuid and so drop out of
// both counts, which CreatePendings needs to see its release loop finish.
std::size_t OVRARenderer::GetSceneRenderObjectCount(const std::string& uuid) const
{
    const auto counts = [&](const std::string& name) { return uuid.empty() ? !name.empty() : name == uuid; };
    std::size_t count = 0;
    const auto add = [&](const auto& list) {
        for (const auto& object : list) {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(object)>>)
                count += counts(object->m_Uuid);
            else
                count += counts(object.m_Uuid);
        }
    };
    add(m_Joints);
    add(m_Lights);
    add(m_Planes);
    add(m_Effectors);
    add(m_Annotations);
    add(m_SelectionGroups);
    add(m_GhostPoses);
    add(m_Polylines);
    add(m_Ancurves);
    add(m_FootControls);
    for (const std::vector<ShapeInstance>* list :
        { &m_State.opaqueMeshes, &m_State.transparentMeshes, &m_State.skinnedMeshes })
        for (const ShapeInstance& shape : *list)
            count += counts(shape.m_Name);
    for (const auto& entry : m_LinePolylines)
        count += counts(entry.first);
    for (const std::string& manager : m_NumIKManagers)
        count += counts(manager);
    return count;
}

// Null when there is no such joint. The list keeps ownership, so the pointer is good only until
// the joint is released or the scene cleared.
JointClass* OVRARenderer::FindJoint(const std::string& uuid) const
{
    for (JointClass* joint : m_Joints)
        if (joint->m_Uuid == uuid)
            return joint;
    return nullptr;
}

// Only queues the uuids. Empty and repeated ones are accepted here and dealt with in
// CreatePendings.
void OVRARenderer::AddPendings(const std::vector<std::string>& uuids)
{
    const auto lock = LockRenderer();
    m_PendingCreations.insert(m_PendingCreations.end(), uuids.begin(), uuids.end());
}

// Only queues the deletion. The kind "Unused" is a filler, since ReleaseRenderObject looks at the
// kind for textures alone.
void OVRARenderer::RemoveResource(const std::string& uuid)
{
    if (uuid.empty()) {
        common::PrintMessage(2, "Trying to remove a null Uid\n");
        return;
    }
    const auto lock = LockRenderer();
    m_PendingDeletions.emplace(uuid, "Unused");
}

void OVRARenderer::RemoveResources(const std::vector<std::string>& uuids)
{
    for (const std::string& uuid : uuids)
        RemoveResource(uuid);
}

// Runs over the queue three times: it releases stale objects, makes the joints, then makes
// everything else. ReleaseRenderObject frees one object per call, so the first pass repeats until
// the count is zero or nothing more can be freed. It takes no lock itself, although other
// functions change the same queue and lists under the renderer lock.
void OVRARenderer::CreatePendings()
{
    // A node queued again while its objects live (re-created in place by an undo or redo step, or queued
    // twice) gets fresh objects instead of a second set. When its deletion is queued too, the new objects are
    // made and the deletion frees the old ones, which come first in every list.
    for (const std::string& uuid : m_PendingCreations)
        if (!uuid.empty() && m_PendingDeletions.count(uuid) == 0)
            while (GetSceneRenderObjectCount(uuid) > 0 && ReleaseRenderObject(uuid, "Unused")) { }
    // Joints first, so that the meshes of the same batch find them.
    for (const std::string& uuid : m_PendingCreations) {
        // Nodes whose type cannot be read are passed over silently here; the next pass reports
        // them.
        int type = 0;
        if (!ReadNodeType(uuid, type) || type != Joint)
            continue;
        auto* joint = new JointClass();
        joint->Reset(uuid);
        // A joint without a parent is marked as root and its children are not looked at, so a
        // single joint on its own is a root but not flagged as a leaf here.
        if (!command::JointImpl::GetParent(uuid).empty())
            joint->m_Leaf = command::JointImpl::GetChildren(uuid).empty();
        else
            joint->m_Root = true;
        joint->m_Name = ReadValue<std::string>(uuid, "Name");
        m_Joints.push_back(joint);
    }
    for (const std::string& uuid : m_PendingCreations) {
        if (uuid.empty()) {
            common::PrintMessage(2, "WARNING: SG is asking renderer to create a resource for a null uid.\n");
            continue;
        }
        int type = Diff;
        if (!ReadNodeType(uuid, type)) {
            common::PrintMessage(2, "Error retrieving type from %s\n", uuid.c_str());
            // Diff is one of the types below that create nothing, so an unreadable node is
            // reported once and then ignored.
            type = Diff;
        }
        switch (type) {
        // Already made in the pass before.
        case Joint:
            break;
        case Camera:
            // Each camera replaces the one before, so the last in the queue becomes the one Pick
            // reads.
            m_CameraUid = uuid;
            break;
        case Mesh:
            CreateMesh(uuid);
            break;
        case Light:
            m_Lights.push_back(new LightClass(uuid));
            break;
        case Line:
            CreateLine(uuid);
            break;
        case Plane:
            m_Planes.emplace_back(uuid, Plane);
            break;
        case NumIKEffector:
            m_Effectors.emplace_back(uuid, NumIKEffector);
            break;
        case NumIKManager:
            m_NumIKManagers.push_back(uuid);
            break;
        case Annotation:
            m_Annotations.emplace_back(uuid);
            break;
        case SelectionGroup:
            m_SelectionGroups.emplace_back(uuid, SelectionGroup);
            break;
        case StaticPose:
            CreateGhostPose(uuid);
            break;
        case Polyline:
        case Trail:
            PrepareWideLine(uuid);
            break;
        case TAnimCurve:
        case RAnimCurve:
        case ExpMapAnimCurve:
            m_Ancurves.push_back(new AncurveClass(uuid, type));
            break;
        case Trajectory:
        case StaticTrajectory:
            common::PrintMessage(2, "Type %s -> WIP.\n", scene::NodeTypeToString(type).c_str());
            break;
        case SmartFoot:
            m_FootControls.emplace_back(uuid);
            break;
        // These types get no render object. They are listed so that the message in the default
        // case is left for types nobody has considered.
        case Node:
        case Transform:
        case Material:
        case DynamicPose:
        case DeltaPose:
        case Diff:
        case Branch:
        case ToolSettings:
        case DisplaySettings:
        case SketchSettings:
        case MirrorSettings:
        case PosesSequence:
        case Time:
        case CopyPasteSettings:
        case SceneSettings:
        case TKey:
        case QuatKey:
        case ExpMapKey:
            break;
        default:
            common::PrintMessage(
                2, "TODO -> CreatePendings: type %s is not implemented yet.\n", scene::NodeTypeToString(type).c_str());
            break;
        }
    }
    // Cleared only after all passes have read it. Nodes that failed leave the queue too and are
    // not tried again unless they are queued anew.
    m_PendingCreations.clear();
}

// Checks all the scene data before it creates an ovra mesh, so each early return leaves nothing
// behind to free. A mesh without skin weights uses ovra's fixed vertex attributes; a skinned one
// gets five named attribute buffers and the joint tables that go with them.
void OVRARenderer::CreateMesh(const std::string& uuid)
{
    const auto positions = ReadValue<std::vector<float>>(uuid, "Positions");
    auto faces = ReadValue<std::vector<unsigned int>>(uuid, "FacesIndices");
    auto normals = ReadValue<std::vector<float>>(uuid, "Normals");
    auto colours = ReadValue<std::vector<float>>(uuid, "Colors");
    auto uvs = ReadValue<std::vector<float>>(uuid, "UVs");
    const auto skin = ReadValue<std::vector<scene::Mesh::WeightsInfos>>(uuid, "WeightsInfos");

    // ovra reads four floats per vertex in every list and takes the indices as given: a list shorter than the
    // positions, or an index past them, would read outside the buffers.
    const std::size_t vertexCount = positions.size() / 4;
    // Twelve position floats make 3 vertices, so indices 0 to 2 fit and a 3 rejects the mesh. An
    // empty face list passes.
    const bool facesFit = std::all_of(faces.begin(), faces.end(), [&](unsigned int i) { return i < vertexCount; });
    if (!facesFit) {
        ReportRejectedMesh(
            m_RejectedMeshes, uuid, QStringLiteral("a face names a vertex past its %1 vertices").arg(vertexCount));
        return;
    }
    // An empty list counts as absent and reaches ovra as null through orNull. Any other must have
    // at least as many floats as the positions: for 12 position floats, 12 normal floats pass and
    // 9 do not.
    const auto fits = [&](const std::vector<float>& list) { return list.empty() || list.size() >= positions.size(); };
    if (!fits(normals) || !fits(colours) || !fits(uvs)) {
        ReportRejectedMesh(m_RejectedMeshes, uuid,
            QStringLiteral("its normals, colours or texture coordinates do not cover its vertices"));
        return;
    }
    const auto orNull = [](std::vector<float>& list) { return list.empty() ? nullptr : list.data(); };

    ShapeInstance instance(0, uuid, std::string());
    int id = 0;
    if (skin.empty()) {
        // Three indices make a triangle, so 36 indices give 12 faces.
        id = ovra::mesh_create(vertexCount, faces.size() / 3);
        ovra::mesh_set_vertices_attribs(
            id, const_cast<float*>(positions.data()), orNull(normals), orNull(colours), orNull(uvs));
        ovra::mesh_set_faces_indices(id, faces.data());
    } else {
        std::vector<std::string> jointNames;
        std::vector<maths::Matrix4x4> froms;
        const auto strings = ReadValue<std::vector<std::string>>(uuid, "Strings");
        // A missing hierarchy is reported but does not stop the mesh: it is created with empty
        // joint tables.
        if (strings.empty()) {
            common::PrintMessage(2, "%s(%d): ", __FILE__, __LINE__);
            common::PrintMessage(2, "ERROR: We don't have any hierarchy for this skinned mesh...\n");
        } else {
            // Names and matrices are parallel lists: entry i of `froms` belongs to joint name i.
            jointNames = ReadValue<std::vector<std::string>>(strings.front(), "JointNames");
            froms = ReadValue<std::vector<maths::Matrix4x4>>(strings.front(), "Froms");
        }
        // The copy loop below reads one record for every vertex, so a shorter list cannot be used.
        if (skin.size() < vertexCount) {
            ReportRejectedMesh(m_RejectedMeshes, uuid, QStringLiteral("its skin weights do not cover its vertices"));
            return;
        }
        // Without joint names the skin's indices still address the palette, which has room for gJointsNbMax.
        const float jointLimit = static_cast<float>(jointNames.empty() ? gJointsNbMax : jointNames.size());
        for (const scene::Mesh::WeightsInfos& record : skin) {
            // At most four influences per vertex are used, and an index is checked only where it
            // has a weight beside it.
            const std::size_t used
                = std::min<std::size_t>(4, std::min(record.weights.size(), record.boneIndices.size()));
            for (std::size_t k = 0; k < used; ++k) {
                const float joint = record.boneIndices[k];
                // A zero weight may carry any index, as it adds nothing. With 20 joint names an
                // index of 19 passes, and 20 rejects the mesh once its weight is not zero.
                if (record.weights[k] != 0.0f && (joint < 0.0f || joint >= jointLimit)) {
                    ReportRejectedMesh(m_RejectedMeshes, uuid,
                        QStringLiteral("a skin weight names joint %1 of its %2 joints").arg(joint).arg(jointLimit));
                    return;
                }
            }
        }
        const std::size_t count = jointNames.size();
        // These three tables run parallel to the joint names, and the bone indices of the vertices
        // address them. A name without a joint in the scene keeps its empty uuid and default
        // matrices, so the later entries do not shift.
        instance.m_JointUuids.assign(count, std::string());
        instance.m_BindInverses.assign(count, maths::Matrix4x4());
        instance.m_JointMatrices.assign(count, maths::Matrix4x4());
        // Joints are matched by their NameOut value, so they must exist before the mesh is made.
        // If two joints share a name, both find the same entry and the later one replaces the
        // earlier.
        for (JointClass* joint : m_Joints) {
            const std::string name = ReadValue<std::string>(joint->m_Uuid, "NameOut");
            const auto found = std::find(jointNames.begin(), jointNames.end(), name);
            if (found == jointNames.end())
                continue;
            const std::size_t i = static_cast<std::size_t>(found - jointNames.begin());
            instance.m_JointUuids[i] = joint->m_Uuid;
            // Stores the inverse of the joint's matrix from `froms`, or a default matrix where
            // that list is shorter than the names.
            instance.m_BindInverses[i] = i < froms.size() ? froms[i].InverseRigid() : maths::Matrix4x4();
        }
        // Four slots per vertex in one flat array: slot 2 of vertex 3 is at 3 * 4 + 2 = 14. Slots
        // the record does not fill keep weight 0.
        std::vector<float> weights(vertexCount * 4, 0.0f), bones(vertexCount * 4, 0.0f);
        for (std::size_t v = 0; v < vertexCount; ++v) {
            const scene::Mesh::WeightsInfos& record = skin[v];
            for (std::size_t k = 0; k < 4 && k < record.weights.size(); ++k)
                weights[v * 4 + k] = record.weights[k];
            for (std::size_t k = 0; k < 4 && k < record.boneIndices.size(); ++k)
                bones[v * 4 + k] = record.boneIndices[k];
        }
        id = ovra::mesh_create_v3(vertexCount, faces.size() / 3, false, 5);
        ovra::mesh_set_faces_indices(id, faces.data());
        ovra::mesh_update_user_vertex_attrib_buffer(id, 0, const_cast<float*>(positions.data()));
        ovra::mesh_update_user_vertex_attrib_buffer(id, 1, weights.data());
        ovra::mesh_update_user_vertex_attrib_buffer(id, 2, bones.data());
        ovra::mesh_update_user_vertex_attrib_buffer(id, 3, orNull(normals));
        ovra::mesh_update_user_vertex_attrib_buffer(id, 4, orNull(uvs));
        // The order must match the buffer indices filled just above, because k serves as both the
        // buffer's index and its location.
        const char* const names[] = { "Positions", "Weights", "BoneIds", "Normals", "Uvs" };
        for (int k = 0; k < 5; ++k)
            ovra::mesh_set_vertex_attrib_name_and_location(id, static_cast<unsigned long long>(k), names[k], k);
    }

    // The material's textures: those known now, the others when their files are decoded.
    const std::string material = ReadValue<std::string>(uuid, "Material");
    instance.m_Textures = m_SceneTextures.ForMesh(uuid, ReadValue<std::vector<std::string>>(material, "Textures"),
        ReadValue<std::vector<int>>(material, "TexturesUsage"));
    instance.m_MeshId = id;
    instance.m_SecondName = material;
    // Must come before the lists are chosen below, since that choice reads m_Diffuse. The lists
    // also store a copy of the instance, so whatever is set on it later would be lost.
    ApplyMaterial(instance);
    instance.m_IsAnimated = ReadValue<bool>(uuid, "IsAnimated");

    // Skinned meshes go to their own list whatever their alpha.
    if (!skin.empty()) {
        m_State.skinnedMeshes.push_back(instance);
        // Allocated once, with the first skinned mesh, and shared by those that follow: 16 floats
        // for each of gJointsNbMax joints, zeroed by the trailing parentheses.
        if (m_BoneMatrices == nullptr)
            m_BoneMatrices = new float[static_cast<std::size_t>(gJointsNbMax) * 16]();
    } else if (instance.m_Diffuse[3] == 1.0f) {
        // Only an alpha of exactly 1 counts as opaque; 0.99 already makes the mesh transparent.
        m_State.opaqueMeshes.push_back(instance);
    } else {
        m_State.transparentMeshes.push_back(instance);
    }
}

// The polyline has two vertices, one for each end of the line. Its id is kept by uuid, which is
// how ReleaseRenderObject finds it to kill it.
void OVRARenderer::CreateLine(const std::string& uuid)
{
    const int id = ovra::polyline_create(2);
    UpdateLine(uuid, id);
    m_LinePolylines[uuid] = id;
}

// A second request for the same uuid is ignored, so there is one pose per node.
void OVRARenderer::CreateGhostPose(const std::string& uuid)
{
    for (RenderPoseClass* pose : m_GhostPoses)
        if (pose->m_Uuid == uuid)
            return;
    auto* pose = new RenderPoseClass(uuid, StaticPose);
    m_GhostPoses.push_back(pose);
    UpdateRenderPose(pose);
}

// The strokes are released even if the annotation object is not found; the return value speaks
// only for that object.
bool OVRARenderer::RemoveAnnotation(const std::string& uuid)
{
    ReleaseAnnotationStrokes(uuid);
    return EraseFirstByUuid(m_Annotations, uuid);
}

// Forgets the annotation's strokes and returns how many there were. Their polylines are queued
// rather than killed here, so they live on in ovra until DeletePendingsLocked runs.
int OVRARenderer::ReleaseAnnotationStrokes(const std::string& uuid)
{
    const auto [first, last] = m_AnnotationStrokes.equal_range(uuid);
    int count = 0;
    for (auto it = first; it != last; ++it, ++count)
        m_PolylinesToKill.push_back(it->second.polylineId);
    m_AnnotationStrokes.erase(first, last);
    return count;
}

void OVRARenderer::DeletePendings()
{
    const auto lock = LockRenderer();
    DeletePendingsLocked();
}

// Frees the first object found for the uuid and returns true, or false when there is none. It
// handles one object per call, so a uuid with several needs several calls. `kind` matters only for
// "Texture", where `uuid` is really the key of the texture cache.
bool OVRARenderer::ReleaseRenderObject(const std::string& uuid, const std::string& kind)
{
    if (EraseFirstByUuid(m_Lights, uuid) || EraseFirstByUuid(m_Scurves, uuid) || EraseFirstByUuid(m_Ancurves, uuid))
        return true;
    const auto line = m_LinePolylines.find(uuid);
    if (line != m_LinePolylines.end()) {
        ovra::polyline_kill(line->second);
        m_LinePolylines.erase(line);
        return true;
    }
    // The chain stops at the first list that held the uuid, so the lists after it are not touched
    // in this call.
    if (EraseFirstByUuid(m_Planes, uuid) || EraseFirstByUuid(m_Effectors, uuid)
        || EraseFirstByUuid(m_FootControls, uuid) || RemoveAnnotation(uuid))
        return true;
    const auto polyline = std::find_if(
        m_Polylines.begin(), m_Polylines.end(), [&](const PolylineClass& p) { return p.m_Uuid == uuid; });
    if (polyline != m_Polylines.end()) {
        // The entry is emptied instead of erased: it stays in the list with its wide line, whose
        // points are reset. Clearing the uuid keeps later searches and counts from finding it.
        polyline->m_Uuid.clear();
        polyline->m_PointCount = 0;
        if (polyline->m_WideLineId > 0)
            ovra::polyline_wideline_reset_points(polyline->m_WideLineId);
        return true;
    }
    // A deleted node takes its joint, mesh, ghost pose, selection group and IK manager objects with it, so that
    // undo and redo make exactly one again.
    if (EraseFirstByUuid(m_SelectionGroups, uuid) || EraseFirstByUuid(m_GhostPoses, uuid))
        return true;
    if (FindJoint(uuid) != nullptr) {
        ReleaseJointObject(uuid);
        return true;
    }
    const auto manager = std::find(m_NumIKManagers.begin(), m_NumIKManagers.end(), uuid);
    if (manager != m_NumIKManagers.end()) {
        m_NumIKManagers.erase(manager);
        return true;
    }
    if (EraseFirstMesh(m_State.skinnedMeshes, uuid) || EraseFirstMesh(m_State.transparentMeshes, uuid)
        || EraseFirstMesh(m_State.opaqueMeshes, uuid))
        return true;
    if (kind == "Texture") {
        const auto cached = m_State.textureCache.find(uuid);
        if (cached != m_State.textureCache.end()) {
            ovra::texture_kill(cached->second);
            m_State.textureCache.erase(cached);
            return true;
        }
    }
    return false;
}

// Expects the renderer lock to be held. The polylines must be killed after the queued nodes are
// released, because releasing an annotation adds its strokes to m_PolylinesToKill; in this order
// they go in the same call.
void OVRARenderer::DeletePendingsLocked()
{
    for (const auto& [uuid, kind] : m_PendingDeletions)
        ReleaseRenderObject(uuid, kind);
    m_PendingDeletions.clear();

    // ClearSceneLocked puts opaque and transparent meshes into this one queue, so each name is
    // looked for among the opaque ones first and then among the transparent ones.
    for (const std::string& name : m_StaticMeshesToDelete) {
        const auto opaque = std::find_if(m_State.opaqueMeshes.begin(), m_State.opaqueMeshes.end(),
            [&](const ShapeInstance& s) { return s.m_Name == name; });
        if (opaque != m_State.opaqueMeshes.end()) {
            // The ground has a second, owned shape in shapeInstances with the same mesh id. That
            // one is removed and m_GroundMeshId reset before the shared ovra mesh is killed below,
            // so no reference to the dead id stays behind in either.
            if (m_GroundMeshId > 0 && opaque->m_MeshId == m_GroundMeshId) {
                const auto owned = std::find_if(m_State.shapeInstances.begin(), m_State.shapeInstances.end(),
                    [this](const ShapeInstance* s) { return s->m_MeshId == m_GroundMeshId; });
                if (owned != m_State.shapeInstances.end()) {
                    delete *owned;
                    m_State.shapeInstances.erase(owned);
                }
                m_GroundMeshId = 0;
            }
            EraseFirstMesh(m_State.opaqueMeshes, name);
        } else {
            EraseFirstMesh(m_State.transparentMeshes, name);
        }
    }
    m_StaticMeshesToDelete.clear();
    for (const std::string& name : m_SkinnedMeshesToDelete)
        EraseFirstMesh(m_State.skinnedMeshes, name);
    m_SkinnedMeshesToDelete.clear();

    for (int id : m_PolylinesToKill)
        ovra::polyline_kill(id);
    m_PolylinesToKill.clear();
    m_SceneTextures.ReleaseForgotten();
}

// Does nothing for an unknown uuid. It also takes the joint's uuid out of m_PathJoints.
void OVRARenderer::ReleaseJointObject(const std::string& uuid)
{
    const auto it
        = std::find_if(m_Joints.begin(), m_Joints.end(), [&](const JointClass* j) { return j->m_Uuid == uuid; });
    if (it == m_Joints.end())
        return;
    delete *it;
    m_Joints.erase(it);
    // Nothing may keep pointing at the freed object: the hover and path state name joints by uuid only.
    m_PathJoints.erase(std::remove(m_PathJoints.begin(), m_PathJoints.end(), uuid), m_PathJoints.end());
}

void OVRARenderer::ClearScene(bool final)
{
    const auto lock = LockRenderer();
    ClearSceneLocked(final);
}

// Meshes, lights, curves, wide polylines and textures are only queued and stay in their lists,
// where DeletePendingsLocked has to find them by name. Joints, poses and the objects held by value
// are dropped at once. `final` additionally gives up the default texture and the captured frames.
void OVRARenderer::ClearSceneLocked(bool final)
{
    for (const ShapeInstance& shape : m_State.opaqueMeshes)
        m_StaticMeshesToDelete.push_back(shape.m_Name);
    for (const ShapeInstance& shape : m_State.transparentMeshes)
        m_StaticMeshesToDelete.push_back(shape.m_Name);
    for (const ShapeInstance& shape : m_State.skinnedMeshes)
        m_SkinnedMeshesToDelete.push_back(shape.m_Name);

    for (const LightClass* light : m_Lights)
        m_PendingDeletions.emplace(light->m_Uuid, "Light");
    // Entries without a uuid were emptied by an earlier release and have nothing left to queue.
    for (const PolylineClass& polyline : m_Polylines)
        if (!polyline.m_Uuid.empty())
            m_PendingDeletions.emplace(polyline.m_Uuid, "Polyline");
    for (const RdNodeClass* curve : m_Scurves)
        m_PendingDeletions.emplace(curve->m_Uuid, "Scurve");
    for (const AncurveClass* curve : m_Ancurves)
        m_PendingDeletions.emplace(curve->m_Uuid, "Ancurve");

    // The list holds owning pointers, so clearing it alone would leak the joints.
    for (JointClass* joint : m_Joints)
        delete joint;
    m_Joints.clear();
    m_JointDebugFrames.clear();
    for (RenderPoseClass* pose : m_GhostPoses)
        delete pose;
    m_GhostPoses.clear();
    m_Annotations.clear();
    // The lines and strokes forgotten here still hold ovra polylines: they go at the next update, on the
    // render thread.
    for (const auto& entry : m_AnnotationStrokes)
        m_PolylinesToKill.push_back(entry.second.polylineId);
    m_AnnotationStrokes.clear();
    for (const auto& entry : m_LinePolylines)
        m_PolylinesToKill.push_back(entry.second);
    m_LinePolylines.clear();
    m_LightIcons.clear();
    m_Effectors.clear();
    m_EffectorIcons.clear();
    m_BoneRecords.clear();
    m_BoneIcons.clear();
    m_SelectionGroups.clear();
    m_SelectionGroupIcons.clear();
    m_Planes.clear();
    m_PlaneIcons.clear();
    m_FootControls.clear();
    m_NumIKManagers.clear();
    m_PathJoints.clear();
    m_HoveredFootUid.clear();
    m_HoveredFootPart = 0;

    m_DisplaySettingsUuid.clear();
    m_CurveViewSettingsUuid.clear();

    // The viewports themselves outlive the scene; they are only disabled and stop following.
    for (ViewportClass* viewport : m_Viewports) {
        viewport->m_Disabled = true;
        viewport->m_Follow = false;
    }
    // The cache is keyed by path, so the path takes the place of the uuid, and the kind "Texture"
    // is what lets ReleaseRenderObject find it. The default texture survives unless `final` is
    // set.
    for (const auto& [path, id] : m_State.textureCache)
        if (final || id != m_State.programs.defaultTexture)
            m_PendingDeletions.emplace(path, "Texture");
    m_SceneTextures.Forget();
    if (final)
        ReleaseCapturedFrames(m_State);
}

// Turns one named stroke of an annotation into an ovra polyline in the annotation's colour. The
// scene is read before the renderer lock is taken, and a stroke name that is not found changes
// nothing.
void OVRARenderer::AddStroke3D(const std::string& annotationUuid, const std::string& strokeName)
{
    const auto strokes = ReadValue<std::vector<scenegraph::StringStrokePair>>(annotationUuid, "Strokes3D");
    const scene::Color colour = ReadValue<scene::Color>(annotationUuid, "Color");
    const auto stroke = std::find_if(strokes.begin(), strokes.end(),
        [&](const scenegraph::StringStrokePair& entry) { return entry.first == strokeName; });
    if (stroke == strokes.end())
        return;
    const std::vector<scene::Line> segments = stroke->second.GetLines();
    // A stroke without a segment has no point to draw.
    if (segments.empty())
        return;
    // Joined segments have one more point than their number: 3 segments give 4 vertices. Vertices
    // 0 to 2 take the starts of the segments and vertex 3 takes the end of the last.
    const std::size_t n = segments.size() + 1;
    const auto lock = LockRenderer();
    const int id = ovra::polyline_create(n);
    const auto r = static_cast<float>(colour.r), g = static_cast<float>(colour.g), b = static_cast<float>(colour.b),
               a = static_cast<float>(colour.a);
    for (std::size_t k = 0; k < n; ++k) {
        const maths::Real3 p = k + 1 < n ? segments[k].GetStart() : segments.back().GetEnd();
        ovra::polyline_set_vertex_position(
            id, k, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f);
        ovra::polyline_set_vertex_color(id, k, r, g, b, a);
    }
    // The stored id is the only record of the polyline, and ReleaseAnnotationStrokes needs it to
    // queue the kill.
    m_AnnotationStrokes.emplace(annotationUuid, AnnotationStroke { strokeName, id, static_cast<int>(n) });
}

// Returns the number of strokes forgotten, 0 if the annotation had none.
int OVRARenderer::ClearStrokes3D(const std::string& annotationUuid)
{
    const auto lock = LockRenderer();
    return ReleaseAnnotationStrokes(annotationUuid);
}

} // namespace velk::renderer
