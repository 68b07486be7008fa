/*
 * Fixes the behaviour of Real3 as a point, as a rotation vector and as a set of Euler angles,
 * mostly through tables of input and expected output. Conversions to quaternions are checked
 * against formulas written out here, and conversions back by round trips, with separate cases
 * where an angle, an axis or a direction becomes degenerate. Several thresholds for short vectors
 * are part of the contract, and they differ from method to method. Text input and output must not
 * depend on the locale, and a last test contrasts Vec2, which has fewer guards.
 */
#include "maths/Real3.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Vec2.h"

#include "MathsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace velk::maths {
namespace {

using test::Near;
using test::SameRotation;

TEST(Real3, EqualityToleratesOneHundredThousandthPerComponent)
{
    struct Case {
        Real3 other;
        bool equal;
    };
    // Differences of 9e-6 pass and 2e-5 fail, on either side of the 1e-5 limit. Equality of this
    // kind is not transitive, so it does not suit keys or hashing.
    const Case cases[] = {
        { { 1.000009, 2.0, 3.0 }, true },
        { { 1.00002, 2.0, 3.0 }, false },
        { { 1.0, 1.999991, 3.0 }, true },
        { { 1.0, 2.0, 2.99998 }, false },
    };
    const Real3 base(1.0, 2.0, 3.0);
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.other;
        EXPECT_EQ(base != c.other, !c.equal) << c.other;
    }
}

TEST(Real3, EqualsIsStrictlyBelowItsTolerance)
{
    const Real3 base(1.0, 2.0, 3.0);
    // Without a second argument the tolerance lies between 5e-8 and 2e-7, much tighter than that
    // of ==.
    EXPECT_TRUE(base.Equals(Real3(1.0 + 5e-8, 2.0, 3.0)));
    EXPECT_FALSE(base.Equals(Real3(1.0, 2.0 + 2e-7, 3.0)));
    EXPECT_TRUE(base.Equals(Real3(1.0, 2.0, 3.0 + 0.05), 0.1));
    // 0.25 has an exact binary form, so the difference equals the tolerance precisely and shows
    // that the comparison is strict.
    EXPECT_FALSE(base.Equals(Real3(1.0, 2.0, 3.25), 0.25));
}

TEST(Real3, DivisionByZeroLeavesTheVectorUnchanged)
{
    Real3 v(1.0, -2.0, 4.0);
    // Dividing by zero returns the vector itself, not infinities, so a caller that needs to know
    // must test the divisor.
    EXPECT_TRUE(Near(v / 0.0, v, 0.0));
    v /= 0.0;
    EXPECT_TRUE(Near(v, Real3(1.0, -2.0, 4.0), 0.0));
    EXPECT_TRUE(Near(v / 2.0, Real3(0.5, -1.0, 2.0)));
}

TEST(Real3, NormalizeTurnsShortVectorsIntoZero)
{
    Real3 shortVector(1e-5, 0.0, 0.0);
    // On failure the old direction is lost, as the vector is overwritten with zero. The return
    // value is the only sign of it.
    EXPECT_FALSE(shortVector.Normalize());
    EXPECT_TRUE(Near(shortVector, Real3::Zero, 0.0));

    Real3 v(3.0, 0.0, 4.0);
    EXPECT_TRUE(v.Normalize());
    EXPECT_TRUE(Near(v, Real3(0.6, 0.0, 0.8), 1e-15));
}

TEST(Real3, CrossProductIsRightHanded)
{
    EXPECT_TRUE(Near(Real3::UnitX.Cross(Real3::UnitY), Real3::UnitZ));
    EXPECT_TRUE(Near(Real3::UnitY.Cross(Real3::UnitZ), Real3::UnitX));
    // Worked out: (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4).
    EXPECT_TRUE(Near(Real3(1, 2, 3).Cross(Real3(4, 5, 6)), Real3(-3, 6, -3)));
}

TEST(Real3, TransformsAsARowVector)
{
    const Matrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // A unit x vector picks out the first row; with column vectors it would be the first column,
    // (1, 4, 7).
    EXPECT_TRUE(Near(Real3(1, 0, 0) * m, Real3(1, 2, 3)));
    EXPECT_TRUE(Near(Real3(1, 1, 1) * m, Real3(12, 15, 18)));

    Matrix4x4 affine(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 20, 30, 1);
    // Row 1, (4, 5, 6), plus the translation row (10, 20, 30).
    EXPECT_TRUE(Near(Real3(0, 1, 0) * affine, Real3(14, 25, 36)));

    // w = x m03 + y m13 + z m23 + m33 = 2 for this point.
    const Matrix4x4Gen projective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_TRUE(Near(Real3(4, 6, 1) * projective, Real3(2, 3, 0.5)));
    // A zero w leaves the point undivided.
    const Matrix4x4Gen flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Near(Real3(4, 6, 1) * flat, Real3(4, 6, 1)));

    Real3 v(1, 0, 0);
    // A quaternion on the right turns the vector in the same sense as its matrix does: x goes to y
    // for a quarter turn about Z.
    v *= Quaternion(Real3::UnitZ, Pi / 2.0);
    EXPECT_TRUE(Near(v, Real3(0, 1, 0), 1e-15));
}

TEST(Real3, OuterProductPutsTheArgumentOnTheRows)
{
    const Matrix3x3 m = Real3(1, 2, 3).OuterProduct(Real3(10, 20, 30));
    EXPECT_DOUBLE_EQ(m[0][1], 10 * 2);
    EXPECT_DOUBLE_EQ(m[1][0], 20 * 1);
    EXPECT_DOUBLE_EQ(m[2][0], 30 * 1);
    EXPECT_DOUBLE_EQ(m[0][2], 10 * 3);
}

TEST(Real3, ToQuaternionHandlesTinyAndHalfTurnVectors)
{
    struct Case {
        Real3 v;
        Quaternion expected;
    };
    // The angle is the length of the vector, 1.3 for the last case, and half of it enters the sine
    // and cosine. For 5e-6 the cosine lies about 3e-12 below 1, enough to tell that branch from
    // the identity at this tolerance.
    const Case cases[] = {
        { { 0, 0, 5e-8 }, { 0, 0, 0, 1 } },
        // Above the identity threshold but too short for an axis.
        { { 0, 0, 5e-6 }, { 0, 0, 0, std::cos(2.5e-6) } },
        { { 0, 0, Pi }, { 0, 0, 1, std::cos(Pi / 2.0) } },
        { { 0, Pi / 2.0, 0 }, { 0, std::sin(Pi / 4.0), 0, std::cos(Pi / 4.0) } },
        { { 0.3, -0.4, 1.2 },
            { 0.3 / 1.3 * std::sin(0.65), -0.4 / 1.3 * std::sin(0.65), 1.2 / 1.3 * std::sin(0.65), std::cos(0.65) } },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.v.ToQuaternion(), c.expected, 1e-15)) << c.v;
    }
}

// Half angles of 0.3, -0.7 and 1.1. They belong to the angles in the test below and have to change
// together with them.
const Quaternion kAxisX(std::sin(0.15), 0, 0, std::cos(0.15));
const Quaternion kAxisY(0, std::sin(-0.35), 0, std::cos(-0.35));
const Quaternion kAxisZ(0, 0, std::sin(0.55), std::cos(0.55));

TEST(Real3, EulerOrdersMultiplyTheAxisRotationsLeftToRight)
{
    const Real3 angles(0.3, -0.7, 1.1);
    const Quaternion& qX = kAxisX;
    const Quaternion& qY = kAxisY;
    const Quaternion& qZ = kAxisZ;
    // The index is the numeric value of RotationOrder, so reordering the enum breaks this table.
    // As the right operand of a product acts first, XYZ turns about Z first and about X last.
    const Quaternion expected[6]
        = { qX * qY * qZ, qX * qZ * qY, qY * qX * qZ, qY * qZ * qX, qZ * qX * qY, qZ * qY * qX };
    for (int order = 0; order < 6; ++order) {
        EXPECT_TRUE(Near(angles.EulerToQuaternion(static_cast<Real3::RotationOrder>(order)), expected[order], 1e-15))
            << "order " << order;
    }
    // An order outside the enum gives the all-zero quaternion, which is no rotation and not the
    // identity either.
    EXPECT_TRUE(Near(angles.EulerToQuaternion(static_cast<Real3::RotationOrder>(6)), Quaternion(0, 0, 0, 0), 0.0));
}

TEST(Real3, EulerRoundTripsAwayFromGimbalLock)
{
    const Real3 cases[] = { { 0.3, -0.7, 1.1 }, { -2.9, 1.4, 3.0 }, { 1.0, -1.5, -2.5 }, { 0.0, 0.0, 0.0 } };
    for (int order = 0; order < 6; ++order) {
        const auto o = static_cast<Real3::RotationOrder>(order);
        // A copy, because the swap below changes it for each order.
        for (Real3 angles : cases) {
            // The asin angle of each order must stay strictly inside (-pi/2, pi/2).
            static const unsigned kMiddle[6] = { 1, 2, 0, 2, 0, 1 };
            // The cases keep their small angle at index 1. For XZY the middle axis is Z, so (-2.9,
            // 1.4, 3.0) becomes (-2.9, 3.0, 1.4). Outside that range the same rotation has a
            // second set of angles, and the round trip would return that one.
            std::swap(angles[1], angles[kMiddle[order]]);
            EXPECT_TRUE(Near(angles.EulerToQuaternion(o).ToEuler(o), angles, 1e-9))
                << "order " << order << " angles " << angles;
        }
    }
}

TEST(Real3, EulerAtGimbalLockFollowsTheLockTable)
{
    struct Case {
        Real3 angles;
        Real3::RotationOrder order;
        Real3 expected;
    };
    // The locked angle is fixed at +-pi/2, one other at 0; the third carries the rest.
    const double h = Pi / 2.0;
    // When the middle angle reaches a quarter turn, the two outer axes line up and only the sum or
    // difference of their angles is determined. The axis named first gets 0 and the one named last
    // takes the total: for XYZ, 0.4 and 0.2 become 0.6 at +h, and 0.2 - 0.4 = -0.2 at -h.
    const Case cases[] = {
        { { 0.4, h, 0.2 }, Real3::XYZ, { 0, h, 0.6 } },
        { { 0.4, -h, 0.2 }, Real3::XYZ, { 0, -h, -0.2 } },
        { { 0.4, 0.2, -h }, Real3::XZY, { 0, 0.6, -h } },
        { { 0.4, 0.2, h }, Real3::XZY, { 0, -0.2, h } },
        { { -h, 0.4, 0.2 }, Real3::YXZ, { -h, 0, 0.6 } },
        { { h, 0.4, 0.2 }, Real3::YXZ, { h, 0, -0.2 } },
        { { 0.4, 0.2, h }, Real3::YZX, { 0.6, 0, h } },
        { { 0.4, 0.2, -h }, Real3::YZX, { 0.2, 0, -h } },
        { { h, 0.4, 0.2 }, Real3::ZXY, { h, 0.6, 0 } },
        { { -h, 0.4, 0.2 }, Real3::ZXY, { -h, 0.2, 0 } },
        { { 0.4, -h, 0.2 }, Real3::ZYX, { 0.6, -h, 0 } },
        { { 0.4, h, 0.2 }, Real3::ZYX, { 0.2, h, 0 } },
    };
    for (const Case& c : cases) {
        const Quaternion q = c.angles.EulerToQuaternion(c.order);
        const Real3 euler = q.ToEuler(c.order);
        // The tolerance is wider here because asin is very steep near 1: a rounding error of 1e-16
        // in its argument already moves the angle by about 1e-8.
        EXPECT_TRUE(Near(euler, c.expected, 1e-6)) << "order " << c.order << " angles " << c.angles;
        // The angles may differ from the input, but they must still describe the same rotation.
        EXPECT_TRUE(SameRotation(euler.EulerToQuaternion(c.order), q, 1e-6)) << "order " << c.order;
    }
}

TEST(Real3, SwingTwistPutsTheSwingOnTheLeft)
{
    const Real3 v(0.3, -0.5, 0.9);
    // x and y form the swing vector and z is the twist about Z. With the swing on the left, the
    // twist acts first.
    const Quaternion expected = Real3(0.3, -0.5, 0).ToQuaternion() * Real3(0, 0, 0.9).ToQuaternion();
    EXPECT_TRUE(Near(v.SwingTwistToQuaternion(), expected, 1e-15));
    EXPECT_TRUE(Near(v.SwingTwistToQuaternion().ToSwingTwist(), v, 1e-12));
    // The small-swing branch.
    const Real3 tiny(1e-4, 0, -1.2);
    // A swing of 1e-4 must come back although its axis is poorly determined, and the twist must
    // not suffer from it.
    EXPECT_TRUE(Near(tiny.SwingTwistToQuaternion().ToSwingTwist(), tiny, 1e-9));
}

TEST(Real3, RotationToTakesTheShortestArc)
{
    struct Case {
        Real3 from;
        Real3 to;
        Quaternion expected;
    };
    const double s = std::sqrt(0.5);
    // The quarter turn from x to y has sine and cosine of 45 degrees, both s. For opposite
    // directions the cross product vanishes, so the axis comes from a fixed helper vector, and the
    // second one serves when the first is parallel to the input.
    const Case cases[] = {
        { { 1, 0, 0 }, { 1, 0, 0 }, { 0, 0, 0, 1 } },
        // Within sqrt(1e-5) counts as the same direction.
        { { 1, 0, 0 }, { 1, 0.003, 0 }, { 0, 0, 0, 1 } },
        { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, s, s } },
        // Opposite directions: half turn about this x (1, 0, 0), or this x (0, 1, 0).
        { { 0, 0, 1 }, { 0, 0, -1 }, { 0, 1, 0, 0 } },
        { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.from.RotationTo(c.to), c.expected, 1e-12)) << c.from << " to " << c.to;
    }
    const Real3 a(0.48, 0.6, 0.64);
    const Real3 b(0, -0.6, 0.8);
    // Both vectors have unit length, which the check needs, since a rotation cannot change the
    // length of a.
    EXPECT_TRUE(Near(a * a.RotationTo(b), b, 1e-12));
}

TEST(Real3, RotateAppliesRodriguesAndIgnoresTinyAngles)
{
    Real3 v(0.2, 1.0, -0.5);
    const Real3 r(0.3, -0.4, 1.2);
    const Real3 expected = v * r.ToQuaternion();
    v.Rotate(r);
    // Rotate works on the vector directly, and its result must match the route through a
    // quaternion in angle and in sense.
    EXPECT_TRUE(Near(v, expected, 1e-12));

    Real3 unchanged(1, 2, 3);
    // An angle of 1e-4 would move x by about 2e-4, yet nothing changes. Many tiny steps applied
    // one by one therefore add up to no turn at all.
    unchanged.Rotate(Real3(0, 0, 1e-4));
    EXPECT_TRUE(Near(unchanged, Real3(1, 2, 3), 0.0));
}

TEST(Real3, ClosestExpMapPicksTheEquivalentVectorNearestTheReference)
{
    struct Case {
        Real3 v;
        Real3 reference;
        Real3 expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double twoPi = 2.0 * Pi;
    // The candidates are v plus whole turns along its axis. For Pi / 2 and a reference of 7 they
    // are 1.57 and 7.85, and the second is closer. A reference containing NaN leaves v as it is.
    // The identity has no axis of its own, so it borrows that of the reference, and 2 is still
    // nearer to 0 than to 2 pi.
    const Case cases[] = {
        { { 0, 0, Pi / 2 }, { 0, 0, 7 }, { 0, 0, Pi / 2 + twoPi } },
        { { 0, 0, Pi / 2 }, { 0, 0, -5 }, { 0, 0, Pi / 2 - twoPi } },
        { { 0, 0, Pi / 2 }, { 0, 0, 1 }, { 0, 0, Pi / 2 } },
        { { 0, 0, Pi / 2 }, { 0, nan, 0 }, { 0, 0, Pi / 2 } },
        // A reference off the axis counts by its projection on the axis.
        { { 0, Pi / 2, 0 }, { 3, 7.5, -2 }, { 0, Pi / 2 + twoPi, 0 } },
        // Identity: the multiple of 2 pi along the reference.
        { { 0, 0, 0 }, { 0, 0, 6.5 }, { 0, 0, twoPi } },
        { { 0, 0, 0 }, { 0, 2, 0 }, { 0, 0, 0 } },
        { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.v.ClosestExpMap(c.reference), c.expected, 1e-12)) << c.v << " near " << c.reference;
    }
}

TEST(Real3, ExpMapJacobianMatchesFiniteDifferences)
{
    const Real3 point(0.7, -1.3, 0.4);
    // The zero and the 1e-6 vector reach the limit in which the angle, a divisor in the general
    // formula, vanishes.
    const Real3 vectors[] = { { 0.3, -0.4, 1.2 }, { 0, 0, 0 }, { 2.5, 1.0, -0.5 }, { 1e-6, 0, 0 } };
    // Steps stay above the 1e-5 length under which ToQuaternion has no axis.
    const double step = 1e-4;
    for (const Real3& v : vectors) {
        const Matrix3x3 jacobian = v.ExpMapJacobian(point);
        for (unsigned j = 0; j < 3; ++j) {
            Real3 plus(v), minus(v);
            plus[j] += step;
            minus[j] -= step;
            // A central difference has an error on the order of step squared, about 1e-8, well
            // inside the 1e-6 allowed below.
            const Real3 derivative = (point * plus.ToQuaternion() - point * minus.ToQuaternion()) / (2.0 * step);
            for (unsigned i = 0; i < 3; ++i) {
                // Rows stand for the components of the rotated point and columns for those of the
                // rotation vector.
                EXPECT_NEAR(jacobian[i][j], derivative[i], 1e-6) << v << " (" << i << ", " << j << ")";
            }
        }
    }
}

TEST(Real3, ReparameterizeShortensVectorsBeyondPi)
{
    const Real3 longVector(0, 0, 4);
    EXPECT_TRUE(Near(longVector.Reparameterize(), Real3(0, 0, -(4 - Pi) / std::sqrt(3.0)), 1e-15));
    // Length 3 is below pi, so the vector comes back unchanged.
    const Real3 shortVector(0, 3, 0);
    EXPECT_TRUE(Near(shortVector.Reparameterize(), shortVector, 0.0));
}

// A locale that writes and reads a decimal comma, like many desktop locales.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(Real3, NumberTextIgnoresTheStreamLocale)
{
    // The locale takes ownership of the facet and deletes it, so there is no matching delete.
    const std::locale comma(std::locale::classic(), new CommaDecimal);
    std::ostringstream out;
    out.imbue(comma);
    out << Real3(1.5, -2, 0.25);
    EXPECT_EQ(out.str(), "[1.5, -2, 0.25]");

    // Under the comma locale a plain read would stop at the point in 1.5. The exponent form -2e1
    // must be accepted as well.
    std::istringstream in("1.5 -2e1 3");
    in.imbue(comma);
    Real3 v;
    ASSERT_TRUE(in >> v);
    EXPECT_TRUE(Near(v, Real3(1.5, -20, 3), 0.0));

    // A rotation order is read as its number, and 4 stands for ZXY.
    std::istringstream orderText("4");
    Real3::RotationOrder order = Real3::XYZ;
    ASSERT_TRUE(orderText >> order);
    EXPECT_EQ(order, Real3::ZXY);
}

TEST(Vec2, NormalizeHasNoGuardForZeroLength)
{
    Vec2 v(3, 4);
    // Normalize changes the vector and returns the result too.
    const Vec2 copy = v.Normalize();
    EXPECT_EQ(copy, Vec2(0.6, 0.8));
    EXPECT_EQ(v, Vec2(0.6, 0.8));
    Vec2 zero(0, 0);
    zero.Normalize();
    // 0 / 0 gives NaN in both components, where Real3 would return zero, so callers have to rule
    // out zero length themselves.
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y));
    // Conversion from Real3 drops z, and the way back fills in 0.
    EXPECT_TRUE(Near(Vec2(Real3(1, 2, 3)).ToReal3(), Real3(1, 2, 0), 0.0));
    // Equality is far stricter than for Real3: a difference of 1e-12 already counts.
    EXPECT_FALSE(Vec2(1, 2) == Vec2(1, 2 + 1e-12));
}

} // namespace
} // namespace velk::maths
