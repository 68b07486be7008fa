#pragma once

#include <string>
#include <vector>

namespace velk::command {

// The workers of the light commands; the caller holds the scene mutex.
class LightImpl {
public:
    // The attributes of a light that animation curves can drive, in the order the curve lookups walk them.
    static const std::vector<std::string>& GetAnimatableAttributes();

    // Light settings.
};

} // namespace velk::command
