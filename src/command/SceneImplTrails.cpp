/*
 * Builds and refreshes motion trails, the lines that joints draw through world space over the
 * sampled frames. Creating trails for the selected joints and updating the existing ones follow
 * the same path: the chains of all the joints are sampled together, then each polyline is computed
 * from the shared poses cache. A trail node stores its joint's id in its "Joint" attribute, which
 * is how an update knows what to recompute. Creation also sets a width and hands the new node to
 * the renderer, while an update rewrites the polyline alone.
 */
#include "command/SceneImpl.h"

#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "maths/Matrix4x4.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace trailworkers {

maths::Matrix4x4 LocalMatrix(const maths::Quaternion& rotation, const maths::Real3& translation)
{
    maths::Matrix4x4 local = rotation.ToMatrix4x4();
    local.SetTranslation(translation);
    return local;
}

// The root's local transform from "defaultPose", for a root that no curve and no edit has moved yet.
maths::Matrix4x4 DefaultPoseLocal(const std::string& joint)
{
    const std::string pose = SceneImpl::GetNodeByName("StaticPose", "defaultPose");
    scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(joint);
    if (pose.empty() || node == nullptr) {
        return maths::Matrix4x4();
    }
    const std::string name = node->GetName();
    // The three lists are parallel: entry i of each belongs to the same joint. The shortest one
    // bounds the loop, so with 20 names, 20 translations and 19 rotations only entries 0 to 18 are
    // looked at.
    const auto names = attributes::Read(pose, "JointNames", std::vector<std::string>());
    const auto translations = attributes::Read(pose, "LocalTranslations", std::vector<maths::Real3>());
    const auto rotations = attributes::Read(pose, "LocalRotations", std::vector<maths::Quaternion>());
    const std::size_t count = std::min(names.size(), std::min(translations.size(), rotations.size()));
    maths::Matrix4x4 local;
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] == name) {
            // There is no break, so the last match wins if a name occurs twice. Without a match
            // the default-constructed matrix is returned.
            local = LocalMatrix(rotations[i], translations[i]);
        }
    }
    return local;
}

// Samples the chains of all the joints at once, before their trails are computed one by one.
void SampleChains(const std::vector<std::string>& joints)
{
    std::vector<std::string> chains;
    for (const std::string& joint : joints) {
        // A trail can outlive its joint or carry no joint id at all; such entries must not reach
        // the path walk.
        if (joint.empty() || !attributes::Graph()->NodeExists(joint)) {
            continue;
        }
        const std::vector<std::string> path = JointImpl::GetPathToRoot(joint);
        // Joints with common ancestors add the same ids more than once; the list is passed on with
        // its duplicates.
        chains.insert(chains.end(), path.begin(), path.end());
    }
    if (!chains.empty()) {
        SceneImpl::GetPosesCache(std::move(chains));
    }
}

} // namespace trailworkers

bool SceneImpl::CreateTrails()
{
    const std::vector<std::string> joints = GetSelectedNodes(scene::NodeTypes::Joint);
    // One sampling for every new trail's chain.
    trailworkers::SampleChains(joints);
    for (const std::string& joint : joints) {
        // The result is ignored on purpose of the loop: a joint without a polyline does not keep
        // the others from getting their trail.
        CreateNodeTrail(joint);
    }
    return true;
}

bool SceneImpl::CreateNodeTrail(const std::string& nodeUuid)
{
    scene::Polyline polyline = ComputeTrailPolyline(nodeUuid);
    if (polyline.IsEmpty()) {
        return false;
    }
    // Replaces the width of 1 that the computation sets. It has to happen before CreateNewTrail,
    // which copies the polyline's width into the node's own "Width" attribute.
    polyline.SetWidth(5.0);
    CreateNewTrail(nodeUuid, polyline);
    return true;
}

std::string SceneImpl::CreateNewTrail(const std::string& joint, const scene::Polyline& polyline)
{
    const std::string trail = attributes::Graph()->CreateNode(scene::NodeTypes::Trail, polyline.GetName());
    // An empty id means no node was made, so nothing is written and the renderer is not told.
    if (trail.empty()) {
        return trail;
    }
    attributes::Write(trail, "Polyline", polyline);
    attributes::Write(trail, "Width", polyline.GetWidth());
    attributes::Write(trail, "Joint", joint);
    AddNodeToRenderer(trail);
    return trail;
}

// Adds one point per cached pose: the chain's local matrices are multiplied from the root down to
// the joint, and the translation of the product is the joint's world position. The polyline comes
// back without points when the joint does not exist, has no path or the cache is empty.
scene::Polyline SceneImpl::ComputeTrailPolyline(const std::string& joint)
{
    scene::Polyline polyline("Polyline");
    polyline.SetWidth(1.0);
    std::vector<std::string> path = JointImpl::GetPathToRoot(joint);
    if (path.empty() || !attributes::Graph()->NodeExists(joint)) {
        return polyline;
    }
    const PosesCache& cache = GetPosesCache(path);
    if (cache.empty()) {
        return polyline;
    }
    // The path runs from the joint up to its root, but the product needs parents before children.
    // From here on front() is the root and the last entry is the joint itself.
    std::reverse(path.begin(), path.end());
    // Read once: the offsets and the root's own parent do not move with the animation.
    std::vector<maths::Matrix4x4> centers(path.size());
    for (std::size_t j = 0; j < path.size(); ++j) {
        centers[j].SetTranslation(JointImpl::GetCenter(path[j]));
    }
    const maths::Matrix4x4 rootParent = JointImpl::GetParentTransform(path.front());
    const maths::Matrix4x4 rootDefault = trailworkers::DefaultPoseLocal(path.front());
    const double snapping = attributes::Read(GetDefaultTime(), "SnappingOut", 1.0);
    // The first multiple of the snapping step at or after the playback start, counted in steps.
    // With a start of 10 and a step of 4, ceil(2.5) gives 3, so the points fall on frames 12, 16,
    // 20 and so on.
    const double first = std::ceil(attributes::Read(GetDefaultTime(), "PlaybackStartFrame", 0.0) / snapping);
    std::vector<std::size_t> places(path.size());
    for (std::size_t j = 0; j < path.size(); ++j) {
        // Looked up once per joint, since the index is the same for each cached pose.
        places[j] = cache.JointIndex(path[j]);
    }
    polyline.Reserve(cache.size());
    for (std::size_t i = 0; i < cache.size(); ++i) {
        maths::Matrix4x4 world = rootParent;
        for (std::size_t j = 0; j < path.size(); ++j) {
            // A joint that the cache does not know contributes only its centre offset.
            maths::Matrix4x4 local = places[j] != PosesCache::kNoJoint ? cache.Local(i, places[j]) : maths::Matrix4x4();
            // An identity local matrix on the root is taken as "not moved yet", and the default
            // pose stands in for it. Only the root gets this treatment.
            if (j == 0 && local == maths::Matrix4x4::Identity) {
                local = rootDefault;
            }
            // Vectors are rows, so the joint's own matrix comes first and its parent's world
            // matrix last. Before this line `world` belongs to the parent, after it to joint j.
            world = local * centers[j] * world;
        }
        scene::Point point(world.GetTranslation(), (first + static_cast<double>(i)) * snapping);
        point.SetColor(scene::Color(1.0, 1.0, 0.0, 1.0));
        polyline.AddPoint(point);
    }
    return polyline;
}

bool SceneImpl::UpdateTrails()
{
    const std::vector<std::string> trails = attributes::Graph()->GetNodesOfType(scene::NodeTypes::Trail);
    std::vector<std::string> joints;
    joints.reserve(trails.size());
    for (const std::string& trail : trails) {
        joints.push_back(attributes::Read(trail, "Joint", std::string()));
    }
    trailworkers::SampleChains(joints);
    for (const std::string& trail : trails) {
        // Written even when the result has no points, so a trail whose joint is gone loses its old
        // line instead of keeping it.
        attributes::Write(trail, "Polyline", ComputeTrailPolyline(attributes::Read(trail, "Joint", std::string())));
    }
    return true;
}

} // namespace velk::command
