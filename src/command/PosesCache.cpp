/*
 * Finds joints by binary search, copies frames out of the one block of transforms into maps for
 * the solver, and sizes that block. With 3 joints, joint 1 of frame 2 is element 2 * 3 + 1 = 7.
 */
#include "command/PosesCache.h"

#include <algorithm>
#include <utility>

namespace velk::command {

std::size_t PosesCache::JointIndex(const std::string& uuid) const
{
    const auto found = std::lower_bound(m_Joints.begin(), m_Joints.end(), uuid);
    return found != m_Joints.end() && *found == uuid ? static_cast<std::size_t>(found - m_Joints.begin()) : kNoJoint;
}

PoseFrame PosesCache::operator[](std::size_t frame) const
{
    PoseFrame pose;
    for (std::size_t j = 0; j < m_Joints.size(); ++j) {
        // The joints are sorted, so each belongs at the end of the map and the hint saves the
        // search.
        pose.emplace_hint(pose.end(), m_Joints[j], Local(frame, j));
    }
    return pose;
}

std::vector<PoseFrame> PosesCache::Frames(std::size_t first, std::size_t last) const
{
    std::vector<PoseFrame> frames;
    // Keeps the unsigned difference from wrapping when the range is empty or reversed.
    frames.reserve(last > first ? last - first : 0);
    for (std::size_t i = first; i < last; ++i) {
        frames.push_back((*this)[i]);
    }
    return frames;
}

void PosesCache::Reset(std::vector<std::string> joints, std::size_t frames)
{
    m_Joints = std::move(joints);
    m_Frames = frames;
    m_Locals.resize(m_Joints.size() * frames);
}

void PosesCache::clear()
{
    m_Joints.clear();
    m_Locals.clear();
    m_Frames = 0;
}

} // namespace velk::command
