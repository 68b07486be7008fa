/*
 * Holds the parts of a 2-vector that need the maths library, Real3 or streams; both stream
 * operators keep a ClassicLocale on the stream while they work.
 */
#include "maths/Vec2.h"

#include "maths/ClassicLocale.h"
#include "maths/Real3.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths {

// Drops z, so a round trip through ToReal3 gives z = 0.
Vec2::Vec2(const Real3& v)
    : x(v.x)
    , y(v.y)
{
}

double Vec2::Length() const
{
    return std::sqrt(x * x + y * y);
}

Vec2 Vec2::Normalize()
{
    const double length = Length();
    x /= length;
    y /= length;
    return *this;
}

Real3 Vec2::ToReal3() const
{
    return Real3(x, y, 0.0);
}

std::ostream& operator<<(std::ostream& out, const Vec2& v)
{
    ClassicLocale classic(out);
    return out << "[" << v.x << ", " << v.y << "]";
}

std::istream& operator>>(std::istream& in, Vec2& v)
{
    ClassicLocale classic(in);
    return in >> v.x >> v.y;
}

} // namespace velk::maths
