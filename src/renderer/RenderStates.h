#pragma once

namespace velk::renderer {

// Cached render-state switches: each calls ovra only when the state changes, since every such call makes the
// engine apply all its render states again.
void SetAdditiveBlending(bool on);
// Culling on or off with the renderer's culled face (1029, back) and the front-face winding (2305 counter-clockwise).
void SetCullAndWinding(bool on, int frontFaceCode, int cullFaceCode);
// Back to the start of a renderer: blending off, culling off, back faces culled, counter-clockwise front faces.
void ResetRenderStateCache();

} // namespace velk::renderer
