#pragma once

#include <array>

namespace velk::platform::fbx {

// An affine transform as FBX scenes hold them: A * B applies B first, the translation is the last column of
// the transform (the last row of FBX's stored layout). Rotation and scaling are read back as FBX reads them:
// the scaling is the length of each axis, the rotation what is left once it is divided out.
class AMatrix {
public:
    AMatrix();
    // Translation, rotation (x, y, z, w) and scaling: a point is scaled, rotated, then translated.
    static AMatrix FromTQS(
        const std::array<double, 3>& t, const std::array<double, 4>& q, const std::array<double, 3>& s);
    // Sixteen values in rows of the column-vector convention (row 0 is the image of the x coordinate).
    static AMatrix FromRows(const double rows[4][4]);

    AMatrix operator*(const AMatrix& other) const;
    AMatrix Inverse() const;

    std::array<double, 3> GetT() const;
    std::array<double, 4> GetQ() const;
    std::array<double, 3> GetS() const;
    // The point p (column vector) transformed.
    std::array<double, 3> Apply(const std::array<double, 3>& p) const;
    double Get(int row, int column) const { return m_Values[row][column]; }
    bool IsIdentity(double tolerance = 1e-12) const;

private:
    double m_Values[4][4];
};

} // namespace velk::platform::fbx
