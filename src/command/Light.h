#pragma once

namespace velk::command {

// The public light commands: each locks the scene mutex around its worker of LightImpl.
class Light {
public:
    // Light settings.
};

} // namespace velk::command
