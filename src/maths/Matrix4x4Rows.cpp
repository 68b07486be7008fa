/*
 * Compares, multiplies, prints and reads 4x4 matrices passed as bare arrays of doubles, keeping no
 * state between calls.
 */
#include "maths/Matrix4x4Rows.h"

#include "maths/ClassicLocale.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace velk::maths::rows4x4 {

bool NearlyEqual(const double (&a)[4][4], const double (&b)[4][4])
{
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            // Written as a negated <= so that a NaN difference counts as unequal; two equal
            // infinities subtract to NaN and are unequal too.
            if (!(std::fabs(a[i][j] - b[i][j]) <= 1e-4)) {
                return false;
            }
        }
    }
    return true;
}

void Multiply(const double (&a)[4][4], const double (&b)[4][4], double (&product)[4][4])
{
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            // Stored at once, while later columns still read all of a's row i, so sharing storage
            // would corrupt them.
            product[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        }
    }
}

void Write(std::ostream& out, const double (&m)[4][4])
{
    ClassicLocale classic(out);
    for (unsigned i = 0; i < 4; ++i) {
        for (unsigned j = 0; j < 4; ++j) {
            out << m[i][j] << ' ';
        }
        out << '\n';
    }
}

void Read(std::istream& in, double (&m)[4][4])
{
    ClassicLocale classic(in);
    for (auto& row : m) {
        for (double& element : row) {
            in >> element;
        }
    }
}

} // namespace velk::maths::rows4x4
