// An HTR file through the grammar and the header checks of the import.

#include "FuzzSupport.h"

#include "motionedit/Animation.h"
#include "motionedit/grammars/MocapParsing.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velk::fuzz::IsolateProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velk::fuzz::WriteInput(data, size, "input.htr");
    // The record on its own first: it must hold no more sections than its header announced.
    if (velk::motionedit::HTRDataPtr record = velk::motionedit::ParseHTRFile(path)) {
        if (record->storedSections > std::max(record->segmentCount, 0)
            || record->storedSections > record->sectionCapacity) {
            std::abort();
        }
    }
    velk::motionedit::Animation animation;
    animation.Load(path);
    return 0;
}
