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
#include <iterator>
#include <unordered_map>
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
// What the cache was last sampled on, and for which joints: all of them, or those a caller asked for (sorted),
// whether or not each could be sampled.
Grid gSampledGrid;
bool gSampledAll = true;
std::vector<std::string> gRequested;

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
    scenegraph::SGJoint* node = nullptr;
    scenegraph::SGAttribute<maths::QuatExpMap>* rotation = nullptr;
    scenegraph::SGAttribute<maths::Real3>* translation = nullptr;
    // The joint as the sweep found it: what it shows (a solve's pose, or an edit a curve would overwrite) and where
    // its frame's solve starts, which the sweep must leave as they were.
    scenegraph::SGJoint::Shown saved;

    maths::Matrix4x4 Local() const
    {
        return LocalMatrix(rotation->GetValue().GetQuaternion(), translation->GetValue());
    }
    // No curve or other node drives it: it holds the same transform at every frame.
    bool Undriven() const { return rotation->GetSource() == nullptr && translation->GetSource() == nullptr; }
};

// In uuid order, the cache's order of joints; all of them, or those of `only` (sorted).
std::vector<SampledJoint> SampledJoints(const std::vector<std::string>* only)
{
    std::vector<SampledJoint> joints;
    for (const std::string& uuid : attributes::Graph()->GetNodesOfType(scene::NodeTypes::Joint)) {
        if (only != nullptr && !std::binary_search(only->begin(), only->end(), uuid)) {
            continue;
        }
        SampledJoint joint;
        joint.uuid = uuid;
        joint.node = dynamic_cast<scenegraph::SGJoint*>(attributes::Graph()->GetNode(uuid));
        joint.rotation = attributes::Find<maths::QuatExpMap>(uuid, "LocalRotation");
        joint.translation = attributes::Find<maths::Real3>(uuid, "LocalTranslation");
        if (joint.node == nullptr || joint.rotation == nullptr || joint.translation == nullptr) {
            continue;
        }
        joint.saved = joint.node->Standing();
        joints.push_back(joint);
    }
    std::sort(
        joints.begin(), joints.end(), [](const SampledJoint& a, const SampledJoint& b) { return a.uuid < b.uuid; });
    return joints;
}

// What one sampled frame costs: each node whose evaluation depends on the frame, upstream of a sampled joint's
// inputs, is dirtied by the frame's change and evaluated again, walking its inputs (but for the hub elements, only
// those fed by nodes that depend on the frame: a curve's keys stay clean) and its outputs. Nodes that do not depend
// on the frame stay clean and cost nothing. The walk keeps its own stack: chains of nodes made by a script can be
// far deeper than the call stack.
std::size_t FrameWork(const std::vector<SampledJoint>& joints, const scenegraph::SGBaseAttribute* frame)
{
    enum class State : char { Open, Timed, Untimed };
    std::unordered_map<const scenegraph::SGBaseNode*, State> states;
    struct Visit {
        const scenegraph::SGBaseNode* node;
        std::size_t next;
        bool timed;
        // Reached through a hub element of the node below it on the stack.
        bool viaElement;
        // Its hub elements fed by nodes that depend on the frame.
        std::size_t timedElements;
    };
    std::vector<Visit> stack;
    std::size_t work = 0;
    const auto enter = [&](const scenegraph::SGBaseAttribute* attribute) {
        const scenegraph::SGBaseAttribute* source = attribute->GetSource();
        const scenegraph::SGBaseNode* node = source != nullptr ? source->GetNode() : nullptr;
        if (node != nullptr && states.emplace(node, State::Open).second) {
            stack.push_back({ node, 0, false, false, 0 });
        }
        return node;
    };
    for (const SampledJoint& joint : joints) {
        for (const scenegraph::SGBaseAttribute* input :
            { static_cast<const scenegraph::SGBaseAttribute*>(joint.rotation),
                static_cast<const scenegraph::SGBaseAttribute*>(joint.translation) }) {
            if (enter(input) == nullptr) {
                continue;
            }
            while (!stack.empty()) {
                Visit& visit = stack.back();
                const std::vector<scenegraph::SGBaseAttribute*>& inputs = visit.node->InputSide();
                if (visit.next < inputs.size()) {
                    const scenegraph::SGBaseAttribute* attribute = inputs[visit.next++];
                    if (attribute == frame) {
                        visit.timed = true;
                        continue;
                    }
                    const scenegraph::SGBaseAttribute* source = attribute->GetSource();
                    const scenegraph::SGBaseNode* node = source != nullptr ? source->GetNode() : nullptr;
                    if (node == nullptr) {
                        continue;
                    }
                    const auto found = states.find(node);
                    if (found == states.end()) {
                        states.emplace(node, State::Open);
                        stack.push_back({ node, 0, false, attribute->IsArrayElement(), 0 });
                    } else if (found->second == State::Timed) {
                        visit.timed = true;
                        visit.timedElements += attribute->IsArrayElement() ? 1 : 0;
                    }
                    continue;
                }
                const Visit done = visit;
                stack.pop_back();
                states[done.node] = done.timed ? State::Timed : State::Untimed;
                if (done.timed) {
                    work += done.node->DeclaredInputCount() + done.timedElements;
                    for (const scenegraph::SGBaseAttribute* output : done.node->Outputs()) {
                        work += 1 + output->Destinations().size();
                    }
                    if (!stack.empty()) {
                        stack.back().timed = true;
                        stack.back().timedElements += done.viaElement ? 1 : 0;
                    }
                }
            }
        }
    }
    return work;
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

// Samples the joints of `only` (sorted), or all joints when it is null.
void Sample(bool reuse, const std::vector<std::string>* only)
{
    common::Profiler profiler("velk::command::SceneImpl::RebuildPosesCache");
    gPosesCacheStale = false;
    const Grid grid = CurrentGrid();
    const Grid lastGrid = gSampledGrid;
    gSampledGrid = grid;
    gSampledAll = only == nullptr;
    gRequested = only != nullptr ? *only : std::vector<std::string>();
    auto* currentFrame = attributes::Find<double>(SceneImpl::GetDefaultTime(), "CurrentFrame");
    if (currentFrame == nullptr || grid.count <= 0) {
        gPosesCache.clear();
        return;
    }
    const std::vector<SampledJoint> joints = SampledJoints(only);
    int count = grid.count;
    if (only != nullptr) {
        // Trails of joints whose every frame evaluates thousands of nodes (dozens of layers, each driving the
        // chain) would take minutes over the whole range. The frames sampled stay exact. Each frame also reads
        // and converts every joint's transform.
        const std::size_t frameWork = FrameWork(joints, currentFrame) + joints.size();
        const std::size_t affordable = std::max<std::size_t>(SceneImpl::kMaxTrailSamplingWork / frameWork, 1);
        count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(count), affordable));
        if (count < grid.count) {
            gLogger.Report(QStringLiteral("Trails show only the first %1 frames of the playback range").arg(count),
                QStringLiteral("Each frame of the trails' joints evaluates %1 node inputs, outputs and connections: "
                               "shorten the playback range, or remove animation layers that are no longer used, "
                               "to see the trails of the whole range.")
                    .arg(frameWork),
                Logger::Warning);
        }
    }
    if (count == grid.count && grid.cut) {
        // A huge playback range (a typing slip in the end frame) would sample for hours and exhaust memory;
        // the range itself stays as the user set it.
        gLogger.Report(QStringLiteral("Trails show only the first %1 frames of the playback range")
                           .arg(SceneImpl::kMaxPosesCacheFrames),
            QStringLiteral("Shorten the playback range to see the trails of the whole range."), Logger::Warning);
    }
    PosesCache last;
    if (reuse) {
        last = std::move(gPosesCache);
    }
    gPosesCache.Reset(Uuids(joints), static_cast<std::size_t>(count));
    const std::vector<bool> kept = KeepSampled(last, lastGrid, grid, joints, gPosesCache);
    // The sweep moves the time node and puts everything back: the frame, the joints' inputs (a keyed joint
    // may hold an unkeyed edit its curve would overwrite, any joint a solve's pose) with their starts, and the
    // redraw flag. Nothing is recorded, as nothing a document keeps has changed.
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
        // Given back as the joint's own write: written by the sweep, a solve's pose would become the joint's start.
        joint.node->GiveBack(joint.saved);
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
    posescacheworkers::Sample(false, nullptr);
}

const PosesCache& SceneImpl::GetPosesCache()
{
    using namespace posescacheworkers;
    if (gPosesCacheStale || !gSampledAll) {
        Sample(false, nullptr);
    } else if (CurrentGrid() != gSampledGrid) {
        Sample(true, nullptr);
    }
    return gPosesCache;
}

const PosesCache& SceneImpl::GetPosesCache(std::vector<std::string> joints)
{
    using namespace posescacheworkers;
    std::sort(joints.begin(), joints.end());
    joints.erase(std::unique(joints.begin(), joints.end()), joints.end());
    const bool held = gSampledAll || std::includes(gRequested.begin(), gRequested.end(), joints.begin(), joints.end());
    if (!gPosesCacheStale && held && !(CurrentGrid() != gSampledGrid)) {
        return gPosesCache;
    }
    if (gPosesCacheStale || gSampledAll) {
        // A cache of every joint (the curve editor's) would sample them all again over the new range.
        Sample(false, &joints);
    } else {
        // Joints asked for before stay, so that trails asked for one after another do not sample in turn.
        std::vector<std::string> wanted;
        std::set_union(gRequested.begin(), gRequested.end(), joints.begin(), joints.end(), std::back_inserter(wanted));
        Sample(held, &wanted);
    }
    return gPosesCache;
}

} // namespace velk::command
