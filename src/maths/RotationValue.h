#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <string>

namespace velk::maths {

// Why a value given for a rotation is none the program keeps. A rotation vector is the axis times the angle in
// radians; past a million radians rounding leaves nothing of the angle (1e300 names no rotation at all), and no pose
// or curve turns that far.
enum class RotationFault {
    None,
    NotNumbers,
    NotFinite,
    TooLong,
};

constexpr double kLongestRotationVector = 1e6;

RotationFault CheckRotationVector(const Real3& vector);

// What the user reads after "is no finite rotation": "it is not numbers", "a number in it is not finite", "it turns
// more than 1000000 radians". Empty for None.
std::string DescribeRotationFault(RotationFault fault);

// A rotation from its text form, the seven numbers QuatExpMap writes (the quaternion's x, y, z and w, then the
// rotation vector), with nothing after them, read whatever the process's locale; the fault when the text is none.
struct RotationText {
    QuatExpMap rotation;
    RotationFault fault = RotationFault::None;
};
RotationText ReadRotationText(const std::string& text);

} // namespace velk::maths
