/*
 * Keeps a quaternion and a rotation vector in step as a rotation is set, composed, inverted or
 * blended. Changes to the quaternion take its logarithm, which has an angle of at most pi, and
 * then pick the equivalent vector nearest a reference. Setting the vector goes the other way and
 * stores it unreduced.
 */
#include "maths/QuatExpMap.h"

#include "maths/ClassicLocale.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"

#include <istream>
#include <ostream>

namespace velk::maths {

QuatExpMap::QuatExpMap(const Quaternion& q)
    : m_Quaternion(q)
    , m_ExpMap(q.Log().ClosestExpMap(Real3(0.0, 0.0, 0.0)))
{
}

QuatExpMap::QuatExpMap(double x, double y, double z, double w)
    : QuatExpMap(Quaternion(x, y, z, w))
{
}

QuatExpMap::QuatExpMap(const Real3& expMap)
    : m_Quaternion(expMap.ToQuaternion())
    , m_ExpMap(expMap)
{
}

QuatExpMap::QuatExpMap(double x, double y, double z)
    : QuatExpMap(Real3(x, y, z))
{
}

bool QuatExpMap::operator==(const QuatExpMap& o) const
{
    // Vectors a full turn apart, such as (0, 0, 0) and (2 pi, 0, 0), differ here although they are
    // the same rotation.
    return m_ExpMap == o.m_ExpMap;
}

void QuatExpMap::SetQuaternion(const Quaternion& q)
{
    m_Quaternion = q;
    // The argument is still the old vector. Going from 3.1 to 3.2 radians about x, the logarithm
    // gives 3.2 - 2 pi = -3.08, and the nearest equivalent restores 3.2.
    m_ExpMap = q.Log().ClosestExpMap(m_ExpMap);
}

void QuatExpMap::SetQuaternion(double x, double y, double z, double w)
{
    SetQuaternion(Quaternion(x, y, z, w));
}

void QuatExpMap::SetExpMap(const Real3& expMap)
{
    m_ExpMap = expMap;
    m_Quaternion = expMap.ToQuaternion();
}

void QuatExpMap::SetExpMap(double x, double y, double z)
{
    SetExpMap(Real3(x, y, z));
}

QuatExpMap& QuatExpMap::operator*=(const QuatExpMap& o)
{
    m_Quaternion = m_Quaternion * o.m_Quaternion;
    // Two turns of 2 radians about one axis have the logarithm -2.28; the sum, 4, selects 4
    // instead.
    m_ExpMap = m_Quaternion.Log().ClosestExpMap(m_ExpMap + o.m_ExpMap);
    return *this;
}

QuatExpMap QuatExpMap::operator*(const QuatExpMap& o) const
{
    QuatExpMap result(*this);
    result *= o;
    return result;
}

QuatExpMap& QuatExpMap::operator*=(const Matrix3x3& m)
{
    // For a rotation matrix this turns the axis and keeps the angle; it does not compose the two
    // rotations as the Matrix4x4 overload does.
    SetQuaternion(m_Quaternion * m);
    return *this;
}

QuatExpMap QuatExpMap::operator*(const Matrix3x3& m) const
{
    QuatExpMap result(*this);
    result *= m;
    return result;
}

QuatExpMap& QuatExpMap::operator*=(const Matrix4x4& m)
{
    SetQuaternion((m_Quaternion.ToMatrix4x4() * m).GetRotation());
    return *this;
}

QuatExpMap QuatExpMap::Inverse()
{
    m_Quaternion = m_Quaternion.Inverse();
    m_ExpMap = m_Quaternion.Log().ClosestExpMap(-m_ExpMap);
    return *this;
}

Matrix3x3 QuatExpMap::ToMatrix3x3() const
{
    return m_Quaternion.ToMatrix3x3();
}

Matrix4x4 QuatExpMap::ToMatrix4x4() const
{
    return m_Quaternion.ToMatrix4x4();
}

QuatExpMap QuatExpMap::Interpolate(const QuatExpMap& a, const QuatExpMap& b, double t)
{
    QuatExpMap result;
    result.m_Quaternion = Quaternion::Slerp(a.m_Quaternion, b.m_Quaternion, t);
    // Slerp takes the shorter arc, so the vector may differ from the plain blend when the two
    // vectors are more than pi apart.
    result.m_ExpMap = result.m_Quaternion.Log().ClosestExpMap(a.m_ExpMap * (1.0 - t) + b.m_ExpMap * t);
    return result;
}

std::ostream& operator<<(std::ostream& out, const QuatExpMap& r)
{
    return out << r.GetQuaternion() << " " << r.GetExpMap();
}

std::istream& operator>>(std::istream& in, QuatExpMap& r)
{
    ClassicLocale classic(in);
    Quaternion q;
    Real3 v;
    // Reads into locals, so a failure part way leaves `r` unchanged.
    if (in >> q.x >> q.y >> q.z >> q.w >> v.x >> v.y >> v.z) {
        // Both parts as written, so that a value read back is the value saved.
        r.m_Quaternion = q;
        r.m_ExpMap = v;
    }
    return in;
}

} // namespace velk::maths
