#pragma once

#include <string>
#include <vector>

namespace velk::command {

// Camera commands that lock the scene mutex.
class Camera {
public:
    // Puts the default camera back to its default view under the scene mutex, then requests a redraw.
    static void ResetDefaultCamera();
};

} // namespace velk::command
