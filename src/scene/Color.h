#pragma once

#include <array>
#include <iosfwd>

namespace velk::scene {

// An RGBA colour in doubles. Nothing clamps the components; IsValid tells whether they lie in [0, 1].
class Color {
public:
    constexpr Color()
        : r(1.0)
        , g(1.0)
        , b(1.0)
        , a(1.0)
    {
    }
    constexpr Color(double red, double green, double blue, double alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }

    double GetR() const { return r; }
    double GetG() const { return g; }
    double GetB() const { return b; }
    double GetA() const { return a; }
    void SetR(double value) { r = value; }
    void SetG(double value) { g = value; }
    void SetB(double value) { b = value; }
    void SetA(double value) { a = value; }

    // Equal when every component differs by strictly less than 1e-5.
    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }

    Color operator+(const Color& other) const;
    Color operator-(const Color& other) const;
    Color operator*(double factor) const;
    Color& operator*=(const Color& other);
    Color& operator*=(double factor);

    bool IsValid() const;
    void ToFloatArray(float out[4]) const;

    // Entry index modulo 12 of Palette; a negative index counts back from the end.
    static Color FromPalette(int index);

    static const Color Black;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Cyan;
    static const Color White;
    static const Color Orange;

    // Annotations cycle through these twelve colours in order.
    static const std::array<Color, 12> Palette;

    double r;
    double g;
    double b;
    double a;
};

// "r g b a" in the stream's default number format.
std::ostream& operator<<(std::ostream& stream, const Color& color);
std::istream& operator>>(std::istream& stream, Color& color);

} // namespace velk::scene
