// A BVH file through the whole import: the grammar, the consistency checks and the skeleton and tracks built
// from it.

#include "FuzzSupport.h"

#include "motionedit/Animation.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velk::fuzz::IsolateProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velk::fuzz::WriteInput(data, size, "input.bvh");
    velk::motionedit::Animation animation;
    if (!animation.Load(path)) {
        return 0;
    }
    // What the import command reads next: an accepted file has a usable rate and finite samples.
    if (animation.GetFPS() < 0 || !std::isfinite(animation.GetFrameTime())) {
        std::abort();
    }
    for (velk::skeleton::Joint* joint : animation.GetSkeleton()->GetJoints()) {
        std::vector<velk::maths::Quaternion> rotations;
        std::vector<velk::maths::Real3> positions;
        animation.GetRotations(joint, rotations);
        animation.GetPositions(joint, positions);
        for (const velk::maths::Quaternion& q : rotations) {
            if (!std::isfinite(q.x + q.y + q.z + q.w)) {
                std::abort();
            }
        }
        for (const velk::maths::Real3& p : positions) {
            if (!std::isfinite(p.x + p.y + p.z)) {
                std::abort();
            }
        }
    }
    return 0;
}
