#pragma once

#include <string>
#include <vector>

namespace velk::motionedit {
class Animation;
} // namespace velk::motionedit

namespace velk::skeleton {
class Joint;
} // namespace velk::skeleton

namespace velk::command {

// The skeleton of a motion-capture file built as joint nodes keyed in a new "Imported Animation" layer, for
// the motion import worker; the caller holds the scene mutex. The joint nodes are built over new joints that
// copy the motion's, so the motion keeps its skeleton and is deleted whole.
class MotionImport {
public:
    // How the samples become keys: in bulk (the curve sorted and its tangents computed once), or one key at a
    // time through the general keying. Both make the same keys.
    enum class Keying { Bulk, OneByOne };

    // With `createSkeleton`, refused (reported) when the scene already has a character, when the scene's
    // frame rate is not positive, or when the motion's root does not hold exactly one joint. Appends the
    // uuids of the created nodes to `created` and returns them; empty when refused.
    static std::vector<std::string> CreateSkeletonFromAnimation(std::vector<std::string>& created,
        const motionedit::Animation* animation, bool createSkeleton, Keying keying = Keying::Bulk);
    // One joint and, below it, its children; without `manager` the joint is the top of a new skeleton with
    // its own IK manager. Returns the joint node's uuid.
    static std::string CreateJointFromAnimation(const motionedit::Animation* animation, const skeleton::Joint* joint,
        std::vector<std::string>& created, const std::string& manager, Keying keying = Keying::Bulk);
};

} // namespace velk::command
