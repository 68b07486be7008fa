#pragma once

#include <string>
#include <vector>

namespace velk::command {

// Camera workers; the caller holds the scene mutex.
class CameraImpl {
public:
    // The uuids of every camera node, in the scene graph's order.
    static std::vector<std::string> GetAll();
    // Puts the default camera back to its default look-at point, orientation and position.
    static void ResetDefaultCamera();
};

} // namespace velk::command
