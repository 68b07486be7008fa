#pragma once

#include <epoxy/gl.h>

namespace ovra::engine {

// An off-screen framebuffer held by the renderer. The render-target family derives
// its concrete targets from this; the renderer owns them, gives each its own id
// (a positive int, counted apart from node ids) and deletes them on kill.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    int id() const { return m_Id; }
    virtual GLuint framebuffer() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;

private:
    friend class Renderer;
    int m_Id = 0;
};

} // namespace ovra::engine
