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
#include <utility>

namespace velk::command {

namespace posescacheworkers {

// The frames the cache samples: entry i holds the frame (first + i) x step of the default time node.
struct Grid {
    double first = 0.0;
    double step = 0.0;
    int count = 0;
    // The playback range holds more frames than the cache's limit.
    bool cut = false;

    double Time(std::size_t i) const { return (first + static_cast<double>(i)) * step; }
    bool operator!=(const Grid& other) const
    {
        return first != other.first || step != other.step || count != other.count;
    }
};

// Guarded by the scene mutex.
PosesCache gPosesCache;
bool gPosesCacheStale = true;
// What the cache was last sampled on.
Grid gSampledGrid;

Grid CurrentGrid()
{
    Grid grid;
    const std::string time = SceneImpl::GetDefaultTime();
    const double step = attributes::Read(time, "SnappingOut", 1.0);
    const int count = attributes::Read(time, "NbPlaybackFrames", 0);
    if (!(std::isfinite(step) && step > 0.0) || count <= 0) {
        return grid;
    }
    grid.first = std::ceil(attributes::Read(time, "PlaybackStartFrame", 0.0) / step);
    grid.step = step;
    grid.cut = count > SceneImpl::kMaxPosesCacheFrames;
    grid.count = std::min(count, SceneImpl::kMaxPosesCacheFrames);
    return grid;
}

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

    maths::Matrix4x4 Local() const
    {
        return LocalMatrix(rotation->GetValue().GetQuaternion(), translation->GetValue());
    }
    // No curve or other node drives it: it holds the same transform at every frame.
    bool Undriven() const { return rotation->GetSource() == nullptr && translation->GetSource() == nullptr; }
};

// In uuid order, the cache's order of joints.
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
    std::sort(
        joints.begin(), joints.end(), [](const SampledJoint& a, const SampledJoint& b) { return a.uuid < b.uuid; });
    return joints;
}

std::vector<std::string> Uuids(const std::vector<SampledJoint>& joints)
{
    std::vector<std::string> uuids;
    uuids.reserve(joints.size());
    for (const SampledJoint& joint : joints) {
        uuids.push_back(joint.uuid);
    }
    return uuids;
}

// The frames of the last sampling that the new grid meets again are kept when only the range or the step moved
// since: the animation is the same, so is what they hold, but for the joints no curve drives, which take their
// present transform as freshly sampled frames do. Returns whether each new frame was kept.
std::vector<bool> KeepSampled(const PosesCache& last, const Grid& lastGrid, const Grid& grid,
    const std::vector<SampledJoint>& joints, PosesCache& cache)
{
    std::vector<bool> kept(cache.size(), false);
    if (last.empty() || joints.empty() || last.Joints() != cache.Joints()) {
        return kept;
    }
    std::vector<std::pair<std::size_t, maths::Matrix4x4>> undriven;
    for (std::size_t j = 0; j < joints.size(); ++j) {
        if (joints[j].Undriven()) {
            undriven.emplace_back(j, joints[j].Local());
        }
    }
    // Both grids run forwards, so one pass pairs the frames they share.
    std::size_t from = 0;
    for (std::size_t i = 0; i < cache.size(); ++i) {
        const double time = grid.Time(i);
        while (from < last.size() && lastGrid.Time(from) < time) {
            ++from;
        }
        if (from < last.size() && lastGrid.Time(from) == time) {
            std::copy_n(&last.Local(from, 0), joints.size(), &cache.Local(i, 0));
            for (const auto& [j, local] : undriven) {
                cache.Local(i, j) = local;
            }
            kept[i] = true;
        }
    }
    return kept;
}

void Sample(bool reuse)
{
    common::Profiler profiler("velk::command::SceneImpl::RebuildPosesCache");
    gPosesCacheStale = false;
    const Grid grid = CurrentGrid();
    const Grid lastGrid = gSampledGrid;
    gSampledGrid = grid;
    auto* currentFrame = attributes::Find<double>(SceneImpl::GetDefaultTime(), "CurrentFrame");
    if (currentFrame == nullptr || grid.count <= 0) {
        gPosesCache.clear();
        return;
    }
    if (grid.cut) {
        // A huge playback range (a typing slip in the end frame) would sample for hours and exhaust memory;
        // the range itself stays as the user set it.
        gLogger.Report(QStringLiteral("Trails show only the first %1 frames of the playback range")
                           .arg(SceneImpl::kMaxPosesCacheFrames),
            QStringLiteral("Shorten the playback range to see the trails of the whole range."), Logger::Warning);
    }
    const std::vector<SampledJoint> joints = SampledJoints();
    PosesCache last;
    if (reuse) {
        last = std::move(gPosesCache);
    }
    gPosesCache.Reset(Uuids(joints), static_cast<std::size_t>(grid.count));
    const std::vector<bool> kept = KeepSampled(last, lastGrid, grid, joints, gPosesCache);
    // The sweep moves the time node and puts everything back: the frame, the joints' inputs (a keyed joint
    // may hold an unkeyed edit its curve would overwrite) and the redraw flag. Nothing is recorded.
    const double savedFrame = currentFrame->GetValue();
    const bool savedChanged = attributes::Graph()->IsChanged();
    for (std::size_t i = 0; i < gPosesCache.size(); ++i) {
        if (kept[i]) {
            continue;
        }
        currentFrame->SetValue(grid.Time(i));
        for (std::size_t j = 0; j < joints.size(); ++j) {
            gPosesCache.Local(i, j) = joints[j].Local();
        }
    }
    currentFrame->SetValue(savedFrame);
    for (const SampledJoint& joint : joints) {
        // A connected input stays dirty while its curve is: the curves evaluate at the restored frame first.
        joint.rotation->GetValue();
        joint.translation->GetValue();
        joint.rotation->SetValue(joint.savedRotation);
        joint.translation->SetValue(joint.savedTranslation);
    }
    attributes::Graph()->SetChanged(savedChanged);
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
    posescacheworkers::Sample(false);
}

const PosesCache& SceneImpl::GetPosesCache()
{
    if (posescacheworkers::gPosesCacheStale) {
        posescacheworkers::Sample(false);
    } else if (posescacheworkers::CurrentGrid() != posescacheworkers::gSampledGrid) {
        posescacheworkers::Sample(true);
    }
    return posescacheworkers::gPosesCache;
}

} // namespace velk::command
