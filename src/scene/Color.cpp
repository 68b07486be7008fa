/*
 * Provides component-wise arithmetic, text input and output, and a cyclic palette for RGBA
 * colours. Alpha is treated like the other components, and results may leave [0, 1]: White + White
 * has alpha 2, which IsValid rejects.
 */
#include "scene/Color.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::scene {

// Constant arguments to a constexpr constructor let these be initialised before any dynamic
// initialisation, so static objects in other files can use them at start-up.
const Color Color::Black(0.0, 0.0, 0.0, 1.0);
const Color Color::Red(1.0, 0.0, 0.0, 1.0);
const Color Color::Green(0.0, 1.0, 0.0, 1.0);
const Color Color::Blue(0.0, 0.0, 1.0, 1.0);
const Color Color::Yellow(1.0, 1.0, 0.0, 1.0);
const Color Color::Magenta(1.0, 0.0, 1.0, 1.0);
const Color Color::Cyan(0.0, 1.0, 1.0, 1.0);
const Color Color::White(1.0, 1.0, 1.0, 1.0);
const Color Color::Orange(1.0, 0.5, 0.0, 1.0);

const std::array<Color, 12> Color::Palette = { {
    { 1.0, 0.0, 0.0, 1.0 },
    { 1.0, 0.0, 1.0, 1.0 },
    { 0.0, 0.5, 1.0, 1.0 },
    { 0.0, 1.0, 1.0, 1.0 },
    { 0.0, 1.0, 0.0, 1.0 },
    { 1.0, 1.0, 0.0, 1.0 },
    { 0.5, 0.15, 0.0, 1.0 },
    { 0.5, 0.0, 0.5, 1.0 },
    { 0.15, 0.0, 0.5, 1.0 },
    { 0.0, 0.5, 0.5, 1.0 },
    { 0.0, 0.5, 0.0, 1.0 },
    { 0.5, 0.5, 0.0, 1.0 },
} };

bool Color::operator==(const Color& other) const
{
    // Closeness does not carry over: 0 equals 0.000008 and that equals 0.000016, yet 0 and
    // 0.000016 differ. A NaN component makes a colour unequal even to itself.
    constexpr double kTolerance = 1e-5;
    return std::fabs(r - other.r) < kTolerance && std::fabs(g - other.g) < kTolerance
        && std::fabs(b - other.b) < kTolerance && std::fabs(a - other.a) < kTolerance;
}

Color Color::operator+(const Color& other) const
{
    return Color(r + other.r, g + other.g, b + other.b, a + other.a);
}

Color Color::operator-(const Color& other) const
{
    return Color(r - other.r, g - other.g, b - other.b, a - other.a);
}

Color Color::operator*(double factor) const
{
    return Color(r * factor, g * factor, b * factor, a * factor);
}

Color& Color::operator*=(const Color& other)
{
    r *= other.r;
    g *= other.g;
    b *= other.b;
    a *= other.a;
    return *this;
}

Color& Color::operator*=(double factor)
{
    r *= factor;
    g *= factor;
    b *= factor;
    a *= factor;
    return *this;
}

bool Color::IsValid() const
{
    // NaN fails both comparisons and so counts as out of range.
    auto inRange = [](double value) { return value >= 0.0 && value <= 1.0; };
    return inRange(r) && inRange(g) && inRange(b) && inRange(a);
}

void Color::ToFloatArray(float out[4]) const
{
    out[0] = static_cast<float>(r);
    out[1] = static_cast<float>(g);
    out[2] = static_cast<float>(b);
    out[3] = static_cast<float>(a);
}

Color Color::FromPalette(int index)
{
    const int count = static_cast<int>(Palette.size());
    // The remainder takes the sign of the index, hence the correction: 25 gives slot 1, while -1
    // and -13 both give -1 and end at slot 11.
    int slot = index % count;
    if (slot < 0)
        slot += count;
    return Palette[static_cast<std::size_t>(slot)];
}

std::ostream& operator<<(std::ostream& stream, const Color& color)
{
    return stream << color.r << ' ' << color.g << ' ' << color.b << ' ' << color.a;
}

std::istream& operator>>(std::istream& stream, Color& color)
{
    // When a later component fails to parse, the earlier ones have already been overwritten.
    return stream >> color.r >> color.g >> color.b >> color.a;
}

} // namespace velk::scene
