#pragma once

#include "command/PoseTypes.h"
#include "maths/Matrix4x4.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velk::command {

// The poses cache's frames: the sampled joints once, in uuid order, and each frame's local transforms in that
// order, all frames in one block. A frame of per-joint map entries made two allocations per joint and frame,
// which on a long-used heap cost far more than evaluating the animation.
class PosesCache {
public:
    static constexpr std::size_t kNoJoint = static_cast<std::size_t>(-1);

    std::size_t size() const { return m_Frames; }
    bool empty() const { return m_Frames == 0; }
    const std::vector<std::string>& Joints() const { return m_Joints; }
    // The place of a joint in Joints(), or kNoJoint.
    std::size_t JointIndex(const std::string& uuid) const;

    const maths::Matrix4x4& Local(std::size_t frame, std::size_t joint) const
    {
        return m_Locals[frame * m_Joints.size() + joint];
    }
    maths::Matrix4x4& Local(std::size_t frame, std::size_t joint) { return m_Locals[frame * m_Joints.size() + joint]; }

    // One frame in the shape the solver takes, joint uuid to local transform.
    PoseFrame operator[](std::size_t frame) const;
    PoseFrame front() const { return (*this)[0]; }
    PoseFrame back() const { return (*this)[m_Frames - 1]; }
    // Frames [first, last) in the solver's shape.
    std::vector<PoseFrame> Frames(std::size_t first, std::size_t last) const;

    // `frames` frames of the joints (sorted uuids), their transforms the identity; the block is kept when its
    // size stays.
    void Reset(std::vector<std::string> joints, std::size_t frames);
    void clear();

private:
    std::vector<std::string> m_Joints;
    std::vector<maths::Matrix4x4> m_Locals;
    std::size_t m_Frames = 0;
};

} // namespace velk::command
