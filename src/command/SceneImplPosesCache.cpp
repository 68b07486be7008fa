#include "command/SceneImpl.h"

#include "command/NodeAttributes.h"
#include "command/logger/Logger.h"
#include "common/Profiler.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKManager.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace posescacheworkers {

// Guarded by the scene mutex.
PosesCache gPosesCache;
bool gPosesCacheStale = true;

maths::Matrix4x4 LocalMatrix(const maths::Quaternion& rotation, const maths::Real3& translation)
{
    maths::Matrix4x4 local = rotation.ToMatrix4x4();
    local.SetTranslation(translation);
    return local;
}

// A joint's local inputs, read so that a curve driving them is evaluated at the time node's frame.
struct SampledJoint {
    std::string uuid;
    scenegraph::SGAttribute<maths::QuatExpMap>* rotation = nullptr;
    scenegraph::SGAttribute<maths::Real3>* translation = nullptr;
    maths::QuatExpMap savedRotation;
    maths::Real3 savedTranslation;
};

std::vector<SampledJoint> SampledJoints()
{
    std::vector<SampledJoint> joints;
    for (const std::string& uuid : attributes::Graph()->GetNodesOfType(scene::NodeTypes::Joint)) {
        SampledJoint joint;
        joint.uuid = uuid;
        joint.rotation = attributes::Find<maths::QuatExpMap>(uuid, "LocalRotation");
        joint.translation = attributes::Find<maths::Real3>(uuid, "LocalTranslation");
        if (joint.rotation == nullptr || joint.translation == nullptr) {
            continue;
        }
        joint.savedRotation = joint.rotation->GetValue();
        joint.savedTranslation = joint.translation->GetValue();
        joints.push_back(joint);
    }
    // In the frames' own order, so that a rebuild finds the entries of the last one in place.
    std::sort(
        joints.begin(), joints.end(), [](const SampledJoint& a, const SampledJoint& b) { return a.uuid < b.uuid; });
    return joints;
}

// Whether the frame holds exactly the joints, in the same (uuid) order.
bool SameJoints(const PoseFrame& frame, const std::vector<SampledJoint>& joints)
{
    if (frame.size() != joints.size()) {
        return false;
    }
    auto entry = frame.begin();
    for (const SampledJoint& joint : joints) {
        if (entry->first != joint.uuid) {
            return false;
        }
        ++entry;
    }
    return true;
}

// The joints' local matrices at the time node's present frame. A frame that already lists these joints is
// written in place: rebuilding every entry made and freed a map node and a uuid copy per joint and frame.
void FillFrame(PoseFrame& frame, const std::vector<SampledJoint>& joints)
{
    const auto local = [](const SampledJoint& joint) {
        return LocalMatrix(joint.rotation->GetValue().GetQuaternion(), joint.translation->GetValue());
    };
    if (SameJoints(frame, joints)) {
        auto entry = frame.begin();
        for (const SampledJoint& joint : joints) {
            (entry++)->second = local(joint);
        }
        return;
    }
    frame.clear();
    for (const SampledJoint& joint : joints) {
        frame.emplace_hint(frame.end(), joint.uuid, local(joint));
    }
}

} // namespace posescacheworkers

void SceneImpl::AllocateNumIKManagers()
{
    for (const std::string& uuid : attributes::Graph()->GetNodesOfType(scene::NodeTypes::NumIKManager)) {
        if (auto* manager = dynamic_cast<scenegraph::SGNumIKManager*>(attributes::Graph()->GetNode(uuid))) {
            manager->AllocMem();
        }
    }
}

void SceneImpl::MarkPosesCacheStale()
{
    posescacheworkers::gPosesCacheStale = true;
}

bool SceneImpl::IsPosesCacheStale()
{
    return posescacheworkers::gPosesCacheStale;
}

void SceneImpl::RebuildPosesCache()
{
    common::Profiler profiler("velk::command::SceneImpl::RebuildPosesCache");
    posescacheworkers::gPosesCacheStale = false;
    const std::string time = GetDefaultTime();
    auto* currentFrame = attributes::Find<double>(time, "CurrentFrame");
    if (currentFrame == nullptr) {
        posescacheworkers::gPosesCache.clear();
        return;
    }
    const double snapping = attributes::Read(time, "SnappingOut", 1.0);
    int count = attributes::Read(time, "NbPlaybackFrames", 0);
    if (!(std::isfinite(snapping) && snapping > 0.0) || count <= 0) {
        posescacheworkers::gPosesCache.clear();
        return;
    }
    const double first = std::ceil(attributes::Read(time, "PlaybackStartFrame", 0.0) / snapping);
    if (count > kMaxPosesCacheFrames) {
        // A huge playback range (a typing slip in the end frame) would sample for hours and exhaust memory;
        // the range itself stays as the user set it.
        gLogger.Report(
            QStringLiteral("Trails show only the first %1 frames of the playback range").arg(kMaxPosesCacheFrames),
            QStringLiteral("Shorten the playback range to see the trails of the whole range."), Logger::Warning);
        count = kMaxPosesCacheFrames;
    }
    std::vector<posescacheworkers::SampledJoint> joints = posescacheworkers::SampledJoints();
    // The sweep moves the time node and puts everything back: the frame, the joints' inputs (a keyed joint
    // may hold an unkeyed edit its curve would overwrite) and the redraw flag. Nothing is recorded.
    const double savedFrame = currentFrame->GetValue();
    const bool savedChanged = attributes::Graph()->IsChanged();
    posescacheworkers::gPosesCache.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        currentFrame->SetValue((first + i) * snapping);
        posescacheworkers::FillFrame(posescacheworkers::gPosesCache[static_cast<std::size_t>(i)], joints);
    }
    currentFrame->SetValue(savedFrame);
    for (const posescacheworkers::SampledJoint& joint : joints) {
        // A connected input stays dirty while its curve is: the curves evaluate at the restored frame first.
        joint.rotation->GetValue();
        joint.translation->GetValue();
        joint.rotation->SetValue(joint.savedRotation);
        joint.translation->SetValue(joint.savedTranslation);
    }
    attributes::Graph()->SetChanged(savedChanged);
}

const PosesCache& SceneImpl::GetPosesCache()
{
    if (posescacheworkers::gPosesCacheStale) {
        RebuildPosesCache();
    }
    return posescacheworkers::gPosesCache;
}

} // namespace velk::command
