// A BVH file through the whole import: the grammar, the consistency checks and the skeleton and tracks built
// from it.

#include "FuzzSupport.h"

#include "motionedit/Animation.h"
#include "skeleton/Skeleton.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velk::fuzz::IsolateProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velk::fuzz::WriteInput(data, size, "input.bvh");
    velk::motionedit::Animation animation;
    if (animation.Load(path)) {
        // What the import command reads next: an accepted file has a usable rate and frame time.
        if (animation.GetFPS() < 0 || !std::isfinite(animation.GetFrameTime())) {
            std::abort();
        }
        animation.TakeSkeleton();
    }
    return 0;
}
