#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands of the live pose streaming and of the FBX import options.
namespace velk::jsonengine::scene {

// Keeps the lower-case initial of its command name, as the three FBX import option classes do.
class getDefaultFbxOptionsSettings final : public Callback {
public:
    getDefaultFbxOptionsSettings();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
