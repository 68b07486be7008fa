#include "renderer/OVRARenderer.h"

namespace velk::renderer {

// Passes of the frame that belong to the skeleton, gizmo, foot-control, curve-view and capture code. The frame
// calls each of them once at its place; each body moves to its own code when that code lands.

} // namespace velk::renderer
