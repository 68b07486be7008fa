#pragma once

#include "ovra/engine/Math.h"

#include <memory>

namespace ovra::engine {

class Camera;
class GpuProgram;
class Mesh;
class Object;
class Renderer;

// Three axis lines (X red, Y green, Z blue) drawn with a program of its own; the
// renderer's program, camera matrices and viewport are restored afterwards.
class TripodVisualizer {
public:
    TripodVisualizer();
    ~TripodVisualizer();

    // Builds the program and lines; false when the program does not build.
    bool init(Renderer& renderer);
    void set_axis_length(float length) { m_AxisLength = length; }
    float axis_length() const { return m_AxisLength; }

    // At the object's world matrix, with the renderer's camera.
    void render_object(Renderer& renderer, const Object& object);
    // The camera's orientation in a pixel rectangle of the framebuffer.
    void render_camera(Renderer& renderer, const Camera& camera, int x, int y, int width, int height);

private:
    void draw(Renderer& renderer, const Mat4& model, const Mat4& view, const Mat4& projection);

    std::unique_ptr<GpuProgram> m_Program;
    std::unique_ptr<Mesh> m_Lines;
    float m_AxisLength = 1.0f;
};

} // namespace ovra::engine
