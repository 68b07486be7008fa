#pragma once

#include "renderer/OVRARenderer.h"

namespace velk::test {

// Runs the window's update step (`update`, which takes the locks it needs) until no mesh waits for a texture: the
// decoder is waited for before each, so that every texture the meshes name is then drawn, or was refused and told.
template <typename Update> void UpdateUntilTexturesSettled(renderer::OVRARenderer& renderer, Update update)
{
    update();
    while (renderer.GetSceneTextures().IsWaiting()) {
        renderer.GetSceneTextures().Decoder().WaitUntilDecoded();
        update();
    }
}

} // namespace velk::test
