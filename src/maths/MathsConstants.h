/*
 * Defines pi and the factors between degrees and radians.
 */
#pragma once

namespace velk::maths {

inline constexpr double Pi = 3.14159265358979323846;
// Multiply degrees by this: 90 gives about 1.5708.
inline constexpr double DegToRad = Pi / 180.0;
inline constexpr double RadToDeg = 180.0 / Pi;

} // namespace velk::maths
