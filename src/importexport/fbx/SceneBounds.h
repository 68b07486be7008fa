#pragma once

#include "platform/fbx/SceneBounds.h"

namespace velk::importexport {

// The bounds are named where the model reader can apply them too, before it sends a scene.
using SceneBounds = platform::fbx::SceneBounds;

} // namespace velk::importexport
