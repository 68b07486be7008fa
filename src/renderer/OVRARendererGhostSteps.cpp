#include "renderer/OVRARenderer.h"

// The ghosts' step of the update: sampling the meshes at other frames. Until it lands no ghost is sampled.

namespace velk::renderer {

void OVRARenderer::UpdateGhosts() { }

} // namespace velk::renderer
