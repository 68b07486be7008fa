#include "spline/TCBSpline.h"
#include "spline/QuatControlPoint.h"
#include "spline/TCBControlPoint.h"

#include "SplineExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace velk::spline {
namespace {

using maths::Real3;
using test::Near;

std::unique_ptr<TCBControlPoint> MakeKey(double time, const Real3& value)
{
    auto key = std::make_unique<TCBControlPoint>();
    key->SetTime(time);
    key->SetValue(value);
    return key;
}

void SetModes(TCBControlPoint& key, int mode)
{
    key.SetXTangentMode(mode);
    key.SetYTangentMode(mode);
    key.SetZTangentMode(mode);
}

TEST(TCBSplineTest, DefaultsOfCurveAndKey)
{
    TCBSpline curve;
    TCBControlPoint key;
    EXPECT_EQ(curve.GetName(), "TCBSpline");
    EXPECT_EQ(key.GetName(), "TCBControlPoint");
    EXPECT_EQ(key.GetTime(), -1.0);
    EXPECT_TRUE(Near(key.GetValue(), Real3(0, 0, 0), 0.0));
    EXPECT_EQ(key.GetXTangentMode(), 2);
    EXPECT_EQ(key.GetYTangentMode(), 2);
    EXPECT_EQ(key.GetZTangentMode(), 2);
    EXPECT_EQ(key.GetTension(), 0.0);
    EXPECT_EQ(key.GetContinuity(), 0.0);
    EXPECT_EQ(key.GetBias(), 0.0);
}

TEST(TCBSplineTest, IdsCountPerKeyKind)
{
    TCBControlPoint first;
    QuatControlPoint otherKind;
    TCBControlPoint second;
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
}

// Keys P, K, N at times 0, 1 and 3 carry the values 1, 2, 6 on X, ten times that on Y and a hundred
// times on Z. One axis at a time is switched from the default mode 2 to the mode under test on all
// three keys; the other axes must keep the mode-2 tangents.
struct ModeCase {
    int mode;
    double interiorIn;
    double interiorOut;
    double firstOut;
    double lastIn;
};

// Weights around K: in 2 * 1 / 3, out 2 * 2 / 3. Tension 0.5, continuity 0.25, bias -0.5 on every key.
const ModeCase kModeCases[] = {
    { 0, 1.0, 4.0, 1.0, 4.0 },
    { 1, 0.0, 0.0, 0.0, 0.0 },
    { 2, 5.0 / 3.0, 10.0 / 3.0, 1.0, 4.0 },
    { 3, 5.0 / 3.0, 10.0 / 3.0, 1.0, 4.0 }, // step keeps whatever the tangents were (mode 2 here)
    { 4, 1.3125, 5.125 / 3.0, 1.0, 4.0 },
};
const ModeCase kSplineMode = kModeCases[2];

TEST(TCBSplineTest, EachAxisFollowsItsOwnTangentMode)
{
    const double scale[3] = { 1.0, 10.0, 100.0 };
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (const ModeCase& c : kModeCases) {
            SCOPED_TRACE(::testing::Message() << "axis " << axis << " mode " << c.mode);
            TCBSpline curve;
            auto p = MakeKey(0.0, Real3(1, 10, 100));
            auto k = MakeKey(1.0, Real3(2, 20, 200));
            auto n = MakeKey(3.0, Real3(6, 60, 600));
            for (TCBControlPoint* key : { p.get(), k.get(), n.get() }) {
                key->SetTension(0.5);
                key->SetContinuity(0.25);
                key->SetBias(-0.5);
                curve.AddControlPoint(key);
            }
            for (TCBControlPoint* key : { p.get(), k.get(), n.get() }) {
                if (axis == 0) {
                    key->SetXTangentMode(c.mode);
                } else if (axis == 1) {
                    key->SetYTangentMode(c.mode);
                } else {
                    key->SetZTangentMode(c.mode);
                }
            }
            for (unsigned i = 0; i < 3; ++i) {
                const ModeCase& e = i == axis ? c : kSplineMode;
                EXPECT_NEAR(k->GetInTangent()[i], e.interiorIn * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(k->GetOutTangent()[i], e.interiorOut * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(p->GetOutTangent()[i], e.firstOut * scale[i], 1e-9) << "component " << i;
                EXPECT_NEAR(n->GetInTangent()[i], e.lastIn * scale[i], 1e-9) << "component " << i;
            }
            // An end key has a single tangent; the other side is never written.
            EXPECT_TRUE(Near(p->GetInTangent(), Real3(0, 0, 0), 0.0));
            EXPECT_TRUE(Near(n->GetOutTangent(), Real3(0, 0, 0), 0.0));
        }
    }
}

TEST(TCBSplineTest, StepModeKeepsTangentsWhenNeighboursMove)
{
    TCBSpline curve;
    auto p = MakeKey(0.0, Real3(0, 0, 0));
    auto k = MakeKey(1.0, Real3(1, 1, 1));
    auto n = MakeKey(2.0, Real3(2, 2, 2));
    for (TCBControlPoint* key : { p.get(), k.get(), n.get() }) {
        curve.AddControlPoint(key);
    }
    k->SetXTangentMode(3);
    n->SetValue(Real3(10, 10, 10));
    EXPECT_NEAR(k->GetOutTangent()[0], 1.0, 1e-12);
    EXPECT_NEAR(k->GetOutTangent()[1], 5.0, 1e-12); // (10 - 0) / 2, mode 2
}

TEST(TCBSplineTest, SetValueRecomputesBothNeighbours)
{
    TCBSpline curve;
    auto p = MakeKey(0.0, Real3(0, 0, 0));
    auto k = MakeKey(1.0, Real3(1, 0, 0));
    auto n = MakeKey(2.0, Real3(2, 0, 0));
    for (TCBControlPoint* key : { p.get(), k.get(), n.get() }) {
        curve.AddControlPoint(key);
    }
    k->SetValue(Real3(5, 0, 0));
    EXPECT_TRUE(Near(p->GetOutTangent(), Real3(5, 0, 0)));
    EXPECT_TRUE(Near(n->GetInTangent(), Real3(-3, 0, 0)));
    EXPECT_TRUE(Near(k->GetInTangent(), Real3(1, 0, 0)));
}

TEST(TCBSplineTest, TwoKeysInSplineModeInterpolateTheDifference)
{
    TCBSpline curve;
    auto a = MakeKey(0.0, Real3(0, 0, 0));
    auto b = MakeKey(10.0, Real3(10, 0, 0));
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    EXPECT_TRUE(Near(a->GetOutTangent(), Real3(10, 0, 0)));
    EXPECT_TRUE(Near(b->GetInTangent(), Real3(10, 0, 0)));
    EXPECT_TRUE(Near(curve.Evaluate(5.0), Real3(5, 0, 0)));
    EXPECT_TRUE(Near(curve.Evaluate(2.5), Real3(2.5, 0, 0)));
}

TEST(TCBSplineTest, HermiteWeighsEachTangentOnItsOwnSide)
{
    // A leaves flat, B arrives with the tangent 10: x(u) = 10 (h01 + h11) = 10 (2u^2 - u^3).
    TCBSpline curve;
    auto a = MakeKey(0.0, Real3(0, 0, 0));
    auto b = MakeKey(10.0, Real3(10, 0, 0));
    SetModes(*a, 1);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    EXPECT_NEAR(curve.Evaluate(5.0)[0], 3.75, 1e-12);
    EXPECT_NEAR(curve.Evaluate(2.5)[0], 10.0 * (2 * 0.0625 - 0.015625), 1e-12);
}

TEST(TCBSplineTest, StepAxisHoldsTheEarlierValue)
{
    TCBSpline curve;
    auto a = MakeKey(0.0, Real3(1, 2, 3));
    auto b = MakeKey(10.0, Real3(11, 12, 13));
    SetModes(*a, 0);
    SetModes(*b, 0);
    a->SetXTangentMode(3);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    EXPECT_TRUE(Near(curve.Evaluate(5.0), Real3(1, 7, 8)));
    EXPECT_TRUE(Near(curve.Evaluate(9.999), Real3(1, 11.999, 12.999), 1e-9));
    EXPECT_TRUE(Near(curve.Evaluate(10.0), Real3(11, 12, 13)));
}

TEST(TCBSplineTest, OutsideTheKeysTheEndValuesHold)
{
    TCBSpline curve;
    auto a = MakeKey(2.0, Real3(1, 2, 3));
    auto b = MakeKey(4.0, Real3(4, 5, 6));
    curve.AddControlPoint(a.get());
    EXPECT_TRUE(Near(curve.Evaluate(-100.0), Real3(1, 2, 3), 0.0));
    EXPECT_TRUE(Near(curve.Evaluate(100.0), Real3(1, 2, 3), 0.0));
    curve.AddControlPoint(b.get());
    EXPECT_TRUE(Near(curve.Evaluate(0.0), Real3(1, 2, 3), 0.0));
    EXPECT_TRUE(Near(curve.Evaluate(2.0), Real3(1, 2, 3), 0.0));
    EXPECT_TRUE(Near(curve.Evaluate(4.0), Real3(4, 5, 6), 0.0));
    EXPECT_TRUE(Near(curve.Evaluate(1e300), Real3(4, 5, 6), 0.0));
}

TEST(TCBSplineTest, TimesChangedWithoutUpdateAreReadAsTheListStands)
{
    TCBSpline curve;
    std::vector<std::unique_ptr<TCBControlPoint>> keys;
    for (int i = 0; i < 6; ++i) {
        keys.push_back(MakeKey(2.0 * i, Real3(i, 0, 0)));
        SetModes(*keys.back(), 1);
        curve.AddControlPoint(keys.back().get());
    }
    // Times now read 0, 9, 4, 6, 8, 10: the first key later than 5 is the second in the list.
    keys[1]->SetTimeNoUpdate(9.0);
    const double u = 5.0 / 9.0;
    EXPECT_NEAR(curve.Evaluate(5.0)[0], 3 * u * u - 2 * u * u * u, 1e-12);

    curve.Update();
    EXPECT_EQ(curve.GetControlPoints()[4], keys[1].get());
    EXPECT_NEAR(curve.Evaluate(5.0)[0], 2.5, 1e-12); // keys 2 and 3 now bracket 5, flat, halfway

    // A first key moved past the last one leaves the curve without a value until the next update.
    keys[0]->SetTimeNoUpdate(20.0);
    EXPECT_TRUE(Near(curve.Evaluate(5.0), Real3(0, 0, 0), 0.0));
    EXPECT_EQ(curve.GetStartTime(), 20.0);
    curve.Update();
    EXPECT_EQ(curve.GetEndTime(), 20.0);
    EXPECT_FALSE(Near(curve.Evaluate(5.0), Real3(0, 0, 0), 0.0));
}

// A curve remembers where its last read fell, so that reading frame after frame need not search: a read gives the
// same value to the bit whatever was read before it, read forwards, backwards or far away, on keys sharing a time,
// and after a key left the curve.
TEST(TCBSplineTest, AReadGivesTheSameValueWhateverWasReadBefore)
{
    const std::vector<double> times = { 0.0, 2.0, 2.0, 5.0, 9.0, 9.5, 20.0 };
    TCBSpline walked;
    TCBSpline fresh;
    std::vector<std::unique_ptr<TCBControlPoint>> keys;
    for (std::size_t i = 0; i < times.size(); ++i) {
        for (TCBSpline* curve : { &walked, &fresh }) {
            keys.push_back(MakeKey(times[i], Real3(std::sin(1.3 * i), 0.5 * i, -std::cos(0.7 * i))));
            curve->AddControlPoint(keys.back().get());
        }
    }
    std::vector<double> reads;
    for (double t = -1.0; t <= 21.0; t += 0.25) {
        reads.push_back(t);
    }
    for (double t = 21.0; t >= -1.0; t -= 0.5) {
        reads.push_back(t);
    }
    for (double t : { 9.25, 2.0, 19.0, 2.0, 0.5, 9.5, 5.0, 4.999, 20.0 }) {
        reads.push_back(t);
    }
    const auto expectSame = [&walked, &fresh](double t) {
        // The fresh curve's last read is far away, so each of its reads searches.
        fresh.Evaluate(t < 10.0 ? 19.5 : 0.5);
        const Real3 a = walked.Evaluate(t);
        const Real3 b = fresh.Evaluate(t);
        for (unsigned axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(a[axis], b[axis]) << "at " << t << ", axis " << axis;
        }
    };
    for (double t : reads) {
        expectSame(t);
    }
    // The last segment read lies past the end of the shorter list.
    walked.Evaluate(19.0);
    walked.RemoveControlPoint(keys[keys.size() - 2].get());
    fresh.RemoveControlPoint(keys[keys.size() - 1].get());
    for (double t : { 19.0, 15.0, 9.75, 1.0 }) {
        expectSame(t);
    }
}

TEST(TCBSplineTest, AppendDefersSortingAndTangentsToUpdate)
{
    TCBSpline curve;
    auto late = MakeKey(10.0, Real3(10, 0, 0));
    auto early = MakeKey(0.0, Real3(0, 0, 0));
    ASSERT_TRUE(curve.AppendControlPoint(late.get()));
    ASSERT_TRUE(curve.AppendControlPoint(early.get()));
    EXPECT_FALSE(curve.AppendControlPoint(nullptr));
    EXPECT_EQ(curve.GetControlPoints()[0], late.get());
    EXPECT_TRUE(Near(early->GetOutTangent(), Real3(0, 0, 0), 0.0));
    curve.Update();
    EXPECT_EQ(curve.GetControlPoints()[0], early.get());
    EXPECT_TRUE(Near(curve.Evaluate(5.0), Real3(5, 0, 0)));
}

TEST(TCBSplineTest, KeysSharingOneTimeGetFiniteTangents)
{
    TCBSpline curve;
    std::vector<std::unique_ptr<TCBControlPoint>> keys;
    for (double x : { 1.0, 2.0, 3.0 }) {
        keys.push_back(MakeKey(4.0, Real3(x, 0, 0)));
        curve.AddControlPoint(keys.back().get());
    }
    for (const auto& key : keys) {
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(key->GetInTangent()[i]));
            EXPECT_TRUE(std::isfinite(key->GetOutTangent()[i]));
        }
    }
}

TEST(TCBSplineTest, LengthSumsChordsOverTheKeyRange)
{
    TCBSpline curve;
    EXPECT_EQ(curve.GetLength(10), 0.0);
    auto a = MakeKey(1.0, Real3(0, 0, 0));
    auto b = MakeKey(3.0, Real3(3, 4, 0));
    SetModes(*a, 0);
    SetModes(*b, 0);
    curve.AddControlPoint(a.get());
    EXPECT_EQ(curve.GetLength(10), 0.0);
    curve.AddControlPoint(b.get());
    EXPECT_NEAR(curve.GetLength(100), 5.0, 1e-9);
    EXPECT_NEAR(curve.GetLength(7), 5.0, 1e-9);

    // A bend: one chord cuts the corner, two or more follow it; zero and negative counts mean two.
    auto c = MakeKey(5.0, Real3(6, 0, 0));
    SetModes(*c, 0);
    curve.AddControlPoint(c.get());
    EXPECT_NEAR(curve.GetLength(1), 6.0, 1e-9);
    EXPECT_NEAR(curve.GetLength(2), 10.0, 1e-9);
    EXPECT_EQ(curve.GetLength(0), curve.GetLength(2));
    EXPECT_EQ(curve.GetLength(-3), curve.GetLength(2));
    EXPECT_NEAR(curve.GetLength(50), 10.0, 1e-6);
}

} // namespace
} // namespace velk::spline
