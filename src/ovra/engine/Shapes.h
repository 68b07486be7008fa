#pragma once

#include "ovra/engine/Math.h"
#include "ovra/engine/Mesh.h"

#include <vector>

namespace ovra::engine {

// A shape drawn as line segments, rebuilt from its settings by build().
class LineShape : public Mesh {
public:
    LineShape();
    virtual void build() = 0;

protected:
    struct Segment {
        Vec3 a, b;
        Vec4 colorA, colorB;
    };
    // Replaces the vertex data by these segments (two vertices each).
    void set_segments(const std::vector<Segment>& segments);
    // A closed ring of `segments` points around an axis through the origin.
    static void add_ring(std::vector<Segment>& out, float radius, int segments, int axis, float offset, Vec4 color);
};

// Floor grid in the XZ plane, centred on the origin: ordinary lines at every
// subdivision, main lines every tenth line from the centre and on the border
// (option1), and the lines through the origin in the axis colours (option2).
class Grid : public LineShape {
public:
    Grid();
    void build() override;

    void set_lines_color(Vec4 c) { m_Lines = c; }
    void set_main_lines_color(Vec4 c) { m_Main = c; }
    void set_x_axis_color(Vec4 c) { m_XAxis = c; }
    void set_z_axis_color(Vec4 c) { m_ZAxis = c; }
    // Subdivisions below 1 count as 1 and above 10000 as 10000.
    void set_params(float sizeX, float sizeZ, int subdivX, int subdivZ, bool mainLines, bool axes);

private:
    float m_SizeX = 10.0f, m_SizeZ = 10.0f;
    int m_SubdivX = 10, m_SubdivZ = 10;
    bool m_MainLines = true, m_Axes = true;
    Vec4 m_Lines { 0.5f, 0.5f, 0.5f, 1.0f }, m_Main { 0.8f, 0.8f, 0.8f, 1.0f };
    Vec4 m_XAxis { 1.0f, 0.0f, 0.0f, 1.0f }, m_ZAxis { 0.0f, 0.0f, 1.0f, 1.0f };
};

// Bone along +Y from the origin: a ring of `segments` points at a tenth of the
// length, joined to the origin and to the tip.
class Bone : public LineShape {
public:
    Bone(float length, int segments, float radius, Vec4 color);
    void build() override;
    void set_length(float length) { m_Length = length; }
    float length() const { return m_Length; }

private:
    float m_Length;
    int m_Segments;
    float m_Radius;
    Vec4 m_Color;
};

// Circle in the XZ plane around the origin.
class Circle : public LineShape {
public:
    Circle(float radius, int segments, Vec4 color);
    void build() override;

private:
    float m_Radius;
    int m_Segments;
    Vec4 m_Color;
};

// Wire sphere: three great circles, in the shape's colour or, in RGB mode, each
// in the colour of the axis it turns around (X red, Y green, Z blue).
class Sphere : public LineShape {
public:
    Sphere(float radius, int segments, Vec4 color);
    void build() override;
    void set_rgb_mode(bool on) { m_Rgb = on; }
    bool rgb_mode() const { return m_Rgb; }

private:
    float m_Radius;
    int m_Segments;
    Vec4 m_Color;
    bool m_Rgb = false;
};

// Pyramid: a width × depth base in the XZ plane, apex at `length` along +Y.
class Pyramid : public LineShape {
public:
    Pyramid(float width, float depth, float length, Vec4 color);
    void build() override;
    void set_length(float length) { m_Length = length; }
    float length() const { return m_Length; }

private:
    float m_Width, m_Depth, m_Length;
    Vec4 m_Color;
};

} // namespace ovra::engine
