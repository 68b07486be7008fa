#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands of the ambient and background colours, the effector and flashlight visibilities, the FBX
// export options and the ghosts.
namespace velk::jsonengine::scene {

} // namespace velk::jsonengine::scene
