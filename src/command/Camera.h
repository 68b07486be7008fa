#pragma once

#include "maths/Quaternion.h"

#include <string>
#include <vector>

namespace velk::command {

// Camera commands that lock the scene mutex. A refused value is reported as a Warning; the setter still emits
// its signal, so the interface shows the stored value again.
class Camera {
public:
    // Puts the default camera back to its default view under the scene mutex, then requests a redraw.
    static void ResetDefaultCamera();

    static std::vector<std::string> GetAll();
    // The camera's orientation; the identity, with a Warning, for a uuid that names no camera.
    static maths::Quaternion GetOrientation(const std::string& uuid);

    // Each returns its argument. FoV is in degrees, in (0, 180); the depths and the width must be positive.
    static double SetFoV(const std::string& uuid, double fov);
    static double SetZNear(const std::string& uuid, double zNear);
    static double SetZFar(const std::string& uuid, double zFar);
    static double SetOrthoWidth(const std::string& uuid, double width);
    // 0 orthographic, 1 perspective.
    static int SetProjection(const std::string& uuid, int projection);
    // Moves the camera without turning it: the look-at point keeps its offset.
    static void SetPosition(const std::string& uuid, double x, double y, double z);
    static void SetLookAt(const std::string& uuid, double x, double y, double z);
    // Turns the camera about its position; the look-at point turns with it.
    static void SetOrientation(const std::string& uuid, const maths::Quaternion& orientation);
};

} // namespace velk::command
