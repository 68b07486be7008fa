/*
 * Checks rotations given as numbers or as text and reports the first fault found. The text readers
 * parse, then run the same checks that callers can use directly, and return a value together with
 * a fault. On a fault the value is a default one, so the fault must be looked at before the value
 * is used.
 */
#include "maths/RotationValue.h"

#include "maths/ClassicLocale.h"

#include <cmath>
#include <sstream>

namespace velk::maths {

RotationFault CheckRotationVector(const Real3& vector)
{
    // Must come first: fmax ignores a NaN operand, so the size test could miss one.
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y) || !std::isfinite(vector.z)) {
        return RotationFault::NotFinite;
    }
    // Compared without squaring, which would overflow for the very values refused here.
    const double largest = std::fmax(std::fabs(vector.x), std::fmax(std::fabs(vector.y), std::fabs(vector.z)));
    // Both tests are needed, as the length can reach sqrt(3) times the largest component.
    if (largest > kLongestRotationVector || vector.Length() > kLongestRotationVector) {
        return RotationFault::TooLong;
    }
    return RotationFault::None;
}

RotationFault CheckQuaternion(const Quaternion& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        return RotationFault::NotFinite;
    }
    // Compared without squaring, which would overflow for a component of 1e300.
    const double largest
        = std::fmax(std::fmax(std::fabs(q.x), std::fabs(q.y)), std::fmax(std::fabs(q.z), std::fabs(q.w)));
    // A component above 2 already makes the length more than 2.
    if (largest > 2.0 || std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0) > kUnitTolerance) {
        return RotationFault::NotUnit;
    }
    return RotationFault::None;
}

namespace {

// The angle (radians) between the rotations of two quaternions, of either sign.
double AngleBetween(const Quaternion& a, const Quaternion& b)
{
    // The rotation taking one to the other, conj(a) b: its vector part's length and its scalar part give the angle.
    const double w = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    const double x = a.w * b.x - a.x * b.w - a.y * b.z + a.z * b.y;
    const double y = a.w * b.y + a.x * b.z - a.y * b.w - a.z * b.x;
    const double z = a.w * b.z - a.x * b.y + a.y * b.x - a.z * b.w;
    // The absolute value makes q and -q equal: for b = -a, w is -1 and the angle 0 instead of 2
    // pi. atan2 stays accurate for small angles, where acos would not, and a common scale cancels
    // out.
    return 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w));
}

} // namespace

std::string DescribeRotationFault(RotationFault fault)
{
    // Without a default case, compilers that check enum switches can report a new fault that has
    // no text.
    switch (fault) {
    case RotationFault::None:
        return std::string();
    case RotationFault::NotNumbers:
        return "it is not numbers";
    case RotationFault::NotFinite:
        return "a number in it is not finite";
    case RotationFault::TooLong:
        // The limit is spelled out, so changing kLongestRotationVector means changing this text.
        return "it turns more than 1000000 radians";
    case RotationFault::NotUnit:
        return "its quaternion is not of length 1";
    case RotationFault::HalvesDisagree:
        return "its quaternion and its rotation vector are not the same rotation";
    }
    return std::string();
}

std::string RotationFaultNoun(RotationFault fault)
{
    // These two faults concern finite numbers, so the noun does not blame finiteness.
    return fault == RotationFault::NotUnit || fault == RotationFault::HalvesDisagree ? "no rotation"
                                                                                     : "no finite rotation";
}

RotationText ReadRotationText(const std::string& text)
{
    std::istringstream stream(text);
    const ClassicLocale classic(stream);
    Quaternion q;
    Real3 v;
    std::string rest;
    // Quaternion first, then rotation vector. Reading one more word must fail, which refuses
    // trailing text but allows trailing blanks.
    if (!(stream >> q.x >> q.y >> q.z >> q.w >> v.x >> v.y >> v.z) || (stream >> rest)) {
        return { QuatExpMap(), RotationFault::NotNumbers };
    }
    // If both halves are bad, the vector's fault is reported. They are compared only once each has
    // passed, so the angle is computed from finite, bounded numbers.
    RotationFault fault = CheckRotationVector(v);
    if (fault == RotationFault::None) {
        fault = CheckQuaternion(q);
    }
    if (fault == RotationFault::None && AngleBetween(q, v.ToQuaternion()) > kHalvesTolerance) {
        fault = RotationFault::HalvesDisagree;
    }
    if (fault != RotationFault::None) {
        return { QuatExpMap(), fault };
    }
    // Read as the stream form reads it, both parts as written.
    QuatExpMap rotation;
    std::istringstream again(text);
    again >> rotation;
    return { rotation, RotationFault::None };
}

QuaternionText ReadQuaternionText(const std::string& text)
{
    std::istringstream stream(text);
    const ClassicLocale classic(stream);
    Quaternion q;
    std::string rest;
    // Exactly four numbers: the seven-number form is refused as NotNumbers.
    if (!(stream >> q.x >> q.y >> q.z >> q.w) || (stream >> rest)) {
        return { Quaternion(), RotationFault::NotNumbers };
    }
    const RotationFault fault = CheckQuaternion(q);
    // An accepted quaternion is returned as read, not renormalised, so its length may be off by up
    // to kUnitTolerance.
    return { fault == RotationFault::None ? q : Quaternion(), fault };
}

} // namespace velk::maths
