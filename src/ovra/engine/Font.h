#pragma once

#include "ovra/engine/Node.h"

#include <epoxy/gl.h>

#include <memory>

namespace ovra::engine {

class Mesh;
class Renderer;

// A font of the text plug-in, named by the plug-in's index: the engine keeps its
// glyph atlas texture and the mesh its text batches are drawn with.
class Font : public Node {
public:
    explicit Font(int pluginIndex);
    ~Font() override;

    int plugin_index() const { return m_PluginIndex; }
    GLuint atlas() const { return m_Atlas; }

    // Replaces the atlas texture by width × height coverage bytes (red channel).
    void update_atlas(Renderer& renderer, const unsigned char* coverage, int width, int height);
    // Draws triangles of position (3), texture coordinate (2) and colour (4)
    // floats with the atlas on unit 0 and the renderer's current program.
    void draw_triangles(Renderer& renderer, const float* vertices, int count);

private:
    int m_PluginIndex;
    GLuint m_Atlas = 0;
    std::unique_ptr<Mesh> m_Batch;
};

} // namespace ovra::engine
