#pragma once

#include <iosfwd>

namespace velk::maths {

class Quaternion;
class Matrix3x3;
class Matrix4x4;
class Matrix4x4Gen;

// A 3-vector of doubles: a point, a direction or a rotation vector (the rotation of
// angle |v| radians about v / |v|). Row-vector convention: v' = v M.
class Real3 {
public:
    // Euler axis orders; the stored value is the integer.
    enum RotationOrder : int { XYZ = 0, XZY = 1, YXZ = 2, YZX = 3, ZXY = 4, ZYX = 5 };

    static const Real3 Zero;
    static const Real3 UnitX;
    static const Real3 UnitY;
    static const Real3 UnitZ;

    // Zero rather than unset, so that a forgotten assignment is at least repeatable.
    constexpr Real3()
        : x(0.0)
        , y(0.0)
        , z(0.0)
    {
    }
    constexpr Real3(double xValue, double yValue, double zValue)
        : x(xValue)
        , y(yValue)
        , z(zValue)
    {
    }
    constexpr Real3(const Real3&) = default;
    Real3& operator=(const Real3&) = default;
    virtual ~Real3() = default;

    // Every component within 1e-5.
    bool operator==(const Real3& other) const;
    bool operator!=(const Real3& other) const { return !(*this == other); }

    // 0 x, 1 y, any other index z.
    double& operator[](unsigned i) { return i == 0 ? x : (i == 1 ? y : z); }
    const double& operator[](unsigned i) const { return i == 0 ? x : (i == 1 ? y : z); }

    Real3 operator+(const Real3& o) const { return Real3(x + o.x, y + o.y, z + o.z); }
    Real3 operator-(const Real3& o) const { return Real3(x - o.x, y - o.y, z - o.z); }
    Real3 operator-() const { return Real3(x * -1.0, y * -1.0, z * -1.0); }
    Real3 operator*(double s) const { return Real3(x * s, y * s, z * s); }
    Real3& operator*=(double s);
    // A divisor of exactly 0 leaves the vector unchanged.
    Real3 operator/(double d) const;
    Real3& operator/=(double d);
    Real3& operator+=(const Real3& o);
    Real3& operator-=(const Real3& o);

    // Row vector times matrix.
    Real3 operator*(const Matrix3x3& m) const;
    Real3& operator*=(const Matrix3x3& m);
    // Point transform: v R + t.
    Real3 operator*(const Matrix4x4& m) const;
    Real3& operator*=(const Matrix4x4& m);
    // Projective transform with the division by w unless w is exactly 0.
    Real3 operator*(const Matrix4x4Gen& m) const;
    Real3& operator*=(const Matrix4x4Gen& m);
    // Rotation q (v, 0) conj(q).
    Real3 operator*(const Quaternion& q) const;
    Real3& operator*=(const Quaternion& q);

    double Dot(const Real3& o) const { return x * o.x + y * o.y + z * o.z; }
    Real3 Cross(const Real3& o) const { return Real3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - o.x * y); }
    double Length() const;
    double SquaredLength() const { return x * x + y * y + z * z; }
    // Unit length in place; a vector of length at most 1e-5 becomes zero and the result is false.
    bool Normalize();
    void SetZero() { x = y = z = 0.0; }
    // Largest absolute component difference strictly below the tolerance.
    bool Equals(const Real3& other, double tolerance = 1e-7) const;
    // m[i][j] = other_i * this_j.
    Matrix3x3 OuterProduct(const Real3& other) const;

    // Rotation vector to unit quaternion.
    Quaternion ToQuaternion() const;
    // Euler angles (x, y, z) to quaternion; an invalid order gives (0, 0, 0, 0).
    Quaternion EulerToQuaternion(RotationOrder order) const;
    // Swing (x, y, 0) on the left, twist about Z (0, 0, z) on the right.
    Quaternion SwingTwistToQuaternion() const;
    // Shortest-arc rotation taking this unit direction to the target unit direction.
    Quaternion RotationTo(const Real3& target) const;
    // Rodrigues rotation in place by the rotation vector r.
    void Rotate(const Real3& r);
    // The rotation vector of the same rotation nearest the reference.
    Real3 ClosestExpMap(const Real3& reference) const;
    // d(point rotated by this rotation vector) / d(this): J[i][j] = d p'_i / d v_j.
    Matrix3x3 ExpMapJacobian(const Real3& point) const;
    // Beyond pi, a shortened vector pointing against this one (not the equivalent rotation).
    Real3 Reparameterize() const;

    double x;
    double y;
    double z;
};

inline Real3 operator*(double s, const Real3& v)
{
    return v * s;
}

// "[x, y, z]"
std::ostream& operator<<(std::ostream& out, const Real3& v);
// Three whitespace-separated doubles, read in the classic locale.
std::istream& operator>>(std::istream& in, Real3& v);
// One integer.
std::istream& operator>>(std::istream& in, Real3::RotationOrder& order);

} // namespace velk::maths
