#pragma once

#include <cstdint>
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

    // Whether the motion's skeleton can be built, before anything is: with `createSkeleton` not when the scene
    // already has a character; never when the scene's frame rate is not positive or the motion's root does not
    // hold exactly one joint. Reported when it cannot; changes nothing.
    static bool CanCreateSkeleton(const motionedit::Animation& animation, bool createSkeleton);
    // Refused (reported, nothing made) where CanCreateSkeleton says so. A take that will be built is first checked
    // by WarnWhenUnsaveable. Appends the uuids of the created nodes to `created` and returns them; empty when
    // refused.
    static std::vector<std::string> CreateSkeletonFromAnimation(std::vector<std::string>& created,
        const motionedit::Animation* animation, bool createSkeleton, Keying keying = Keying::Bulk);
    // The length in bytes of the document text of an empty scene once a take of `frames` frames with that many
    // rotation and translation tracks is imported into it: a little more than such a scene writes (the margin is
    // measured by velk_peer_mocap_bench).
    static std::uint64_t EstimatedSceneText(
        std::uint64_t rotationTracks, std::uint64_t translationTracks, std::uint64_t frames);
    // Warns the user (level 2) when the scene the motion would make is too large for any save to write, before
    // anything is built; the import goes on, so what the user chose is not lost. True when it warned.
    static bool WarnWhenUnsaveable(const motionedit::Animation& animation);
    // The scene's frame that the motion's last sample is keyed at.
    static double LastKeyFrame(const motionedit::Animation& animation);

    // The longest document text a save writes, lowered while one lives so that a small take stands for a long one.
    class SaveableTextLimit {
    public:
        explicit SaveableTextLimit(std::uint64_t bytes);
        ~SaveableTextLimit();
        SaveableTextLimit(const SaveableTextLimit&) = delete;
        SaveableTextLimit& operator=(const SaveableTextLimit&) = delete;

        static std::uint64_t Current();

    private:
        std::uint64_t m_Previous;
    };

    // One joint and, below it, its children; without `manager` the joint is the top of a new skeleton with
    // its own IK manager. Returns the joint node's uuid.
    static std::string CreateJointFromAnimation(const motionedit::Animation* animation, const skeleton::Joint* joint,
        std::vector<std::string>& created, const std::string& manager, Keying keying = Keying::Bulk);
};

} // namespace velk::command
