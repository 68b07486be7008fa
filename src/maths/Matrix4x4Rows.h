#pragma once

#include <iosfwd>

namespace velk::maths {

// The rules that the affine and the general 4x4 matrix share, on their sixteen row-major doubles.
namespace rows4x4 {

// Every element within 1e-4 of the other's.
bool NearlyEqual(const double (&a)[4][4], const double (&b)[4][4]);
// The full product a b; `product` is neither operand.
void Multiply(const double (&a)[4][4], const double (&b)[4][4], double (&product)[4][4]);
// Row by row, each element followed by a space and each row by a line break, in the classic locale.
void Write(std::ostream& out, const double (&m)[4][4]);
// Sixteen numbers in row-major order, in the classic locale.
void Read(std::istream& in, double (&m)[4][4]);

} // namespace rows4x4

} // namespace velk::maths
