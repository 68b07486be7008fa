/*
 * Checks the two rotation curves, one that interpolates quaternions and one that interpolates
 * rotation vectors. Keys get a time and a value and are added to a curve, which works out tangents
 * from the neighbouring keys and each axis's mode; the tests read those tangents back or evaluate
 * the curve. The mode numbers act alike in both: 0 takes plain differences, 1 and 3 give zero
 * tangents, 2 averages the neighbouring steps and 4 adds tension, continuity and bias.
 */
#include "spline/ExpMapControlPoint.h"
#include "spline/ExpMapSpline.h"
#include "spline/QuatControlPoint.h"
#include "spline/QuatSpline.h"

#include "SplineExpect.h"

#include "maths/MathsConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velk::spline {
namespace {

using maths::Pi;
using maths::Quaternion;
using maths::QuatExpMap;
using maths::Real3;
using test::Near;
using test::RotationAbout;
using test::SameRotation;

const Real3 kX(1, 0, 0);
const Real3 kY(0, 1, 0);
const Real3 kZ(0, 0, 1);

std::unique_ptr<QuatControlPoint> MakeQuatKey(double time, const Quaternion& value)
{
    auto key = std::make_unique<QuatControlPoint>();
    key->SetTime(time);
    key->SetValue(value);
    return key;
}

std::unique_ptr<ExpMapControlPoint> MakeExpMapKey(double time, const Real3& vector)
{
    auto key = std::make_unique<ExpMapControlPoint>();
    key->SetTime(time);
    key->SetValue(QuatExpMap(vector));
    return key;
}

// Both key classes have the same three setters, so one template serves them. Any axis other than 0
// or 1 is taken as Z.
template <class Key> void SetAxisMode(Key& key, unsigned axis, int mode)
{
    if (axis == 0) {
        key.SetXTangentMode(mode);
    } else if (axis == 1) {
        key.SetYTangentMode(mode);
    } else {
        key.SetZTangentMode(mode);
    }
}

// Rotations about Z by 0.2, 0.5 and 1.3 at times 0, 1 and 3: they commute, so every mode reduces to
// angles (weights in 2/3, out 4/3; tension 0.5, continuity 0.25, bias -0.5).
struct QuatModeCase {
    int mode;
    // The z component of the logarithm of the incoming and outgoing tangent at the middle key.
    double in;
    double out;
};

// Steps are 0.3 and 0.8. Mode 0 uses them as they are; mode 2 takes their mean 0.55 times the
// weights. In mode 4 the incoming tangent is (0.09375 * 0.3 + 0.46875 * 0.8) * 2/3 = 0.26875,
// where 0.09375 is 0.5 * 0.75 * 0.5 / 2 and 0.46875 is 0.5 * 1.25 * 1.5 / 2. The outgoing one
// swaps the continuity factors and gives 0.3625.
const QuatModeCase kQuatModeCases[] = {
    { 0, 0.3, 0.8 },
    { 1, 0.0, 0.0 },
    { 2, 0.55 * 2.0 / 3.0, 0.55 * 4.0 / 3.0 },
    { 3, 0.0, 0.0 },
    { 4, 0.26875, 0.3625 },
};

// When the tested axis is X or Y, the Z axis keeps the mode a new key starts with, so the row for
// mode 2 is expected there.
TEST(QuatSplineTest, InteriorTangentsFollowTheModeOfEachAxis)
{
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (const QuatModeCase& c : kQuatModeCases) {
            SCOPED_TRACE(::testing::Message() << "axis " << axis << " mode " << c.mode);
            QuatSpline curve;
            auto p = MakeQuatKey(0.0, RotationAbout(kZ, 0.2));
            auto k = MakeQuatKey(1.0, RotationAbout(kZ, 0.5));
            auto n = MakeQuatKey(3.0, RotationAbout(kZ, 1.3));
            for (QuatControlPoint* key : { p.get(), k.get(), n.get() }) {
                key->SetTension(0.5);
                key->SetContinuity(0.25);
                key->SetBias(-0.5);
                curve.AddControlPoint(key);
            }
            // The mode changes after the keys are attached, so the curve has to work out the
            // tangents again for the checks below to hold.
            SetAxisMode(*k, axis, c.mode);
            // Only Z carries the rotation; the other axes' modes must not reach it.
            const QuatModeCase& e = axis == 2 ? c : kQuatModeCases[2];
            EXPECT_TRUE(Near(k->GetInTangent().Log(), Real3(0, 0, e.in), 1e-12));
            EXPECT_TRUE(Near(k->GetOutTangent().Log(), Real3(0, 0, e.out), 1e-12));
            // End keys keep their tangents.
            EXPECT_TRUE(SameRotation(p->GetInTangent(), Quaternion(0, 0, 0, 1), 0.0));
            EXPECT_TRUE(SameRotation(p->GetOutTangent(), Quaternion(0, 0, 0, 1), 0.0));
            EXPECT_TRUE(SameRotation(n->GetInTangent(), Quaternion(0, 0, 0, 1), 0.0));
            EXPECT_TRUE(SameRotation(n->GetOutTangent(), Quaternion(0, 0, 0, 1), 0.0));
        }
    }
}

TEST(QuatSplineTest, MixedModesPickEachComponentFromItsOwnMode)
{
    // Linear tangents are plain differences of the keys' rotation vectors, so rotations about any
    // axis give exact expectations; flat and step zero their component.
    const Real3 vp(0.1, -0.2, 0.3);
    const Real3 vk(0.4, 0.1, -0.2);
    const Real3 vn(-0.3, 0.5, 0.6);
    struct Case {
        int x, y, z;
    };
    // With modes 0, 1, 3 only x is linear: it arrives with 0.4 - 0.1 = 0.3 and leaves with -0.3 -
    // 0.4 = -0.7, while y and z are zero.
    for (const Case& c : { Case { 0, 1, 3 }, Case { 1, 0, 1 }, Case { 3, 3, 0 } }) {
        SCOPED_TRACE(::testing::Message() << "modes " << c.x << c.y << c.z);
        QuatSpline curve;
        auto p = MakeQuatKey(0.0, vp.ToQuaternion());
        auto k = MakeQuatKey(1.0, vk.ToQuaternion());
        auto n = MakeQuatKey(2.0, vn.ToQuaternion());
        k->SetXTangentMode(c.x);
        k->SetYTangentMode(c.y);
        k->SetZTangentMode(c.z);
        for (QuatControlPoint* key : { p.get(), k.get(), n.get() }) {
            curve.AddControlPoint(key);
        }
        const int modes[3] = { c.x, c.y, c.z };
        Real3 in(0, 0, 0);
        Real3 out(0, 0, 0);
        for (unsigned i = 0; i < 3; ++i) {
            if (modes[i] == 0) {
                in[i] = vk[i] - vp[i];
                out[i] = vn[i] - vk[i];
            }
        }
        EXPECT_TRUE(Near(k->GetInTangent().Log(), in, 1e-9));
        EXPECT_TRUE(Near(k->GetOutTangent().Log(), out, 1e-9));
    }
}

TEST(QuatSplineTest, SplineModeOnEvenlySpacedKeysAveragesTheSteps)
{
    // Steps of a quarter turn and of 0.4 pi about Z, one time unit each: both tangents are the
    // half of 0.9 pi.
    QuatSpline curve;
    // With equal gaps the length weights are both 1, so nothing scales the mean of the two steps.
    auto a = MakeQuatKey(0.0, Quaternion(0, 0, 0, 1));
    auto b = MakeQuatKey(1.0, RotationAbout(kZ, Pi / 2));
    auto c = MakeQuatKey(2.0, RotationAbout(kZ, 0.9 * Pi));
    for (QuatControlPoint* key : { a.get(), b.get(), c.get() }) {
        curve.AddControlPoint(key);
    }
    EXPECT_TRUE(SameRotation(b->GetInTangent(), RotationAbout(kZ, 0.45 * Pi), 1e-12));
    EXPECT_TRUE(SameRotation(b->GetOutTangent(), RotationAbout(kZ, 0.45 * Pi), 1e-12));
}

TEST(QuatSplineTest, IdentityTangentsFollowTheGreatArc)
{
    // The end keys keep identity tangents, so the motion is symmetric in time and half the time
    // gives half the angle. Outside the keys the nearest end value is returned exactly.
    QuatSpline curve;
    auto a = MakeQuatKey(0.0, Quaternion(0, 0, 0, 1));
    auto b = MakeQuatKey(2.0, RotationAbout(kZ, Pi / 2));
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    EXPECT_TRUE(SameRotation(curve.Evaluate(1.0), RotationAbout(kZ, Pi / 4), 1e-12));
    EXPECT_TRUE(SameRotation(curve.Evaluate(-1.0), a->GetValue(), 0.0));
    EXPECT_TRUE(SameRotation(curve.Evaluate(3.0), b->GetValue(), 0.0));
}

// A curve with uneven gaps and mixed axes, shared by the tests below. The key at 2.5 uses mode 4
// on X only, so its tangents combine two modes.
class QuatCurveShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rotations about different axes, so a product taken in the wrong order shows.
        m_Keys.push_back(MakeQuatKey(0.0, Quaternion(0, 0, 0, 1)));
        m_Keys.push_back(MakeQuatKey(1.0, RotationAbout(kX, Pi / 2)));
        m_Keys.push_back(MakeQuatKey(2.5, RotationAbout(kY, Pi / 2) * RotationAbout(kX, 0.4)));
        // The factor makes the axis (1, 1, 0) a unit vector.
        m_Keys.push_back(MakeQuatKey(4.0, RotationAbout(Real3(1, 1, 0) * (1 / std::sqrt(2.0)), 1.0)));
        m_Keys[2]->SetXTangentMode(4);
        m_Keys[2]->SetTension(-0.3);
        m_Keys[2]->SetContinuity(0.2);
        m_Keys[2]->SetBias(0.1);
        for (auto& key : m_Keys) {
            m_Curve.AddControlPoint(key.get());
        }
    }

    QuatSpline m_Curve;
    std::vector<std::unique_ptr<QuatControlPoint>> m_Keys;
};

TEST_F(QuatCurveShapeTest, PassesThroughEveryKeyFromBothSides)
{
    // The curve barely turns in so short a time, so 1e-5 leaves room for real motion while a jump
    // at a key would still fail. Before the first key and after the last one the end value is
    // held.
    const double eps = 1e-7;
    for (const auto& key : m_Keys) {
        SCOPED_TRACE(::testing::Message() << "key at " << key->GetTime());
        EXPECT_TRUE(SameRotation(m_Curve.Evaluate(key->GetTime()), key->GetValue(), 1e-12));
        EXPECT_TRUE(SameRotation(m_Curve.Evaluate(key->GetTime() - eps), key->GetValue(), 1e-5));
        EXPECT_TRUE(SameRotation(m_Curve.Evaluate(key->GetTime() + eps), key->GetValue(), 1e-5));
    }
}

// The rotation vector of a tiny rotation, read from its vector part (Log rounds tiny angles to zero).
Real3 SmallRotationVector(const Quaternion& q)
{
    // The vector part is the axis times the sine of half the angle, which for tiny angles is
    // nearly half the angle, hence the 2: an angle of 1e-4 gives 5e-5 and returns 1e-4. Since q
    // and -q are the same rotation, a negative w flips the sign so that the short way round is
    // read.
    const double sign = q.w < 0.0 ? -2.0 : 2.0;
    return Real3(q.x, q.y, q.z) * sign;
}

TEST_F(QuatCurveShapeTest, LeavesAlongTheOutTangentAndArrivesAlongTheInTangent)
{
    // Near a key the curve turns by its tangent's rotation vector per segment length. The step
    // stays well above the angle below which a rotation vector converts to no rotation at all.
    const double eps = 1e-4;
    // Only the inner keys are visited, as the step needs a neighbour on both sides.
    for (std::size_t i = 1; i + 1 < m_Keys.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "key " << i);
        const QuatControlPoint& k = *m_Keys[i];
        const double after = m_Keys[i + 1]->GetTime() - k.GetTime();
        const double before = k.GetTime() - m_Keys[i - 1]->GetTime();
        const Quaternion inverse = k.GetValue().Inverse();
        // The inverse on the left gives the turn relative to the key's own rotation. Dividing by
        // eps makes it a speed, and multiplying by the segment length puts it in the tangent's
        // units.
        const Real3 leaving = SmallRotationVector(inverse * m_Curve.Evaluate(k.GetTime() + eps)) * (after / eps);
        // Sampling before the key gives the turn backwards, so the minus sign restores the
        // direction of travel.
        const Real3 arriving = SmallRotationVector(inverse * m_Curve.Evaluate(k.GetTime() - eps)) * (-before / eps);
        EXPECT_TRUE(Near(leaving, k.GetOutTangent().Log(), 2e-3));
        EXPECT_TRUE(Near(arriving, k.GetInTangent().Log(), 2e-3));
    }
    // Makes sure the two tangents differ by far more than the tolerance above, so that mixing them
    // up could not pass unnoticed.
    EXPECT_FALSE(Near(m_Keys[1]->GetInTangent().Log(), m_Keys[1]->GetOutTangent().Log(), 0.1));
}

// Keys P, K, N at times 0, 1 and 3 with the vectors (1, 10, 100), (2, 20, 200), (6, 60, 600):
// the same numbers as the translation curve's, except that step zeroes its axis.
struct ExpMapModeCase {
    int mode;
    // Incoming and outgoing tangent at the middle key, then the first key's outgoing and the last
    // key's incoming one, for the X component.
    double interiorIn;
    double interiorOut;
    double firstOut;
    double lastIn;
};

// On X the steps are 2 - 1 = 1 and 6 - 2 = 4. Mode 2 gives their mean 2.5 times 2/3 and 4/3. Mode
// 4 arrives with (0.09375 * 1 + 0.46875 * 4) * 2/3 = 1.3125. Unlike in the quaternion curve, the
// end keys get tangents too: the one step they touch, or zero in modes 1 and 3.
const ExpMapModeCase kExpMapModeCases[] = {
    { 0, 1.0, 4.0, 1.0, 4.0 },
    { 1, 0.0, 0.0, 0.0, 0.0 },
    { 2, 5.0 / 3.0, 10.0 / 3.0, 1.0, 4.0 },
    { 3, 0.0, 0.0, 0.0, 0.0 },
    { 4, 1.3125, 5.125 / 3.0, 1.0, 4.0 },
};

TEST(ExpMapSplineTest, EachAxisFollowsItsOwnTangentMode)
{
    // Y and Z hold 10 and 100 times the X values, so a component taken from the wrong axis would
    // miss its expected value by a wide margin.
    const double scale[3] = { 1.0, 10.0, 100.0 };
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (const ExpMapModeCase& c : kExpMapModeCases) {
            SCOPED_TRACE(::testing::Message() << "axis " << axis << " mode " << c.mode);
            ExpMapSpline curve;
            auto p = MakeExpMapKey(0.0, Real3(1, 10, 100));
            auto k = MakeExpMapKey(1.0, Real3(2, 20, 200));
            auto n = MakeExpMapKey(3.0, Real3(6, 60, 600));
            for (ExpMapControlPoint* key : { p.get(), k.get(), n.get() }) {
                key->SetTension(0.5);
                key->SetContinuity(0.25);
                key->SetBias(-0.5);
                curve.AddControlPoint(key);
            }
            // The modes are set once all three keys are attached, and on the end keys as well,
            // since each end tangent follows its own key's mode.
            for (ExpMapControlPoint* key : { p.get(), k.get(), n.get() }) {
                SetAxisMode(*key, axis, c.mode);
            }
            for (unsigned i = 0; i < 3; ++i) {
                // The two axes left alone must still show mode 2, the one a new key starts with.
                const ExpMapModeCase& e = i == axis ? c : kExpMapModeCases[2];
                EXPECT_NEAR(k->GetInTangent().GetExpMap()[i], e.interiorIn * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(k->GetOutTangent().GetExpMap()[i], e.interiorOut * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(p->GetOutTangent().GetExpMap()[i], e.firstOut * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(n->GetInTangent().GetExpMap()[i], e.lastIn * scale[i], 1e-9) << "component " << i;
            }
            // The quaternion of each tangent stays the exponential of its vector.
            EXPECT_TRUE(
                SameRotation(k->GetOutTangent().GetQuaternion(), k->GetOutTangent().GetExpMap().ToQuaternion(), 1e-12));
        }
    }
}

TEST(ExpMapSplineTest, InterpolatesTheVectorsNotTheRotations)
{
    ExpMapSpline curve;
    auto a = MakeExpMapKey(0.0, Real3(0, 0, 0));
    auto b = MakeExpMapKey(10.0, Real3(0, 0, 3));
    for (ExpMapControlPoint* key : { a.get(), b.get() }) {
        // Linear tangents on every axis make the vector move evenly, so time 5 of 10 gives exactly
        // half of it.
        key->SetXTangentMode(0);
        key->SetYTangentMode(0);
        key->SetZTangentMode(0);
        curve.AddControlPoint(key);
    }
    const QuatExpMap middle = curve.Evaluate(5.0);
    EXPECT_TRUE(Near(middle.GetExpMap(), Real3(0, 0, 1.5), 1e-12));
    EXPECT_TRUE(SameRotation(middle.GetQuaternion(), RotationAbout(kZ, 1.5), 1e-12));

    // Beyond half a turn the vector keeps growing instead of wrapping round.
    b->SetValue(QuatExpMap(Real3(0, 0, 3 * Pi)));
    // As rotations, 3 Pi and Pi are the same, and interpolating those would give Pi / 2. The
    // vector keeps the full turns, so its middle is 1.5 Pi.
    EXPECT_TRUE(Near(curve.Evaluate(5.0).GetExpMap(), Real3(0, 0, 1.5 * Pi), 1e-12));
}

TEST(ExpMapSplineTest, StepAxisHoldsTheEarlierVector)
{
    ExpMapSpline curve;
    auto a = MakeExpMapKey(0.0, Real3(0.1, 0.2, 0.3));
    auto b = MakeExpMapKey(2.0, Real3(1.1, 1.2, 1.3));
    for (ExpMapControlPoint* key : { a.get(), b.get() }) {
        key->SetXTangentMode(0);
        key->SetYTangentMode(0);
        key->SetZTangentMode(0);
        curve.AddControlPoint(key);
    }
    // The earlier key's mode governs the segment after it, so Y stays at 0.2 halfway while X and Z
    // reach their means 0.6 and 0.8.
    a->SetYTangentMode(3);
    EXPECT_TRUE(Near(curve.Evaluate(1.0).GetExpMap(), Real3(0.6, 0.2, 0.8), 1e-12));
    // The held value ends exactly at the next key: at time 2 the Y component is already 1.2.
    EXPECT_TRUE(Near(curve.Evaluate(2.0).GetExpMap(), Real3(1.1, 1.2, 1.3), 0.0));
    EXPECT_TRUE(Near(curve.Evaluate(-1.0).GetExpMap(), Real3(0.1, 0.2, 0.3), 0.0));
}

} // namespace
} // namespace velk::spline
