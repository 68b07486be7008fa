#pragma once

#include <iosfwd>

namespace velk::maths {

class Real3;

// A 2-vector of doubles (view pixels, texture tiling).
class Vec2 {
public:
    constexpr Vec2()
        : x(0.0)
        , y(0.0)
    {
    }
    constexpr Vec2(double xValue, double yValue)
        : x(xValue)
        , y(yValue)
    {
    }
    explicit Vec2(const Real3& v);

    // Exact comparison.
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    double& operator[](unsigned i) { return i == 0 ? x : y; }
    const double& operator[](unsigned i) const { return i == 0 ? x : y; }

    Vec2 operator*(double s) const { return Vec2(x * s, y * s); }
    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }

    double SquaredLength() const { return x * x + y * y; }
    double Length() const;
    // In place and returned; a zero vector gives NaN components.
    Vec2 Normalize();
    Real3 ToReal3() const;

    double x;
    double y;
};

// "[x, y]"
std::ostream& operator<<(std::ostream& out, const Vec2& v);
// Two whitespace-separated doubles, read in the classic locale.
std::istream& operator>>(std::istream& in, Vec2& v);

} // namespace velk::maths
