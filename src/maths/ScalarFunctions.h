#pragma once

#include <string>

namespace velk::maths {

// acos with the argument clamped to [-1, 1].
double SafeAcos(double x);

// The nearest grid value origin + k * step, rounding half up (k truncated toward zero).
double Snap(double value, double origin, double step);

bool IsNaN(double x);

// x without its fraction as an int; NaN gives 0 and values beyond the int range saturate, so numbers read from
// files or typed by the user never make the conversion undefined.
int TruncateToInt(double x);

// A value in [a, a + (b - a) * 32767 / 32768]; the first call seeds the generator with the time.
double RandomInRange(double a, double b);

// The leading decimal number of the text (blanks skipped, trailing characters ignored), read the same under
// any locale; NaN when there is no number or it is out of range.
double StringToDouble(const std::string& text);

} // namespace velk::maths
