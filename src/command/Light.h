#pragma once

#include "scene/Color.h"

#include <string>
#include <vector>

namespace velk::command {

// The public light commands: each locks the scene mutex around its worker of LightImpl.
class Light {
public:
    // Light settings.
    // Each returns the value stored afterwards; a change is one undo step, then the signal and a redraw.
    static bool SetCastLight(const std::string& uuid, bool castLight);
    static bool SetCastShadows(const std::string& uuid, bool castShadows);
    static scene::Color SetColor(const std::string& uuid, const scene::Color& color);
    static unsigned SetType(const std::string& uuid, unsigned type);
    // Every light of the scene.
    static std::vector<std::string> GetAll();
};

} // namespace velk::command
