#include "maths/RotationValue.h"

#include "maths/ClassicLocale.h"

#include <cmath>
#include <sstream>

namespace velk::maths {

RotationFault CheckRotationVector(const Real3& vector)
{
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z)) {
        return RotationFault::NotFinite;
    }
    // Compared without squaring, which would overflow for the very values refused here.
    const double largest = std::fmax(std::fabs(vector.x), std::fmax(std::fabs(vector.y), std::fabs(vector.z)));
    if (largest > kLongestRotationVector || vector.Length() > kLongestRotationVector) {
        return RotationFault::TooLong;
    }
    return RotationFault::None;
}

std::string DescribeRotationFault(RotationFault fault)
{
    switch (fault) {
    case RotationFault::None:
        return std::string();
    case RotationFault::NotNumbers:
        return "it is not numbers";
    case RotationFault::NotFinite:
        return "a number in it is not finite";
    case RotationFault::TooLong:
        return "it turns more than 1000000 radians";
    }
    return std::string();
}

RotationText ReadRotationText(const std::string& text)
{
    std::istringstream stream(text);
    const ClassicLocale classic(stream);
    Quaternion q;
    Real3 v;
    std::string rest;
    if (!(stream >> q.x >> q.y >> q.z >> q.w >> v.x >> v.y >> v.z) || (stream >> rest)) {
        return { QuatExpMap(), RotationFault::NotNumbers };
    }
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        return { QuatExpMap(), RotationFault::NotFinite };
    }
    const RotationFault fault = CheckRotationVector(v);
    if (fault != RotationFault::None) {
        return { QuatExpMap(), fault };
    }
    // Read as the stream form reads it, both parts as written.
    QuatExpMap rotation;
    std::istringstream again(text);
    again >> rotation;
    return { rotation, RotationFault::None };
}

} // namespace velk::maths
