#pragma once

#include "command/CommandStatus.h"
#include "maths/Quaternion.h"

#include <string>
#include <vector>

namespace velk::command {

// Camera workers; the caller holds the scene mutex.
class CameraImpl {
public:
    // The uuids of every camera node, in the scene graph's order.
    static std::vector<std::string> GetAll();
    static bool IsCamera(const std::string& uuid);
    // The identity for a uuid that names no camera.
    static maths::Quaternion GetOrientation(const std::string& uuid);
    // Puts the default camera back to its default look-at point, orientation and position.
    static void ResetDefaultCamera();

    // The value in force afterwards: the argument when written, otherwise the stored value. A uuid that names
    // no camera leaves the status Unchanged.
    static double SetFoV(const std::string& uuid, double fov, CommandStatus& status);
    static double SetZNear(const std::string& uuid, double zNear, CommandStatus& status);
    static double SetZFar(const std::string& uuid, double zFar, CommandStatus& status);
    static double SetOrthoWidth(const std::string& uuid, double width, CommandStatus& status);
    static int SetProjection(const std::string& uuid, int projection, CommandStatus& status);
    // A uuid that names no camera leaves the status NothingDone.
    static void SetPosition(const std::string& uuid, double x, double y, double z, CommandStatus& status);
    static void SetLookAt(const std::string& uuid, double x, double y, double z, CommandStatus& status);
    static void SetOrientation(const std::string& uuid, const maths::Quaternion& orientation, CommandStatus& status);
};

} // namespace velk::command
