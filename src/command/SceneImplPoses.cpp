/*
 * Stores joint transforms in pose nodes, keeps those nodes as an ordered sequence, and writes them
 * back to the joints. StorePoseFromJoints and ApplyPose are the two directions of that exchange
 * and match joints by name. The sequence methods work on its "Poses" list and "CurrentPoseIndex",
 * then read "CurrentPose" to know what to apply, so the index must be written before that read.
 * SamplePoseAtTime stands apart: it evaluates curves into a returned pose and leaves the scene
 * alone.
 */
#include "command/SceneImpl.h"

#include "command/NodeAttributes.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SGPosesSequence.h"
#include "spline/ExpMapSpline.h"
#include "spline/QuatSpline.h"
#include "spline/TCBSpline.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

namespace velk::command {

namespace poseworkers {

std::vector<std::string> PoseList(const std::string& sequence)
{
    return attributes::Read(sequence, "Poses", std::vector<std::string>());
}

// The stored index may lie outside the list, as StepDefaultSequence and
// SetCurrentPoseInDefaultSequence write it unwrapped, so it must pass through here before it
// indexes the list. Callers make sure the list is not empty first.
int WrappedIndex(const std::string& sequence, int count)
{
    return scenegraph::SGPosesSequence::WrapIndex(attributes::Read(sequence, "CurrentPoseIndex", 0), count);
}

// The transform and pose node of a new pose; "" when either cannot be made or wired.
std::string MakePoseNode(const std::string& transformName, const std::string& poseName, bool defaultPose)
{
    const std::string transform = attributes::Graph()->CreateNode(scene::NodeTypes::Transform, transformName);
    if (transform.empty()) {
        return std::string();
    }
    if (defaultPose) {
        attributes::Write(transform, "LocalTranslation", maths::Real3(10.0, 10.0, 0.0));
    }
    const std::string pose = attributes::Graph()->CreateNode(scene::NodeTypes::StaticPose, poseName);
    if (pose.empty()) {
        return std::string();
    }
    attributes::Graph()->Connect(transform, "WorldTransform", pose, "ParentTransform");
    if (!attributes::Graph()->Connect(transform, "WorldRotation", pose, "ParentRotation")) {
        std::cout << "Cannot connect poseTransform to pose" << std::endl;
        return std::string();
    }
    // The new pose starts out holding the joints' present transforms, not an empty list.
    SceneImpl::StorePoseFromJoints(pose, SceneImpl::GetJoints());
    return pose;
}

void StepDefaultSequence(int step)
{
    const std::string sequence = SceneImpl::GetDefaultPoseSequence();
    // With fewer than two poses there is no other pose to step to, and the joints keep any unsaved
    // edits.
    if (PoseList(sequence).size() < 2) {
        return;
    }
    // Written without wrapping: a step back from 0 stores -1. CurrentPose is read only afterwards,
    // so that it answers for the new index.
    attributes::Write(sequence, "CurrentPoseIndex", attributes::Read(sequence, "CurrentPoseIndex", 0) + step);
    SceneImpl::ApplyPose(attributes::Read(sequence, "CurrentPose", std::string()));
}

} // namespace poseworkers

std::string SceneImpl::CreatePose(const std::string& name)
{
    const std::string pose = poseworkers::MakePoseNode(name + "_Transform", name, false);
    if (!pose.empty()) {
        AddPoseToSequence(GetDefaultPoseSequence(), pose);
    }
    return pose;
}

// Unlike CreatePose, this does not add the pose to the default sequence; the caller gets the
// node's identifier, or "" on failure.
std::string SceneImpl::CreateDefaultPose()
{
    return poseworkers::MakePoseNode("defaultPoseTransform", "defaultPose", true);
}

void SceneImpl::StorePoseFromJoints(const std::string& pose, const std::vector<std::string>& joints)
{
    std::vector<std::string> names;
    std::vector<maths::Real3> translations;
    std::vector<maths::Quaternion> rotations;
    std::vector<maths::Real3> scalings;
    for (const std::string& joint : joints) {
        scenegraph::SGBaseNode* node = attributes::Graph()->GetNode(joint);
        const std::string name = node != nullptr ? node->GetName() : std::string();
        // Tested before the first push, so the four arrays keep the same length and order. A
        // nameless joint could not be found again by ApplyPose, which looks joints up by name.
        if (name.empty()) {
            continue;
        }
        names.push_back(name);
        translations.push_back(attributes::Read(joint, "LocalTranslation", maths::Real3(0.0, 0.0, 0.0)));
        rotations.push_back(attributes::Read(joint, "LocalRotation", maths::QuatExpMap()).GetQuaternion());
        scalings.push_back(attributes::Read(joint, "LocalScale", maths::Real3(1.0, 1.0, 1.0)));
    }
    attributes::Write(pose, "JointNames", names);
    attributes::Write(pose, "LocalTranslations", translations);
    attributes::Write(pose, "LocalRotations", rotations);
    attributes::Write(pose, "LocalScalings", scalings);
}

// The new pose goes right after the current one and becomes current: with three poses and index 1,
// it is inserted at 2 and the index becomes 2. In an empty sequence it takes index 0.
void SceneImpl::AddPoseToSequence(const std::string& sequence, const std::string& pose)
{
    std::vector<std::string> poses = poseworkers::PoseList(sequence);
    int index = 0;
    if (!poses.empty()) {
        index = poseworkers::WrappedIndex(sequence, static_cast<int>(poses.size()));
        poses.insert(poses.begin() + index + 1, pose);
        ++index;
    } else {
        poses.push_back(pose);
    }
    attributes::Write(sequence, "CurrentPoseIndex", index);
    attributes::Write(sequence, "Poses", poses);
}

void SceneImpl::ApplyNextPoseInDefaultSequence()
{
    poseworkers::StepDefaultSequence(1);
}

void SceneImpl::ApplyPreviousPoseInDefaultSequence()
{
    poseworkers::StepDefaultSequence(-1);
}

// Removes the current pose but applies nothing: true asks the caller to apply applyIndex. False
// means that no pose is left or there was none to delete, and applyIndex is then not set.
bool SceneImpl::DeleteCurrentKeyframeInDefaultSequence(int& applyIndex)
{
    const std::string sequence = GetDefaultPoseSequence();
    std::vector<std::string> poses = poseworkers::PoseList(sequence);
    if (poses.empty()) {
        return false;
    }
    const int index = poseworkers::WrappedIndex(sequence, static_cast<int>(poses.size()));
    poses.erase(poses.begin() + index);
    attributes::Write(sequence, "Poses", poses);
    if (poses.empty()) {
        // Index 0 is where AddPoseToSequence starts an empty sequence too.
        attributes::Write(sequence, "CurrentPoseIndex", 0);
        return false;
    }
    // The pose before the deleted one: deleting index 2 gives 1. Deleting the first gives -1,
    // which is outside the list and is passed on unwrapped.
    applyIndex = index - 1;
    return true;
}

void SceneImpl::SaveKeyframeToDefaultSequence()
{
    const std::string sequence = GetDefaultPoseSequence();
    const std::vector<std::string> poses = poseworkers::PoseList(sequence);
    if (poses.empty()) {
        return;
    }
    // Overwrites the current pose in place with all joints of the scene, so neither the list nor
    // the index changes.
    StorePoseFromJoints(
        poses[static_cast<std::size_t>(poseworkers::WrappedIndex(sequence, static_cast<int>(poses.size())))],
        GetJoints());
}

// Replaces the whole list and leaves CurrentPoseIndex alone, so the same index may now mean
// another pose. The joints do not move until a pose is applied.
void SceneImpl::PushPosesModelFromGUIToSG(const std::vector<std::string>& poses)
{
    attributes::Write(GetDefaultPoseSequence(), "Poses", poses);
}

void SceneImpl::SetCurrentPoseInDefaultSequence(int poseIndex)
{
    const std::string sequence = GetDefaultPoseSequence();
    attributes::Write(sequence, "CurrentPoseIndex", poseIndex);
    if (poseworkers::PoseList(sequence).empty()) {
        // With no poses the sequence keeps an old CurrentPose, which may name a removed pose.
        return;
    }
    ApplyPose(attributes::Read(sequence, "CurrentPose", std::string()));
}

// `onlyJoints` holds joint identifiers, not the names stored in the pose. A null pointer applies
// the pose to all its joints, while an empty list applies it to none.
void SceneImpl::ApplyPose(const std::string& pose, const std::vector<std::string>* onlyJoints)
{
    const auto names = attributes::Read(pose, "JointNames", std::vector<std::string>());
    const auto translations = attributes::Read(pose, "LocalTranslations", std::vector<maths::Real3>());
    const auto rotations = attributes::Read(pose, "LocalRotations", std::vector<maths::Quaternion>());
    const auto scalings = attributes::Read(pose, "LocalScalings", std::vector<maths::Real3>());
    // The shortest array sets the limit, so arrays of unequal length are never read past their
    // end: 20 names with 18 rotations apply the first 18 joints.
    const std::size_t count
        = std::min(std::min(names.size(), translations.size()), std::min(rotations.size(), scalings.size()));
    std::unordered_set<std::string> only;
    if (onlyJoints != nullptr) {
        only.insert(onlyJoints->begin(), onlyJoints->end());
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::string joint = GetJointByName(names[k]);
        // A name with no joint in the scene is passed over, so a pose can still be applied after
        // some of its joints are gone.
        if (joint.empty() || (onlyJoints != nullptr && only.count(joint) == 0)) {
            continue;
        }
        attributes::Write(joint, "LocalTranslation", translations[k]);
        attributes::Write(joint, "LocalRotation", maths::QuatExpMap(rotations[k]));
        attributes::Write(joint, "LocalScale", scalings[k]);
    }
}

// Each entry of the map gives one entry in the result, even with no curves at all: the origin and
// the identity rotation stand in for missing ones. Scale is not sampled.
SampledPose SceneImpl::SamplePoseAtTime(const PoseCurvesMap& curves, double time)
{
    SampledPose pose;
    for (const auto& entry : curves) {
        const PoseCurves& curve = entry.second;
        maths::Real3 position(0.0, 0.0, 0.0);
        maths::Quaternion orientation(0.0, 0.0, 0.0, 1.0);
        if (curve.translation != nullptr) {
            position = curve.translation->Evaluate(time);
        }
        // A quaternion curve takes precedence when both rotation curves are present; the
        // exponential map is converted so that callers get a quaternion either way.
        if (curve.quatRotation != nullptr) {
            orientation = curve.quatRotation->Evaluate(time);
        } else if (curve.expMapRotation != nullptr) {
            orientation = curve.expMapRotation->Evaluate(time).GetQuaternion();
        }
        pose[entry.first] = std::make_pair(position, orientation);
    }
    return pose;
}

} // namespace velk::command
