/*
 * Checks quaternion arithmetic against formulas and known rotations, then the QuatExpMap class
 * built on it, which holds a quaternion together with a rotation vector. Components are given as
 * x, y, z, w. A rotation vector has the axis as its direction and the angle as its length, so
 * vectors 2 pi apart along the axis mean the same rotation; Log picks the short one, while
 * QuatExpMap stays near the vector it had. Quaternion products apply the right operand first, the
 * reverse of the matrix products.
 */
#include "maths/Quaternion.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include "MathsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace velk::maths {
namespace {

using test::Near;

// The textbook Hamilton product (w1 w2 - u1.u2, w1 u2 + w2 u1 + u1 x u2).
Quaternion Hamilton(const Quaternion& a, const Quaternion& b)
{
    const Real3 u1(a.x, a.y, a.z), u2(b.x, b.y, b.z);
    // The order in the cross product decides the order of the whole product: u2 x u1 would give b
    // * a instead.
    const Real3 v = u2 * a.w + u1 * b.w + u1.Cross(u2);
    return Quaternion(v.x, v.y, v.z, a.w * b.w - u1.Dot(u2));
}

TEST(Quaternion, ProductIsTheHamiltonProductThisTimesOther)
{
    // Only the last pair consists of unit quaternions, so a product that normalised its result
    // would fail. That pair is k * i = j, or (0, 1, 0, 0).
    const Quaternion pairs[][2] = {
        { { 0.1, -0.2, 0.3, 0.9 }, { -0.5, 0.4, 0.7, 0.2 } },
        { { 1, 2, 3, 4 }, { 5, -6, 7, -8 } },
        { { 0, 0, 1, 0 }, { 1, 0, 0, 0 } },
    };
    for (const auto& pair : pairs) {
        EXPECT_TRUE(Near(pair[0] * pair[1], Hamilton(pair[0], pair[1]), 1e-12));
        // In place, the old components must be read before they are overwritten, or the later ones
        // come out of a mix of old and new values.
        Quaternion inPlace(pair[0]);
        inPlace *= pair[1];
        EXPECT_TRUE(Near(inPlace, Hamilton(pair[0], pair[1]), 1e-12));
    }
}

TEST(Quaternion, ComposedRotationAppliesTheRightOperandFirst)
{
    const Quaternion aboutZ(Real3::UnitZ, Pi / 2.0);
    const Quaternion aboutX(Real3::UnitX, Pi / 2.0);
    // X first takes (0, 1, 0) to (0, 0, 1), which Z leaves alone.
    EXPECT_TRUE(Near(Real3(0, 1, 0) * (aboutZ * aboutX), Real3(0, 0, 1), 1e-15));
    // Z first takes (0, 1, 0) to (-1, 0, 0), which lies on the X axis and stays there.
    EXPECT_TRUE(Near(Real3(0, 1, 0) * (aboutX * aboutZ), Real3(-1, 0, 0), 1e-15));
}

TEST(Quaternion, AxisAngleConstructorNormalisesTheAxis)
{
    // The length of the axis has no influence on the angle; half of Pi goes into the sine and
    // cosine.
    EXPECT_TRUE(Near(Quaternion(Real3(0, 0, 5), Pi), Quaternion(0, 0, 1, std::cos(Pi / 2)), 1e-15));
    // An axis this short has no usable direction, so the result is the identity whatever the
    // angle: w is 1, not cos(0.5).
    EXPECT_TRUE(Near(Quaternion(Real3(0, 1e-6, 0), 1.0), Quaternion(0, 0, 0, 1), 0.0));
}

TEST(Quaternion, NormalizeLeavesNearZeroQuaternionsAlone)
{
    // A length of 5e-6 is too small to divide by, and the quaternion is kept as it is.
    // Real3::Normalize differs: it sets short vectors to zero.
    Quaternion small(5e-6, 0, 0, 0);
    small.Normalize();
    EXPECT_TRUE(Near(small, Quaternion(5e-6, 0, 0, 0), 0.0));
    Quaternion q(0, 3, 0, 4);
    q.Normalize();
    EXPECT_TRUE(Near(q, Quaternion(0, 0.6, 0, 0.8), 1e-15));
}

TEST(Quaternion, InverseUndoesANonUnitQuaternion)
{
    const Quaternion q(1, -2, 0.5, 3);
    // The squared length is 14.25, so the conjugate alone would give w = 14.25; the inverse has to
    // divide by it.
    EXPECT_TRUE(Near(q * q.Inverse(), Quaternion(0, 0, 0, 1), 1e-15));
    Quaternion c(q);
    c.Conjugate();
    EXPECT_TRUE(Near(c, Quaternion(-1, 2, -0.5, 3), 0.0));
    // Conjugate flips the vector part and Negate flips all four, so after both only w differs in
    // sign from q.
    c.Negate();
    EXPECT_TRUE(Near(c, Quaternion(1, -2, 0.5, -3), 0.0));
}

TEST(Quaternion, LogGivesTheShortestRotationVector)
{
    struct Case {
        Quaternion q;
        Real3 expected;
    };
    // Half of 3 pi / 2: the quaternion stores the half angle, and its w is negative here.
    const double s = std::sin(3.0 * Pi / 4.0), c = std::cos(3.0 * Pi / 4.0);
    // The cut-off applies to the vector part, the sine of the half angle, so rotations up to about
    // 2e-4 radians are reported as none.
    const Case cases[] = {
        { { 0, 0, 0, -1 }, { 0, 0, 0 } },
        { { 0, 0, 0, 1 }, { 0, 0, 0 } },
        // 3 pi / 2 about Z wraps to pi / 2 about -Z.
        { { 0, 0, s, c }, { 0, 0, -Pi / 2 } },
        { { 0, std::sin(0.4), 0, std::cos(0.4) }, { 0, 0.8, 0 } },
        // A w beyond 1 counts as 1 instead of giving NaN.
        { { 1e-5, 0, 0, 1.0000001 }, { 0, 0, 0 } },
        // A vector part of at most 1e-4 gives no rotation vector.
        { { std::sin(5e-5), 0, 0, std::cos(5e-5) }, { 0, 0, 0 } },
        { { std::sin(2e-4), 0, 0, std::cos(2e-4) }, { 4e-4, 0, 0 } },
        // The negated quaternion of 2.4 about X is still 2.4 about X.
        { { -std::sin(1.2), 0, 0, -std::cos(1.2) }, { 2.4, 0, 0 } },
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(Near(k.q.Log(), k.expected, 1e-10)) << k.q;
        // No rotation needs more than a half turn, so a length above Pi would mean that the
        // shorter way round was missed.
        EXPECT_LE(k.q.Log().Length(), Pi + 1e-12);
    }
}

TEST(Quaternion, MatrixRotatesRowVectorsLikeTheQuaternion)
{
    const Quaternion q = Real3(0.3, -0.4, 1.2).ToQuaternion();
    const Matrix3x3 m = q.ToMatrix3x3();
    const Matrix4x4 m4 = q.ToMatrix4x4();
    const Real3 points[] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0.5, -2, 3 } };
    for (const Real3& p : points) {
        // Quaternion and matrix must turn a point the same way; a matrix built for column vectors
        // would be the transpose and turn it backwards.
        EXPECT_TRUE(Near(p * m, p * q, 1e-12)) << p;
        EXPECT_TRUE(Near(p * m4, p * q, 1e-12)) << p;
    }
    EXPECT_EQ(m4[3][0], 0.0);
    EXPECT_EQ(m4[0][3], 0.0);
    EXPECT_EQ(m4[3][3], 1.0);
}

TEST(Quaternion, TimesMatrixTransformsTheVectorPartOnly)
{
    const Quaternion q(1, 2, 3, 0.5);
    const Matrix3x3 m(0, 1, 0, -1, 0, 0, 0, 0, 2);
    // The vector part goes through as a row vector: 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 2)
    // = (-2, 1, 6). This does not compose two rotations, as w stays 0.5.
    EXPECT_TRUE(Near(q * m, Quaternion(-2, 1, 6, 0.5), 0.0));
}

TEST(Quaternion, SlerpFollowsTheShorterArc)
{
    const Quaternion a = Real3(0, 0, 0.2).ToQuaternion();
    const Quaternion b = Real3(0, 0, 1.4).ToQuaternion();
    // The angles 0.2 and 1.4 about one axis meet halfway at 0.8, and t = 2 carries on by another
    // 1.2 to 2.6.
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 0.5), Real3(0, 0, 0.8).ToQuaternion(), 1e-12));
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 0.0), a, 1e-12));
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 1.0), b, 1e-12));
    // t is not clamped.
    EXPECT_TRUE(Near(Quaternion::Slerp(a, b, 2.0), Real3(0, 0, 2.6).ToQuaternion(), 1e-12));

    Quaternion minusA(a);
    minusA.Negate();
    // a and -a are the same rotation with dot product -1. Without the flip the arc between them
    // would have no defined direction.
    EXPECT_TRUE(Near(Quaternion::Slerp(a, minusA, 0.5), a, 1e-12));
    // -b is flipped to b first.
    Quaternion minusB(b);
    minusB.Negate();
    EXPECT_TRUE(Near(Quaternion::Slerp(a, minusB, 0.5), Real3(0, 0, 0.8).ToQuaternion(), 1e-12));

    // Nearly equal quaternions blend linearly, without renormalising.
    const Quaternion c(0, 0, 0.001, 1.0);
    const Quaternion d(0, 0, 0.003, 1.0);
    // Renormalising would pull w about 2e-6 below 1, far outside the tolerance.
    EXPECT_TRUE(Near(Quaternion::Slerp(c, d, 0.5), Quaternion(0, 0, 0.002, 1.0), 1e-15));
}

TEST(Quaternion, StreamFormsUseBracketsAndTheClassicLocale)
{
    std::ostringstream out;
    out << Quaternion(0.5, -1, 2, 0.25);
    EXPECT_EQ(out.str(), "[0.5, -1, 2, 0.25]");
    // Input here is four bare numbers separated by blanks, not the bracketed form that output
    // writes.
    std::istringstream in("0.5 -1 2 0.25");
    Quaternion q;
    ASSERT_TRUE(in >> q);
    EXPECT_TRUE(Near(q, Quaternion(0.5, -1, 2, 0.25), 0.0));
}

TEST(QuatExpMap, SetQuaternionKeepsTheVectorContinuous)
{
    QuatExpMap r(Real3(0, 0, 0.9 * Pi));
    // The new quaternion fits both -0.9 pi and 1.1 pi about Z. The second is only 0.2 pi away from
    // the old vector, so it is chosen.
    r.SetQuaternion(Real3(0, 0, 1.1 * Pi).ToQuaternion());
    EXPECT_TRUE(Near(r.GetExpMap(), Real3(0, 0, 1.1 * Pi), 1e-12));
    // Built from a quaternion, the vector is its logarithm.
    const QuatExpMap fromQuaternion(Real3(0, 0, 1.1 * Pi).ToQuaternion());
    // With no earlier vector to stay near, the same rotation comes out as -0.9 pi.
    EXPECT_TRUE(Near(fromQuaternion.GetExpMap(), Real3(0, 0, -0.9 * Pi), 1e-12));
}

TEST(QuatExpMap, VectorConstructorKeepsTheVectorAsGiven)
{
    // 4.0 is longer than pi and is still kept, not wrapped to 4 - 2 pi.
    const QuatExpMap r(0, 0, 4.0);
    EXPECT_TRUE(Near(r.GetExpMap(), Real3(0, 0, 4.0), 0.0));
    EXPECT_TRUE(Near(r.GetQuaternion(), Real3(0, 0, 4.0).ToQuaternion(), 0.0));
    const QuatExpMap identity;
    EXPECT_TRUE(Near(identity.GetQuaternion(), Quaternion(0, 0, 0, 1), 0.0));
    EXPECT_TRUE(Near(identity.GetExpMap(), Real3(0, 0, 0), 0.0));
}

TEST(QuatExpMap, EqualityComparesTheVectorsOnly)
{
    const QuatExpMap a(0, 0, 0.5);
    const QuatExpMap b(0, 0, 0.5 + 2 * Pi);
    // One full turn more negates the quaternion, so a and b are the same rotation and yet compare
    // unequal.
    EXPECT_TRUE(Near(a.GetQuaternion(), b.GetQuaternion() * -1.0, 1e-12));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, QuatExpMap(0, 0, 0.5 + 5e-6));
}

TEST(QuatExpMap, ProductKeepsTheVectorNearTheSum)
{
    const QuatExpMap a(0, 0, 0.9 * Pi);
    const QuatExpMap b(0, 0, 0.2 * Pi);
    const QuatExpMap product = a * b;
    // The sum 0.9 pi + 0.2 pi passes pi without wrapping to -0.9 pi.
    EXPECT_TRUE(Near(product.GetExpMap(), Real3(0, 0, 1.1 * Pi), 1e-12));

    // Quaternion order: this * other.
    const QuatExpMap x(Pi / 2, 0, 0);
    const QuatExpMap z(0, 0, Pi / 2);
    EXPECT_TRUE(Near((z * x).GetQuaternion(), z.GetQuaternion() * x.GetQuaternion(), 1e-15));

    QuatExpMap inverse(0, 0, 1.1 * Pi);
    // Inverse changes the object itself and also returns the result, unlike Quaternion::Inverse,
    // which works on a const object.
    const QuatExpMap returned = inverse.Inverse();
    EXPECT_TRUE(Near(inverse.GetExpMap(), Real3(0, 0, -1.1 * Pi), 1e-12));
    EXPECT_TRUE(Near(returned.GetExpMap(), Real3(0, 0, -1.1 * Pi), 1e-12));
}

TEST(QuatExpMap, MatrixProductsRotateTheQuaternion)
{
    const QuatExpMap start(0, 0, 0.9 * Pi);
    const Quaternion turn = Real3(0, 0, 0.2 * Pi).ToQuaternion();

    QuatExpMap byMatrix4 = start;
    byMatrix4 *= turn.ToMatrix4x4();
    // Going through a matrix loses the sign of the quaternion, yet the vector still continues from
    // 0.9 pi to 1.1 pi.
    EXPECT_TRUE(Near(byMatrix4.GetExpMap(), Real3(0, 0, 1.1 * Pi), 1e-9));

    const QuatExpMap byMatrix3 = start * Matrix3x3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    // The 3x3 product passes the quaternion to Quaternion * Matrix3x3, which transforms the vector
    // part and keeps w. This matrix leaves z alone, so the quaternion about Z comes out unchanged.
    EXPECT_TRUE(Near(byMatrix3.GetQuaternion(), start.GetQuaternion() * Matrix3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), 0.0));
}

TEST(QuatExpMap, InterpolateBlendsTheVectorsWithoutJumps)
{
    const QuatExpMap a(0, 0, 0.8 * Pi);
    const QuatExpMap b(0, 0, 1.3 * Pi);
    const QuatExpMap middle = QuatExpMap::Interpolate(a, b, 0.5);
    // The logarithm of the halfway rotation would be -0.95 pi; the result has to lie between the
    // two vectors instead.
    EXPECT_TRUE(Near(middle.GetExpMap(), Real3(0, 0, 1.05 * Pi), 1e-9));
    EXPECT_TRUE(Near(middle.GetQuaternion(), Quaternion::Slerp(a.GetQuaternion(), b.GetQuaternion(), 0.5), 0.0));
}

TEST(QuatExpMap, StreamInputReadsQuaternionThenVector)
{
    std::istringstream in("0 0 1 0  0 0 3.14159");
    QuatExpMap r;
    ASSERT_TRUE(in >> r);
    // Seven numbers are stored as read, neither half being derived from the other: the vector
    // keeps 3.14159 although the quaternion is an exact half turn.
    EXPECT_TRUE(Near(r.GetQuaternion(), Quaternion(0, 0, 1, 0), 0.0));
    EXPECT_TRUE(Near(r.GetExpMap(), Real3(0, 0, 3.14159), 0.0));
}

} // namespace
} // namespace velk::maths
