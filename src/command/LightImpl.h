#pragma once

#include "command/CommandStatus.h"
#include "scene/Color.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the light commands; the caller holds the scene mutex.
class LightImpl {
public:
    // The attributes of a light that animation curves can drive, in the order the curve lookups walk them.
    static const std::vector<std::string>& GetAnimatableAttributes();

    // Light settings.
    // A uuid that names no light writes nothing and leaves the status at NothingDone.
    static bool SetCastLight(const std::string& uuid, bool castLight, CommandStatus& status);
    static bool SetCastShadows(const std::string& uuid, bool castShadows, CommandStatus& status);
    static scene::Color SetColor(const std::string& uuid, const scene::Color& color, CommandStatus& status);
    static unsigned SetType(const std::string& uuid, unsigned type, CommandStatus& status);
    static std::vector<std::string> GetAll();
    // The key nodes of the curves on the light's transform, translation keys first; the caller holds the mutex.
    static std::vector<std::string> GetKeys(const std::string& uuid);
};

} // namespace velk::command
