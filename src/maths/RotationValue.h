#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <string>

namespace velk::maths {

// Why a value given for a rotation is none the program keeps. A rotation vector is the axis times the angle in
// radians; past a million radians rounding leaves nothing of the angle (1e300 names no rotation at all), and no pose
// or curve turns that far. A quaternion is a rotation only at length 1: another length scales what it turns, which
// every reader of its matrix (the pose, a limb's side) would take for a rotation. A value that gives both a
// quaternion and a rotation vector must give the same rotation twice, or it names none.
enum class RotationFault {
    None,
    NotNumbers,
    NotFinite,
    TooLong,
    NotUnit,
    HalvesDisagree,
};

constexpr double kLongestRotationVector = 1e6;
// How far from 1 a quaternion's length, and how far apart (radians) the two halves of a rotation, may be as typed or
// printed with a few digits.
constexpr double kUnitTolerance = 1e-3;
constexpr double kHalvesTolerance = 1e-3;

RotationFault CheckRotationVector(const Real3& vector);
// NotFinite or NotUnit, or None.
RotationFault CheckQuaternion(const Quaternion& quaternion);

// What the user reads after "is no finite rotation" or "is no rotation" (RotationFaultNoun): "it is not numbers", "a
// number in it is not finite", "it turns more than 1000000 radians", "its quaternion is not of length 1", "its
// quaternion and its rotation vector are not the same rotation". Empty for None.
std::string DescribeRotationFault(RotationFault fault);
// "no finite rotation" for a value that is no numbers or too large ones, "no rotation" for numbers that name none.
std::string RotationFaultNoun(RotationFault fault);

// A rotation from its text form, the seven numbers QuatExpMap writes (the quaternion's x, y, z and w, then the
// rotation vector), with nothing after them, read whatever the process's locale; the fault when the text is none: not
// seven numbers, not finite, too long, a quaternion not of length 1 or halves that disagree.
struct RotationText {
    QuatExpMap rotation;
    RotationFault fault = RotationFault::None;
};
RotationText ReadRotationText(const std::string& text);

// A quaternion from its text form, its four numbers x, y, z and w, read the same way.
struct QuaternionText {
    Quaternion quaternion;
    RotationFault fault = RotationFault::None;
};
QuaternionText ReadQuaternionText(const std::string& text);

} // namespace velk::maths
