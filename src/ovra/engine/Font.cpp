/*
 * Holds a font's coverage atlas as a GL texture and draws text triangles from it through one
 * dynamic mesh reused between draws. Both the atlas upload and its deletion in the destructor make
 * GL calls, so they need the context current.
 */
#include "ovra/engine/Font.h"

#include "ovra/engine/Mesh.h"
#include "ovra/engine/Renderer.h"
#include "ovra/pluginapi/TextPluginApi.h"

#include <algorithm>

namespace ovra::engine {

Font::Font(int pluginIndex)
    : m_PluginIndex(pluginIndex)
    , m_Batch(std::make_unique<Mesh>())
{
    m_Batch->set_dynamic(true);
}

Font::~Font()
{
    if (m_Atlas)
        glDeleteTextures(1, &m_Atlas);
}

void Font::update_atlas(Renderer& renderer, const unsigned char* coverage, int width, int height)
{
    if (!coverage || width <= 0 || height <= 0)
        return;
    const GLuint previous = renderer.bound_texture_2d(0);
    if (!m_Atlas)
        glGenTextures(1, &m_Atlas);
    renderer.bind_texture_2d(m_Atlas, 0);
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // Coverage rows are tightly packed; with alignment 4, a width of 5 would be read as 8 bytes
    // per row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Before GL 3 single-channel textures are luminance, which samples into red too.
    const bool red = renderer.gl_major() >= 3;
    glTexImage2D(GL_TEXTURE_2D, 0, red ? GL_R8 : GL_LUMINANCE, width, height, 0, red ? GL_RED : GL_LUMINANCE,
        GL_UNSIGNED_BYTE, coverage);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps, without which the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    renderer.bind_texture_2d(previous, 0);
}

void Font::draw_triangles(Renderer& renderer, const float* vertices, int count)
{
    if (!vertices || count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);
    // At least doubling keeps slowly growing texts from reallocating each time: 1001 vertices
    // after 1000 allocate 2000.
    if (m_Batch->num_vertices() < n)
        m_Batch->allocate(std::max(n, m_Batch->num_vertices() * 2), 0);
    float* positions = m_Batch->positions();
    float* uvs = m_Batch->uvs();
    float* colors = m_Batch->colors();
    for (std::size_t i = 0; i < n; ++i) {
        // Floats 0 to 2 are the position, 3 and 4 the texture coordinates, 5 to 8 the colour.
        const float* v = vertices + i * OVRA_TEXT_VERTEX_FLOATS;
        float* p = positions + i * 4;
        float* t = uvs + i * 4;
        p[0] = v[0], p[1] = v[1], p[2] = v[2], p[3] = 1.0f;
        t[0] = v[3], t[1] = v[4], t[2] = 0.0f, t[3] = 0.0f;
        std::copy(v + 5, v + 9, colors + i * 4);
    }
    m_Batch->mark_vertices_changed(true);
    // The batch may be larger than this text, so only the n vertices just written are drawn.
    m_Batch->set_draw_range(0, n);
    renderer.bind_texture_2d(m_Atlas, 0);
    m_Batch->render_with(renderer, Mat4 {});
}

} // namespace ovra::engine
