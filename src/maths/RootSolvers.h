#pragma once

namespace velk::maths {

// Real roots of polynomials given lowest degree first; each returns the number of roots written to `roots`.
// The leading coefficient must not be 0. Values within 1e-9 of 0 count as 0.
int SolveQuadratic(const double coefficients[3], double roots[2]);
int SolveCubic(const double coefficients[4], double roots[3]);
int SolveQuartic(const double coefficients[5], double roots[4]);

} // namespace velk::maths
