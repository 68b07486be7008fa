#pragma once

// Screen text through the text plug-in ("FreeTypeGL", see load_plugin). (x, y)
// is the pen position on the baseline, in pixels from the top-left corner of the
// viewport of the camera the batch is drawn with (a pixel-sized orthographic
// camera centred on its viewport, as the renderer's overlay cameras are).

#include "ovra/ovra_export.h"

namespace ovra {

// Loads a font file at a pixel size with a 1024 × 1024 glyph atlas; 0 without
// the text plug-in or when the file is missing, unreadable or not a font.
OVRA_API int ftgl_load_font(const char* path, int size);
OVRA_API bool ftgl_kill_all();
OVRA_API bool ftgl_begin(int font);
// Queues UTF-8 text; "\n" starts a new line under the first.
OVRA_API bool ftgl_print(int font, int x, int y, float r, float g, float b, float a, const char* text);
// Draws the batch with the camera (when it is one of the camera table) and
// empties it: premultiplied blending, no depth test; depth test on afterwards.
OVRA_API bool ftgl_end(int font, int camera);

// A self-contained demo on the library's render window (none on this platform:
// frames draw into the current framebuffer).
OVRA_API bool demo_init();
// dt 0: the time since the timer's last count.
OVRA_API void demo_render_frame(float dt);
OVRA_API bool demo_cleanup();

} // namespace ovra
