#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that decide what the 3D view shows and how large its aids are drawn.
namespace velk::jsonengine::scene {

class WhiteBackground final : public Callback {
public:
    WhiteBackground();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
