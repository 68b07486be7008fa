// Key-list behaviours every curve kind shares, run once per kind.

#include "spline/DoubleControlPoint.h"
#include "spline/DoubleSpline.h"
#include "spline/ExpMapControlPoint.h"
#include "spline/ExpMapSpline.h"
#include "spline/IntControlPoint.h"
#include "spline/IntSpline.h"
#include "spline/QuatControlPoint.h"
#include "spline/QuatSpline.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace velk::spline {
namespace {

// Each kind gives the shared tests its curve and key classes, their node type numbers, a test for
// the neutral value, sample values and an exact comparison. A new kind needs these same members
// and an entry in AllKinds.
struct TCBKind {
    using Curve = TCBSpline;
    using Key = TCBControlPoint;
    static constexpr int kCurveType = 34;
    static constexpr int kKeyType = 47;
    static bool IsNeutral(const Curve& curve, double time) { return curve.Evaluate(time) == maths::Real3(0, 0, 0); }
    // The second and third components bend with x, so the interpolated shape depends on the
    // tangents and not just on the key values.
    static maths::Real3 ValueAt(double x) { return maths::Real3(x, x * x, std::sin(x)); }
    static bool SameValue(const maths::Real3& a, const maths::Real3& b) { return a == b; }
};

struct QuatKind {
    using Curve = QuatSpline;
    using Key = QuatControlPoint;
    static constexpr int kCurveType = 35;
    static constexpr int kKeyType = 48;
    static bool IsNeutral(const Curve& curve, double time)
    {
        // Neutral for a rotation is the identity, whose w is 1, and not four zeros.
        return curve.Evaluate(time) == maths::Quaternion(0, 0, 0, 1);
    }
    static maths::Quaternion ValueAt(double x) { return maths::Real3(0.3 * x, std::sin(x), 0.1).ToQuaternion(); }
    static bool SameValue(const maths::Quaternion& a, const maths::Quaternion& b) { return a == b; }
};

struct ExpMapKind {
    using Curve = ExpMapSpline;
    using Key = ExpMapControlPoint;
    static constexpr int kCurveType = 37;
    static constexpr int kKeyType = 36;
    // The value holds a vector and a quaternion for the same rotation, so both have to be neutral:
    // a zero vector and the identity.
    static bool IsNeutral(const Curve& curve, double time)
    {
        const maths::QuatExpMap value = curve.Evaluate(time);
        return value.GetExpMap() == maths::Real3(0, 0, 0) && value.GetQuaternion() == maths::Quaternion(0, 0, 0, 1);
    }
    static maths::QuatExpMap ValueAt(double x) { return maths::QuatExpMap(0.2 * x, std::cos(x), -0.1 * x); }
    static bool SameValue(const maths::QuatExpMap& a, const maths::QuatExpMap& b)
    {
        return a.GetExpMap() == b.GetExpMap() && a.GetQuaternion() == b.GetQuaternion();
    }
};

struct DoubleKind {
    using Curve = DoubleSpline;
    using Key = DoubleControlPoint;
    static constexpr int kCurveType = 55;
    static constexpr int kKeyType = 57;
    static bool IsNeutral(const Curve& curve, double time) { return curve.Evaluate(time) == 0.0; }
    // Falls and then rises over the key times used: 0 at time 0, -2 at 1, 0 again at 3 and 6.75 at
    // 4.5.
    static double ValueAt(double x) { return x * x - 3.0 * x; }
    static bool SameValue(double a, double b) { return a == b; }
};

struct IntKind {
    using Curve = IntSpline;
    using Key = IntControlPoint;
    static constexpr int kCurveType = 39;
    static constexpr int kKeyType = 38;
    static bool IsNeutral(const Curve& curve, double time) { return curve.Evaluate(time) == 0; }
    // The remainder makes the values jump instead of growing steadily: time 1 gives 7 % 5 = 2,
    // time 3 gives 21 % 5 = 1 and time 12 gives 84 % 5 = 4.
    static int ValueAt(double x) { return static_cast<int>(x * 7.0) % 5; }
    static bool SameValue(int a, int b) { return a == b; }
};

// The tests own the keys through unique_ptr while a curve only links to them, so either side may
// be destroyed first. MakeKey sets the time at once because a curve refuses a key whose time is
// still unset.
template <class Kind> class CurveKeysTest : public ::testing::Test {
protected:
    using Curve = typename Kind::Curve;
    using Key = typename Kind::Key;

    static std::unique_ptr<Key> MakeKey(double time)
    {
        auto key = std::make_unique<Key>();
        key->SetTime(time);
        return key;
    }
};

using AllKinds = ::testing::Types<TCBKind, QuatKind, ExpMapKind, DoubleKind, IntKind>;
// Every test below is built and run once for each kind in the list.
TYPED_TEST_SUITE(CurveKeysTest, AllKinds);

TYPED_TEST(CurveKeysTest, AddRefusesNullAndKeysWithoutAValidTime)
{
    typename TypeParam::Curve curve;
    auto attached = TestFixture::MakeKey(2.0);
    ASSERT_TRUE(curve.AddControlPoint(attached.get()));

    EXPECT_FALSE(curve.AddControlPoint(nullptr));
    // Negative times are refused however small, and so is NaN, which compares false with
    // everything and could not be sorted. A refused key must stay without a curve.
    for (double time : { -1.0, -1e-9, std::numeric_limits<double>::quiet_NaN() }) {
        auto key = std::make_unique<typename TypeParam::Key>();
        key->SetTime(time);
        EXPECT_FALSE(curve.AddControlPoint(key.get())) << "time " << time;
        EXPECT_EQ(key->GetSpline(), nullptr);
    }
    // A new key's time is -1 until set.
    typename TypeParam::Key fresh;
    EXPECT_EQ(fresh.GetTime(), -1.0);
    EXPECT_FALSE(curve.AddControlPoint(&fresh));

    // The refusals above must leave the list as it was, holding just the first key.
    ASSERT_EQ(curve.GetControlPoints().size(), 1u);
    EXPECT_EQ(curve.GetControlPoints()[0], attached.get());
}

TYPED_TEST(CurveKeysTest, KeysStaySortedByTimeThroughAddAndSetTime)
{
    typename TypeParam::Curve curve;
    auto late = TestFixture::MakeKey(5.0);
    auto early = TestFixture::MakeKey(0.0);
    auto middle = TestFixture::MakeKey(3.0);
    // An empty curve reports -1 for both ends, the same number an unset key carries, since real
    // key times start at 0.
    EXPECT_EQ(curve.GetStartTime(), -1.0);
    EXPECT_EQ(curve.GetEndTime(), -1.0);
    ASSERT_TRUE(curve.AddControlPoint(late.get()));
    ASSERT_TRUE(curve.AddControlPoint(early.get()));
    ASSERT_TRUE(curve.AddControlPoint(middle.get()));
    EXPECT_EQ(late->GetSpline(), &curve);

    // This is a reference to the curve's own list, so the checks after SetTime see the new order
    // without fetching it again.
    const auto& keys = curve.GetControlPoints();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], early.get());
    EXPECT_EQ(keys[1], middle.get());
    EXPECT_EQ(keys[2], late.get());
    EXPECT_EQ(curve.GetStartTime(), 0.0);
    EXPECT_EQ(curve.GetEndTime(), 5.0);

    // Moving an attached key makes the curve sort again: times 0, 3, 5 become 3, 5, 9, and the
    // first key ends up last.
    early->SetTime(9.0);
    EXPECT_EQ(keys[0], middle.get());
    EXPECT_EQ(keys[2], early.get());
    EXPECT_EQ(curve.GetEndTime(), 9.0);
}

TYPED_TEST(CurveKeysTest, RemoveDetachesOnlyHeldKeys)
{
    typename TypeParam::Curve curve;
    typename TypeParam::Curve other;
    auto a = TestFixture::MakeKey(1.0);
    auto b = TestFixture::MakeKey(2.0);
    auto stranger = TestFixture::MakeKey(3.0);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    other.AddControlPoint(stranger.get());

    EXPECT_FALSE(curve.RemoveControlPoint(nullptr));
    // A key held by another curve is refused, and its link to that curve must survive the attempt.
    EXPECT_FALSE(curve.RemoveControlPoint(stranger.get()));
    EXPECT_EQ(stranger->GetSpline(), &other);

    EXPECT_TRUE(curve.RemoveControlPoint(a.get()));
    EXPECT_EQ(a->GetSpline(), nullptr);
    // The second removal fails because the key no longer belongs to this curve.
    EXPECT_FALSE(curve.RemoveControlPoint(a.get()));
    ASSERT_EQ(curve.GetControlPoints().size(), 1u);
    EXPECT_EQ(curve.GetControlPoints()[0], b.get());
}

TYPED_TEST(CurveKeysTest, DestroyingEitherSideLeavesNoDanglingLink)
{
    auto survivor = TestFixture::MakeKey(1.0);
    {
        typename TypeParam::Curve curve;
        curve.AddControlPoint(survivor.get());
        {
            // The inner scope destroys a key while the curve lives, and the key must take itself
            // out of the list. The outer scope then destroys the curve while a key lives, and the
            // key's link must become null.
            auto doomed = TestFixture::MakeKey(2.0);
            curve.AddControlPoint(doomed.get());
            ASSERT_EQ(curve.GetControlPoints().size(), 2u);
        }
        ASSERT_EQ(curve.GetControlPoints().size(), 1u);
        EXPECT_EQ(curve.GetControlPoints()[0], survivor.get());
    }
    EXPECT_EQ(survivor->GetSpline(), nullptr);

    typename TypeParam::Curve curve;
    curve.AddControlPoint(survivor.get());
    // Clear detaches the keys but does not destroy them, so the survivor can still be asked for
    // its curve.
    curve.Clear();
    EXPECT_TRUE(curve.GetControlPoints().empty());
    EXPECT_EQ(survivor->GetSpline(), nullptr);
}

// Keys added while the upkeep is held stay in the order they came until the outermost hold ends, which sorts them.
// A curve destroyed before its hold lets the hold go (under the address checker, the hold's end would otherwise
// update the freed curve).
TYPED_TEST(CurveKeysTest, HeldUpkeepIsDoneWhenTheOutermostHoldEnds)
{
    using Hold = typename TypeParam::Curve::UpkeepHold;
    typename TypeParam::Curve curve;
    auto late = TestFixture::MakeKey(5.0);
    auto early = TestFixture::MakeKey(1.0);
    {
        // Holds nest: when the inner one ends the outer one still blocks the sorting, so the key
        // at time 5 stays ahead of the key at time 1 until the outer scope closes.
        const Hold outer(curve);
        {
            const Hold inner(curve);
            ASSERT_TRUE(curve.AddControlPoint(late.get()));
            ASSERT_TRUE(curve.AddControlPoint(early.get()));
        }
        EXPECT_TRUE(curve.IsUpkeepHeld());
        EXPECT_EQ(curve.GetControlPoints()[0], late.get());
    }
    EXPECT_FALSE(curve.IsUpkeepHeld());
    ASSERT_EQ(curve.GetControlPoints().size(), 2u);
    EXPECT_EQ(curve.GetControlPoints()[0], early.get());
    EXPECT_TRUE(curve.KeysInOrder());

    auto doomed = std::make_unique<typename TypeParam::Curve>();
    // The curve is destroyed by reset while this hold still exists, and the hold itself ends only
    // when the test returns.
    const Hold outlived(*doomed);
    doomed.reset();
}

TYPED_TEST(CurveKeysTest, AKeyBelongsToOneCurveOnce)
{
    typename TypeParam::Curve first;
    auto key = TestFixture::MakeKey(1.0);
    ASSERT_TRUE(first.AddControlPoint(key.get()));
    // Adding a key to the curve that already holds it succeeds but must not list it twice.
    ASSERT_TRUE(first.AddControlPoint(key.get()));
    EXPECT_EQ(first.GetControlPoints().size(), 1u);

    {
        typename TypeParam::Curve second;
        // Adding the key to another curve moves it: the first curve loses it without a separate
        // call to remove it.
        ASSERT_TRUE(second.AddControlPoint(key.get()));
        EXPECT_TRUE(first.GetControlPoints().empty());
        EXPECT_EQ(key->GetSpline(), &second);
    }
    // Destroying the second curve detached the key; destroying the key must now touch neither curve.
    EXPECT_EQ(key->GetSpline(), nullptr);
    key.reset();
    EXPECT_TRUE(first.GetControlPoints().empty());
}

TYPED_TEST(CurveKeysTest, EmptyCurvesAndUnusableTimesGiveTheNeutralValue)
{
    typename TypeParam::Curve curve;
    EXPECT_TRUE(TypeParam::IsNeutral(curve, 0.0));
    // With no keys there is nothing to hold or interpolate, so the time asked for makes no
    // difference.
    EXPECT_TRUE(TypeParam::IsNeutral(curve, 10.0));
    auto a = TestFixture::MakeKey(1.0);
    auto b = TestFixture::MakeKey(2.0);
    curve.AddControlPoint(a.get());
    curve.AddControlPoint(b.get());
    // Here the curve does have keys, but NaN falls in no segment, so the neutral value is
    // returned.
    EXPECT_TRUE(TypeParam::IsNeutral(curve, std::numeric_limits<double>::quiet_NaN()));
}

TYPED_TEST(CurveKeysTest, KeysWithEqualTimesKeepTheCurveUsable)
{
    typename TypeParam::Curve curve;
    auto a = TestFixture::MakeKey(0.0);
    auto b = TestFixture::MakeKey(5.0);
    auto c = TestFixture::MakeKey(5.0);
    auto d = TestFixture::MakeKey(5.0);
    auto e = TestFixture::MakeKey(10.0);
    for (auto* key : { a.get(), b.get(), c.get(), d.get(), e.get() }) {
        ASSERT_TRUE(curve.AddControlPoint(key));
    }
    const auto& keys = curve.GetControlPoints();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys.front(), a.get());
    EXPECT_EQ(keys.back(), e.get());
    // Three keys at time 5 leave segments of zero length, where dividing by the length would fail.
    // The results are not compared, because which of the three values applies is left open; the
    // calls only have to return.
    for (double t : { 2.5, 5.0, 7.5 }) {
        curve.Evaluate(t);
    }
    // Destroys the middle one of the three keys added at time 5; the list must drop exactly one
    // entry.
    c.reset();
    EXPECT_EQ(keys.size(), 4u);
}

TYPED_TEST(CurveKeysTest, NodeTypesNamesAndIdsFollowTheKind)
{
    typename TypeParam::Curve curve;
    typename TypeParam::Curve named("Spine");
    typename TypeParam::Key first;
    typename TypeParam::Key second("Knot");
    EXPECT_EQ(curve.GetType(), TypeParam::kCurveType);
    EXPECT_EQ(first.GetType(), TypeParam::kKeyType);
    EXPECT_EQ(named.GetName(), "Spine");
    EXPECT_EQ(second.GetName(), "Knot");
    EXPECT_FALSE(curve.GetName().empty());
    EXPECT_FALSE(first.GetName().empty());
    // Ids are handed out in order of creation, so the two keys have neighbouring ids only because
    // no other node is made between them.
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
}

// Keys added one by one in time order (as a scene file lists them) must shape the curve exactly as keys added
// in any other order, which redoes the whole curve at each addition.
TYPED_TEST(CurveKeysTest, KeysAddedInTimeOrderShapeTheCurveAsAnyOrderDoes)
{
    // The gaps are uneven and 4.5 appears twice, so weights by segment length and segments of zero
    // length are both covered. The two keys at 4.5 get equal values, so their order among
    // themselves does not matter.
    const double times[] = { 0.0, 1.0, 3.0, 4.5, 4.5, 7.0, 8.0, 12.0 };
    std::vector<std::unique_ptr<typename TypeParam::Key>> inOrder;
    std::vector<std::unique_ptr<typename TypeParam::Key>> reversed;
    for (double time : times) {
        // Two sets of equal keys are needed because a key can belong to only one curve at a time.
        for (auto* keys : { &inOrder, &reversed }) {
            keys->push_back(TestFixture::MakeKey(time));
            keys->back()->SetValue(TypeParam::ValueAt(time));
        }
    }
    typename TypeParam::Curve built;
    typename TypeParam::Curve rebuilt;
    for (std::size_t i = 0; i < std::size(times); ++i) {
        ASSERT_TRUE(built.AddControlPoint(inOrder[i].get()));
        // The index runs backwards, so this curve receives time 12 first and time 0 last, and each
        // new key lands at the front.
        ASSERT_TRUE(rebuilt.AddControlPoint(reversed[std::size(times) - 1 - i].get()));
    }
    // The step of 0.125 is exact in binary, so the samples hit every key time exactly, and they
    // reach one unit beyond both ends. Values are compared without tolerance.
    for (double t = -1.0; t <= 13.0; t += 0.125) {
        EXPECT_TRUE(TypeParam::SameValue(built.Evaluate(t), rebuilt.Evaluate(t))) << "time " << t;
    }
}

} // namespace
} // namespace velk::spline
