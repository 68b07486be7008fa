/*
 * Checks how curves of single numbers, double and int, turn keys into values: the tangents each
 * mode yields, when they are recomputed, and what Evaluate returns between, at and beyond the
 * keys. The tests own their keys through unique_ptr and hand the curve raw pointers. Setters
 * called on a key afterwards change what the curve returns, so several expectations hold without a
 * call to Update.
 */
#include "spline/DoubleControlPoint.h"
#include "spline/DoubleSpline.h"
#include "spline/IntControlPoint.h"
#include "spline/IntSpline.h"

#include <gtest/gtest.h>

#include <memory>

namespace velk::spline {
namespace {

std::unique_ptr<DoubleControlPoint> MakeDoubleKey(double time, double value)
{
    auto key = std::make_unique<DoubleControlPoint>();
    key->SetTime(time);
    key->SetValue(value);
    return key;
}

std::unique_ptr<IntControlPoint> MakeIntKey(double time, int value)
{
    auto key = std::make_unique<IntControlPoint>();
    key->SetTime(time);
    key->SetValue(value);
    return key;
}

// Keys P, K, N at times 0, 1 and 3 with the values 1, 2 and 6; tension 0.5, continuity 0.25,
// bias -0.5. The curve's Update computes the mode-2 tangents first, then each key gets the mode.
struct DoubleModeCase {
    int mode;
    double interiorIn;
    double interiorOut;
    double firstOut;
    double lastIn;
};

// Mode 4 at K, incoming: 0.5 * 0.75 * 0.5 / 2 * (2 - 1) + 0.5 * 1.25 * 1.5 / 2 * (6 - 2) =
// 1.96875, times the spacing weight 2 * 1 / 3 gives 1.3125. Mode 2 takes (6 - 1) / 2 = 2.5 with
// the weights 2/3 and 4/3.
const DoubleModeCase kDoubleModeCases[] = {
    { 0, 1.0, 4.0, 1.0, 4.0 },
    { 1, 0.0, 0.0, 0.0, 0.0 },
    { 2, 5.0 / 3.0, 10.0 / 3.0, 1.0, 4.0 },
    { 3, 5.0 / 3.0, 10.0 / 3.0, 1.0, 4.0 }, // step keeps whatever the tangents were (mode 2 here)
    { 4, 1.3125, 5.125 / 3.0, 1.0, 4.0 },
};

TEST(DoubleSplineTest, TangentsFollowTheKeyMode)
{
    for (const DoubleModeCase& c : kDoubleModeCases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        DoubleSpline curve;
        auto p = MakeDoubleKey(0.0, 1.0);
        auto k = MakeDoubleKey(1.0, 2.0);
        auto n = MakeDoubleKey(3.0, 6.0);
        for (DoubleControlPoint* key : { p.get(), k.get(), n.get() }) {
            key->SetTension(0.5);
            key->SetContinuity(0.25);
            key->SetBias(-0.5);
            curve.AddControlPoint(key);
        }
        curve.Update();
        for (DoubleControlPoint* key : { p.get(), k.get(), n.get() }) {
            key->SetTangentMode(c.mode);
        }
        EXPECT_NEAR(k->GetInTangent(), c.interiorIn, 1e-12);
        EXPECT_NEAR(k->GetOutTangent(), c.interiorOut, 1e-12);
        EXPECT_NEAR(p->GetOutTangent(), c.firstOut, 1e-12);
        EXPECT_NEAR(n->GetInTangent(), c.lastIn, 1e-12);
        // The outer side of an end key has no segment, so it stays exactly zero in every mode.
        EXPECT_EQ(p->GetInTangent(), 0.0);
        EXPECT_EQ(n->GetOutTangent(), 0.0);
    }
}

TEST(DoubleSplineTest, AddedKeysKeepTheirTangentsUntilASetterRuns)
{
    DoubleSpline curve;
    auto a = MakeDoubleKey(0.0, 0.0);
    auto b = MakeDoubleKey(10.0, 10.0);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    EXPECT_EQ(a->GetOutTangent(), 0.0);
    EXPECT_EQ(b->GetInTangent(), 0.0);
    // Zero tangents: x(u) = 10 (3u^2 - 2u^3).
    EXPECT_NEAR(curve.Evaluate(2.5), 1.5625, 1e-12);

    // The setter recomputes only its own key: a gets the difference 10 - 0, while b keeps its zero
    // tangent.
    a->SetTangentMode(0);
    EXPECT_EQ(a->GetOutTangent(), 10.0);
    EXPECT_EQ(b->GetInTangent(), 0.0);
    // Now x(u) = 10 (h01 + h10).
    EXPECT_NEAR(curve.Evaluate(2.5), 2.96875, 1e-12);

    // Re-timing and removing only re-sort.
    b->SetTime(20.0);
    EXPECT_EQ(b->GetInTangent(), 0.0);
    auto c = MakeDoubleKey(5.0, 3.0);
    curve.AddControlPoint(c.get());
    EXPECT_EQ(c->GetInTangent(), 0.0);
    EXPECT_EQ(c->GetOutTangent(), 0.0);
    // The next key is now c with value 3, yet a keeps the 10 computed against b.
    EXPECT_EQ(a->GetOutTangent(), 10.0);
}

TEST(DoubleSplineTest, StepKeyHoldsItsValueUntilTheNext)
{
    DoubleSpline curve;
    auto a = MakeDoubleKey(0.0, 1.0);
    auto b = MakeDoubleKey(4.0, 9.0);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    curve.Update();
    a->SetTangentMode(3);
    // The mode of the segment's earlier key decides, so b's own mode plays no part here.
    EXPECT_EQ(curve.Evaluate(3.999), 1.0);
    EXPECT_EQ(curve.Evaluate(4.0), 9.0);
    EXPECT_EQ(curve.Evaluate(-2.0), 1.0);
    EXPECT_EQ(curve.Evaluate(40.0), 9.0);
}

TEST(IntSplineTest, HoldsTheEarlierValueBetweenKeys)
{
    IntSpline curve;
    EXPECT_EQ(curve.GetInterpolationMode(), 1);
    auto a = MakeIntKey(0.0, 2);
    auto b = MakeIntKey(10.0, 5);
    // Added in reverse time order; the reads below need the curve to have sorted the keys.
    curve.AddControlPoint(b.get());
    curve.AddControlPoint(a.get());
    struct Case {
        double time;
        int value;
    };
    // A linear blend would give about 4.97 at 9.9; the expected 2 rules out blending and rounding.
    for (const Case& c :
        { Case { -1.0, 2 }, Case { 0.0, 2 }, Case { 5.0, 2 }, Case { 9.9, 2 }, Case { 10.0, 5 }, Case { 1e9, 5 } }) {
        EXPECT_EQ(curve.Evaluate(c.time), c.value) << "time " << c.time;
    }
    a->SetValue(7);
    EXPECT_EQ(curve.Evaluate(9.9), 7);
    // This moves a behind b, so the order becomes 5 at time 10, then 7 at time 20, without an
    // Update.
    a->SetTime(20.0);
    EXPECT_EQ(curve.Evaluate(15.0), 5);
    EXPECT_EQ(curve.Evaluate(20.0), 7);
}

} // namespace
} // namespace velk::spline
