#pragma once

// Function table of a text plug-in (plug-in name "FreeTypeGL"), handed out as
// OvraPluginInfo::api. Plain C: the plug-in rasterises glyphs into a coverage
// atlas per font and lays out text batches; the engine owns every GL object and
// draws what the plug-in hands to its OvraTextRenderer.
//
// Pixel convention of a batch: (x, y) is the pen position on the baseline, in
// pixels from the top-left corner of the viewport, y growing downwards. Vertex
// positions come out with y negated (y up), so that shifting them by
// (-width / 2, +height / 2) of the viewport puts them under a pixel-sized
// orthographic camera centred on the viewport.

#ifdef __cplusplus
extern "C" {
#endif

#define OVRA_TEXT_API_VERSION 1
// Floats per vertex: position x, y, z; texture coordinate u, v; colour r, g, b, a.
#define OVRA_TEXT_VERTEX_FLOATS 9

typedef struct OvraTextRenderer {
    void* user;
    // The font's atlas changed: width × height coverage bytes, row 0 at texture
    // coordinate v = 0.
    void (*update_atlas)(void* user, int font, const unsigned char* coverage, int width, int height);
    // Draws count vertices (count / 3 triangles) of OVRA_TEXT_VERTEX_FLOATS floats.
    void (*draw_triangles)(void* user, int font, const float* vertices, int count);
} OvraTextRenderer;

typedef struct OvraTextApi {
    unsigned version; // OVRA_TEXT_API_VERSION
    // Loads a font file at a pixel size with an atlas of that many texels; the
    // font's index (> 0), or 0 for a missing or unreadable file or a bad size.
    int (*load_font)(const char* path, float size, int atlas_width, int atlas_height);
    void (*release_font)(int font);
    // Releases every font and what the plug-in keeps for them.
    void (*cleanup)(void);
    // Starts an empty batch; nonzero on success, 0 for an unknown font.
    int (*begin)(int font);
    // Queues UTF-8 text at pen position (x, y) in the colour; 0 for an unknown
    // font or null text. Glyphs the atlas cannot hold are skipped.
    int (*print)(int font, float x, float y, float r, float g, float b, float a, const char* text);
    // Hands the atlas (when changed) and the batch to the renderer and empties
    // the batch; 0 for an unknown font.
    int (*draw)(int font, const OvraTextRenderer* renderer);
} OvraTextApi;

#ifdef __cplusplus
}
#endif
