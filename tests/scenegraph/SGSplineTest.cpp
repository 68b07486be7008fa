/*
 * Tests the graph nodes for animation curves and their keys, for translation, quaternion,
 * exponential map, integer and double values. The fixture's helpers wrap a new control point or
 * spline in a node, add it and set its inputs; Connect then attaches keys to a curve's
 * ControlPoints, and reading an output such as CurrentT makes the curve evaluate at its Frame. The
 * tests cover the stored attribute tables, blending with a parent value, and what happens when
 * keys are changed, moved, disconnected or deleted. Key search is compared with a simple walk
 * under random edits. The final test hashes the exact bits of many evaluations, so its order of
 * steps is part of the expected result.
 */
#include "SceneGraphFixture.h"
#include "support/NodeAccess.h"

#include "maths/MathsConstants.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAnimLayer.h"
#include "scenegraph/SGDoubleAnimCurve.h"
#include "scenegraph/SGDoubleKey.h"
#include "scenegraph/SGExpMapAnimCurve.h"
#include "scenegraph/SGExpMapKey.h"
#include "scenegraph/SGIntAnimCurve.h"
#include "scenegraph/SGIntKey.h"
#include "scenegraph/SGQuatAnimCurve.h"
#include "scenegraph/SGQuatKey.h"
#include "scenegraph/SGTAnimCurve.h"
#include "scenegraph/SGTKey.h"
#include "scenegraph/SGTime.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

using Blending = motionedit::AnimLayer::BlendingType;

maths::Matrix4x4 Translated(const maths::Real3& t)
{
    maths::Matrix4x4 m;
    m.SetTranslation(t);
    return m;
}

maths::Matrix4x4 Rotated(const maths::Quaternion& q)
{
    return q.ToMatrix4x4();
}

void ExpectNear(const maths::Real3& actual, const maths::Real3& expected, double tolerance = 1e-9)
{
    // Three separate checks, so a failure message names the component that is off.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same rotation: q and -q are one rotation.
void ExpectSameRotation(const maths::Quaternion& actual, const maths::Quaternion& expected)
{
    // For unit quaternions the absolute dot product is the cosine of half the angle between the
    // rotations. It is flat near 1, so a tolerance of 1e-9 still admits a difference of about 9e-5
    // radians.
    const double dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

class SplineNodesTest : public SceneGraphTest, protected velk::test::NodeAccess {
protected:
    // A translation key has no value input of its own to set here: the value goes in as the
    // translation of ParentTransform. The tangent mode applies to the three axes alike, and tests
    // that need them to differ must set them afterwards.
    SGTKey* TKey(double frame, const maths::Real3& value, scene::KeyTangentMode mode = scene::KeyTangentMode::Spline)
    {
        auto* key = Add(new SGTKey(new spline::TCBControlPoint("key")));
        Set(key, "KnotValue", frame);
        Set(key, "ParentTransform", Translated(value));
        for (const char* axis : { "XTangentMode", "YTangentMode", "ZTangentMode" }) {
            Set(key, axis, mode);
        }
        return key;
    }

    // The rotation is handed over as a matrix, from which the key has to recover it, so tests
    // compare the result as a rotation and accept either sign of the quaternion.
    SGQuatKey* QuatKey(double frame, const maths::Quaternion& value)
    {
        auto* key = Add(new SGQuatKey(new spline::QuatControlPoint("key")));
        Set(key, "KnotValue", frame);
        Set(key, "ParentTransform", Rotated(value));
        return key;
    }

    // Unlike the other rotation key, this one takes its value from ParentRotation, as an
    // exponential map and not a matrix.
    SGExpMapKey* ExpMapKey(double frame, const maths::Quaternion& value)
    {
        auto* key = Add(new SGExpMapKey(new spline::ExpMapControlPoint("key")));
        Set(key, "KnotValue", frame);
        Set(key, "ParentRotation", maths::QuatExpMap(value));
        return key;
    }

    SGIntKey* IntKey(double frame, int value)
    {
        auto* key = Add(new SGIntKey(new spline::IntControlPoint("key")));
        Set(key, "KnotValue", frame);
        Set(key, "Value", value);
        return key;
    }

    SGDoubleKey* DoubleKey(double frame, double value)
    {
        auto* key = Add(new SGDoubleKey(new spline::DoubleControlPoint("key")));
        Set(key, "KnotValue", frame);
        Set(key, "Value", value);
        return key;
    }

    SGTAnimCurve* TCurve() { return Add(new SGTAnimCurve(new spline::TCBSpline("tx"))); }
    SGQuatAnimCurve* QuatCurve() { return Add(new SGQuatAnimCurve(new spline::QuatSpline("rq"))); }
    SGExpMapAnimCurve* ExpMapCurve() { return Add(new SGExpMapAnimCurve(new spline::ExpMapSpline("re"))); }
    SGIntAnimCurve* IntCurve() { return Add(new SGIntAnimCurve(new spline::IntSpline("ic"))); }
    SGDoubleAnimCurve* DoubleCurve() { return Add(new SGDoubleAnimCurve(new spline::DoubleSpline("dc"))); }

    // Takes a plain int so that a test can also pass a number outside the enumeration. In the
    // cases of this file 0 passes the parent value, 1 gives the weighted curve value alone, and 2
    // adds the weighted curve value to the parent.
    static void SetBlend(SGBaseNode* curve, int blending, double weight)
    {
        Set(curve, "BlendingType", static_cast<Blending>(blending));
        Set(curve, "Weight", weight);
    }
};

// Each kind's node type, attributes in their stored order with value types and defaults, as the scene file
// holds them.
TEST_F(SplineNodesTest, NodeTypesAndAttributeTablesAreTheStoredOnes)
{
    struct Case {
        SGBaseNode* node;
        int type;
        std::vector<std::string> own; // attributes after the base ones
        // Runs parallel to own: entry i is the type string expected in the JSON of attribute i, so
        // both lists must have the same length.
        std::vector<std::string> types;
    };
    const std::vector<std::string> curveHead
        = { "Frame", "BlendingType", "Weight", "Level", "AnimLayer", "ControlPoints" };
    // The stored type "Integer" also stands for double attributes: Weight and Frame carry it, and
    // so does the int NbKeys. It does not tell the two apart, so read the C++ type from the Get
    // and Set calls.
    const std::vector<std::string> curveHeadTypes
        = { "Integer", "BlendingType", "Integer", "Integer", "String", "String" };
    // The first list is taken by value, so appending to it leaves the shared curveHead untouched
    // for the next case.
    auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> shaped = { "KnotValue", "Tension", "Continuity", "Bias", "KeyManipulationMode",
        "XTangentMode", "YTangentMode", "ZTangentMode", "InTangent", "OutTangent" };
    // The shaped keys differ only in the type of their two tangents, which is the one thing passed
    // in.
    auto shapedTypes = [](const std::string& tangent) {
        return std::vector<std::string> { "Integer", "Integer", "Integer", "Integer", "KeyManipulationMode",
            "KeyTangentMode", "KeyTangentMode", "KeyTangentMode", tangent, tangent };
    };
    const std::vector<Case> cases = {
        { TCurve(), 34, joined(curveHead, { "ParentT", "CurrentT", "NbKeys" }),
            joined(curveHeadTypes, { "Real3", "Real3", "Integer" }) },
        { QuatCurve(), 35, joined(curveHead, { "ParentR", "CurrentR", "NbKeys" }),
            joined(curveHeadTypes, { "Quaternion", "Quaternion", "Integer" }) },
        { ExpMapCurve(), 37, joined(curveHead, { "ParentR", "CurrentR", "NbKeys" }),
            joined(curveHeadTypes, { "QuatExpMap", "QuatExpMap", "Integer" }) },
        { IntCurve(), 39, joined(curveHead, { "CurrentInt", "NbKeys" }),
            joined(curveHeadTypes, { "Integer", "Integer" }) },
        { DoubleCurve(), 55, joined(curveHead, { "ParentValue", "CurrentValue", "NbKeys" }),
            joined(curveHeadTypes, { "Integer", "Integer", "Integer" }) },
        { TKey(0.0, { 0, 0, 0 }), 47, shaped, shapedTypes("Real3") },
        { QuatKey(0.0, maths::Quaternion()), 48, shaped, shapedTypes("Quaternion") },
        { ExpMapKey(0.0, maths::Quaternion()), 49, shaped, shapedTypes("QuatExpMap") },
        { IntKey(0.0, 0), 51, { "Value", "KnotValue", "KeyManipulationMode", "ValueOut" },
            { "Integer", "Integer", "KeyManipulationMode", "Integer" } },
        { DoubleKey(0.0, 0.0), 57,
            { "Value", "KnotValue", "Tension", "Continuity", "Bias", "TangentMode", "InTangent", "OutTangent",
                "ValueOut" },
            { "Integer", "Integer", "Integer", "Integer", "Integer", "KeyTangentMode", "Integer", "Integer",
                "Integer" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->GetTypeName());
        EXPECT_EQ(c.node->GetType(), c.type);
        EXPECT_TRUE(c.node->IsUndoTracked());
        // With 9 attributes of its own a translation curve must hold 20 in all, and an integer key
        // with 4 must hold 15.
        EXPECT_EQ(Get<std::string>(c.node, "Type"), scene::NodeTypeToString(c.type));
        // Base attributes (11) plus the kind's own, nothing more.
        EXPECT_EQ(c.node->GetAttributes().size(), 11u + c.own.size());
        for (std::size_t i = 0; i < c.own.size(); ++i) {
            SGBaseAttribute* attribute = c.node->GetAttribute(c.own[i]);
            ASSERT_NE(attribute, nullptr) << c.own[i];
            EXPECT_EQ(attribute->ToJson().value("type").toString().toStdString(), c.types[i]) << c.own[i];
        }
    }
}

TEST_F(SplineNodesTest, NewKeysAndCurvesHoldTheirDefaults)
{
    // Built without the fixture's key helpers, which write the frame and, for translation keys,
    // the tangent modes; here the constructor's values must still be in place.
    SGTKey* tKey = Add(new SGTKey(new spline::TCBControlPoint("t")));
    SGQuatKey* qKey = Add(new SGQuatKey(new spline::QuatControlPoint("q")));
    SGDoubleKey* dKey = Add(new SGDoubleKey(new spline::DoubleControlPoint("d")));
    EXPECT_EQ(Get<double>(tKey, "Continuity"), -1.0);
    EXPECT_EQ(Get<double>(tKey, "Tension"), 0.0);
    EXPECT_EQ(Get<double>(tKey, "Bias"), 0.0);
    EXPECT_EQ(Get<scene::KeyTangentMode>(tKey, "YTangentMode"), scene::KeyTangentMode::Spline);
    EXPECT_EQ(Get<double>(qKey, "Continuity"), 0.0);
    EXPECT_EQ(Get<double>(dKey, "Continuity"), -1.0);
    EXPECT_EQ(Get<scene::KeyTangentMode>(dKey, "TangentMode"), scene::KeyTangentMode::Spline);

    SGTAnimCurve* curve = TCurve();
    EXPECT_EQ(Get<Blending>(curve, "BlendingType"), motionedit::AnimLayer::Additive);
    EXPECT_EQ(Get<double>(curve, "Weight"), 1.0);
    EXPECT_EQ(curve->GetAttribute("AnimLayer")->GetPolicy(), UpdatePolicy::Passive);
}

TEST_F(SplineNodesTest, NamesComeFromTheModelExceptForShapedKeys)
{
    SGTKey* tKey = Add(new SGTKey(new spline::TCBControlPoint("tkey")));
    SGExpMapKey* eKey = Add(new SGExpMapKey(new spline::ExpMapControlPoint("ekey")));
    SGIntKey* iKey = Add(new SGIntKey(new spline::IntControlPoint("ikey")));
    EXPECT_EQ(Get<std::string>(tKey, "Name"), "tkey");
    EXPECT_EQ(tKey->GetName(), "");
    EXPECT_EQ(iKey->GetName(), "");
    EXPECT_EQ(eKey->GetName(), "ekey");
    EXPECT_EQ(TCurve()->GetName(), "tx");
    EXPECT_EQ(QuatCurve()->GetName(), "rq");
}

// Connect keys, evaluate at frames, change a key and see the curve go dirty and follow it.
TEST_F(SplineNodesTest, TranslationCurveFollowsItsKeysThroughTheGraph)
{
    SGTAnimCurve* curve = TCurve();
    SGTKey* first = TKey(0.0, { 0, 0, 0 }, scene::KeyTangentMode::Flat);
    SGTKey* second = TKey(10.0, { 10, 0, 0 }, scene::KeyTangentMode::Flat);
    ASSERT_TRUE(Connect(first, curve));
    ASSERT_TRUE(Connect(second, curve));

    // Both tangents are flat, so the path between the keys is symmetric and reaches exactly half,
    // 5, at frame 5. Before the first key and after the last one the curve holds the end value, as
    // frames -3 and 14 show.
    const std::vector<std::pair<double, maths::Real3>> frames = { { -3.0, { 0, 0, 0 } }, { 0.0, { 0, 0, 0 } },
        { 5.0, { 5, 0, 0 } }, { 10.0, { 10, 0, 0 } }, { 14.0, { 10, 0, 0 } } };
    for (const auto& [frame, expected] : frames) {
        Set(curve, "Frame", frame);
        ExpectNear(Get<maths::Real3>(curve, "CurrentT"), expected);
    }
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 2);
    // Both ends of the range are sampled, which makes 11 values for frames 0 to 10.
    EXPECT_EQ(curve->SampleValues(0, 10).size(), 11u);

    // The curve still stands at frame 14 from the loop, past the last key, so it must show the new
    // value of the second key.
    Set(second, "ParentTransform", Translated({ 10, 4, 0 }));
    EXPECT_TRUE(curve->IsDirty());
    ExpectNear(Get<maths::Real3>(curve, "CurrentT"), { 10, 4, 0 });

    // A key moved in time re-sorts the curve.
    Set(first, "KnotValue", 20.0);
    // With the first key now at 20, the key at 10 comes first in time. Frame 0 lies before it and
    // takes its value; in the old order the moved key's (0, 0, 0) would come back.
    Set(curve, "Frame", 0.0);
    ExpectNear(Get<maths::Real3>(curve, "CurrentT"), { 10, 4, 0 });
}

TEST_F(SplineNodesTest, TranslationBlendingByLayerSettings)
{
    struct Case {
        int blending;
        double weight;
        maths::Real3 expected;
    };
    // The key is (1, 2, 3) and the parent (0, 0, 1). Type 2 at weight 1 gives their sum (1, 2, 4),
    // type 1 at 0.5 half the key without the parent, type 0 the parent whatever the weight, and
    // type 2 at 0.5 gives (0.5, 1, 1.5) + (0, 0, 1) = (0.5, 1, 2.5).
    const std::vector<Case> cases = { { 2, 1.0, { 1, 2, 4 } }, { 1, 0.5, { 0.5, 1, 1.5 } }, { 0, 0.5, { 0, 0, 1 } },
        { 2, 0.5, { 0.5, 1, 2.5 } } };
    SGTAnimCurve* curve = TCurve();
    ASSERT_TRUE(Connect(TKey(10.0, { 1, 2, 3 }), curve));
    Set(curve, "ParentT", maths::Real3(0, 0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blending);
        SetBlend(curve, c.blending, c.weight);
        // A curve with one key has the same value before, on and after it, so the three frames
        // must agree.
        for (double frame : { 0.0, 10.0, 30.0 }) {
            Set(curve, "Frame", frame);
            ExpectNear(Get<maths::Real3>(curve, "CurrentT"), c.expected);
        }
    }
}

// An unknown blending type is reported and the parent value goes through; evaluation carries on.
TEST_F(SplineNodesTest, UnknownBlendingTypeReportsAndPassesTheParentValue)
{
    SGTAnimCurve* tCurve = TCurve();
    SGQuatAnimCurve* qCurve = QuatCurve();
    SGDoubleAnimCurve* dCurve = DoubleCurve();
    ASSERT_TRUE(Connect(TKey(0.0, { 1, 2, 3 }), tCurve));
    ASSERT_TRUE(Connect(QuatKey(0.0, maths::Quaternion({ 0, 0, 1 }, maths::Pi / 2)), qCurve));
    ASSERT_TRUE(Connect(DoubleKey(0.0, 5.0), dCurve));
    const maths::Quaternion parentR({ 1, 0, 0 }, 0.3);
    Set(tCurve, "ParentT", maths::Real3(7, 8, 9));
    Set(qCurve, "ParentR", parentR);
    Set(dCurve, "ParentValue", 4.0);
    for (SGBaseNode* curve : std::vector<SGBaseNode*> { tCurve, qCurve, dCurve }) {
        // 5 is none of the types 0, 1 and 2 that the other tests blend with.
        SetBlend(curve, 5, 1.0);
    }

    // The messages are printed when a curve evaluates, so the three outputs must be read for the
    // first time between the start and the end of the capture. The expectations wait until it has
    // ended, which keeps their own output out of the captured text.
    testing::internal::CaptureStdout();
    const maths::Real3 t = Get<maths::Real3>(tCurve, "CurrentT");
    const maths::Quaternion q = Get<maths::Quaternion>(qCurve, "CurrentR");
    const double d = Get<double>(dCurve, "CurrentValue");
    const std::string output = testing::internal::GetCapturedStdout();

    ExpectNear(t, { 7, 8, 9 });
    ExpectSameRotation(q, parentR);
    EXPECT_EQ(d, 4.0);
    EXPECT_NE(
        output.find("VELKSceneGraph/SGTCBSpline(141): An anim curve should have a blending type."), std::string::npos);
    EXPECT_NE(output.find("VELKSceneGraph/SGQuatSpline(145): "), std::string::npos);
    EXPECT_NE(output.find("VELKSceneGraph/SGDoubleSpline(137): "), std::string::npos);
    // Evaluation did not stop at the unknown type: the key count is still published.
    EXPECT_EQ(Get<int>(tCurve, "NbKeys"), 1);
}

TEST_F(SplineNodesTest, OnlyKeysOfTheCurvesKindJoinItAndEachOnlyOnce)
{
    SGTAnimCurve* curve = TCurve();
    SGTKey* key = TKey(3.0, { 1, 1, 1 });
    ASSERT_TRUE(Connect(key, curve));
    // The second Connect succeeds as well, yet the key must not be entered twice, so the count and
    // the spline's list below both stay at 1.
    ASSERT_TRUE(Connect(key, curve));
    // Other kinds are connected but never reach the translation spline.
    ASSERT_TRUE(Connect(QuatKey(1.0, maths::Quaternion()), curve));
    ASSERT_TRUE(Connect(DoubleKey(1.0, 2.0), curve));
    ASSERT_TRUE(Connect(AddNode("plain"), curve));
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 1);
    EXPECT_EQ(curve->GetSpline()->GetControlPoints().size(), 1u);

    // And a translation key does not reach a quaternion, integer or double curve.
    for (SGBaseNode* other : std::vector<SGBaseNode*> { QuatCurve(), IntCurve(), DoubleCurve(), ExpMapCurve() }) {
        // Connect reports success even for a key of the wrong kind, so its result says nothing
        // about membership; NbKeys does.
        ASSERT_TRUE(Connect(TKey(0.0, { 0, 0, 0 }), other));
        EXPECT_EQ(Get<int>(other, "NbKeys"), 0) << other->GetTypeName();
    }
}

TEST_F(SplineNodesTest, KeyLifecycleOnTheCurve)
{
    SGTAnimCurve* curve = TCurve();
    // A key with a negative frame is connected like the others but left out of the spline when it
    // joins.
    SGTKey* negative = TKey(-1.0, { 5, 5, 5 });
    SGTKey* kept = TKey(0.0, { 1, 0, 0 });
    SGTKey* removed = TKey(10.0, { 3, 0, 0 });
    ASSERT_TRUE(Connect(negative, curve));
    ASSERT_TRUE(Connect(kept, curve));
    ASSERT_TRUE(Connect(removed, curve));
    // The negative key never joined and does not join later when its time becomes valid.
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 2);
    Set(negative, "KnotValue", 5.0);
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 2);

    // Disconnecting only empties the element: the key keeps shaping the curve.
    ASSERT_TRUE(m_Graph->Disconnect(removed->GetUuid(), "Self", curve->GetUuid(), "ControlPoints"));
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 2);

    // Destroying the key node takes its control point out of the spline.
    m_Graph->UnregisterNode(removed);
    // The node is taken out of the graph before it is deleted, and the test deletes it itself. Its
    // destructor has to detach the control point, or the spline would keep a pointer to freed
    // memory.
    delete removed;
    Set(curve, "Frame", 10.0);
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 1);
    // One key is left, so frame 10 now gives its value (1, 0, 0); had the deleted key stayed, the
    // result would be (3, 0, 0).
    ExpectNear(Get<maths::Real3>(curve, "CurrentT"), { 1, 0, 0 });

    // Destroying the curve leaves its keys alive and detached.
    m_Graph->UnregisterNode(curve);
    delete curve;
    // The control point belongs to the surviving key, so the dying curve must clear the pointer
    // back to its spline.
    EXPECT_EQ(kept->GetControlPoint()->GetSpline(), nullptr);
}

// The key at a frame is found by a search of the keys' times, which the curve keeps between searches. Checked
// against a plain walk over the curve's elements, as the first connected key within the tolerance, while keys are
// added, re-timed (onto one another, to a negative time, to no number), disconnected, deleted, and while the
// curve is evaluated between searches.
TEST_F(SplineNodesTest, TheKeyAtAFrameFollowsEveryChangeOfTheKeys)
{
    constexpr double kTolerance = 1e-5;
    SGTAnimCurve* curve = TCurve();
    auto* frame = Add(new CountingNode("frame"));
    ASSERT_TRUE(m_Graph->Connect(frame->GetUuid(), "Out", curve->GetUuid(), "Frame"));
    std::vector<SGTKey*> keys;
    // The first connected key, in element order, whose KnotValue is within the tolerance. An element names the key
    // it holds, or, when dirty, the one a pull would give it, its source's: the walk pulls nothing, which would
    // leave the elements clean for the search.
    const auto walked = [&](double at) {
        for (SGBaseAttribute* element : curve->GetAttribute("ControlPoints")->GetElements()) {
            if (element->GetSource() == nullptr) {
                continue;
            }
            const std::string uuid = element->IsDirty() ? element->GetSource()->GetNode()->GetUuid()
                                                        : dynamic_cast<SGAttribute<std::string>*>(element)->HeldValue();
            // An element may name a node that is no longer in the graph or one without KnotValue;
            // both end up as a null knot and are passed over.
            SGBaseNode* key = m_Graph->GetNode(uuid);
            auto* knot = key != nullptr ? dynamic_cast<SGAttribute<double>*>(key->GetAttribute("KnotValue")) : nullptr;
            // A key whose time is NaN fails this comparison for every frame, and a search for NaN
            // matches no key, so neither needs a case of its own.
            if (knot != nullptr && std::fabs(knot->GetValue() - at) < kTolerance) {
                return uuid;
            }
        }
        return std::string();
    };
    // The seed is fixed, so a failing step can be repeated. The standard does not fix the
    // algorithm of uniform_int_distribution, so another standard library may produce different
    // steps.
    std::mt19937 random(104);
    // The count must be at least 1: with 0, count - 1 wraps round to the largest size_t and the
    // index would be far out of range. That is why a step without keys is forced to be an
    // addition.
    const auto pick
        = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const auto someTime = [&random, &pick]() {
        const double whole = static_cast<double>(std::uniform_int_distribution<int>(0, 30)(random));
        const double times[] = { whole, whole + 0.5, whole + 4e-6, -2.0, std::nan("") };
        // Four times in five this is a whole frame from 0 to 30, a small range that makes keys
        // share a time. Otherwise it is one of four special times. The offset of 4e-6 is below the
        // tolerance of 1e-5, so such a key matches searches for the whole frame too, and the first
        // connected one must win.
        return times[pick(5) == 0 ? 1 + pick(4) : 0];
    };
    int found = 0;
    std::size_t retimed = 0;
    for (int step = 0; step < 600; ++step) {
        // Three of the nine actions add a key and one deletes one, so the set tends to grow over
        // the run.
        const std::size_t action = keys.empty() ? 0 : pick(9);
        if (action <= 2) {
            keys.push_back(TKey(someTime(), { 1.0 * step, 0, 0 }));
            ASSERT_TRUE(Connect(keys.back(), curve));
        } else if (action <= 4) {
            // Half the time the key re-timed last, again: a key changed once more before the curve is evaluated.
            retimed = retimed < keys.size() && pick(2) == 0 ? retimed : pick(keys.size());
            Set(keys[retimed], "KnotValue", someTime());
        } else if (action == 5) {
            SGTKey* key = keys[pick(keys.size())];
            // The result is not checked, because an earlier step may already have disconnected
            // this key.
            m_Graph->Disconnect(key->GetUuid(), "Self", curve->GetUuid(), "ControlPoints");
        } else if (action == 6) {
            const std::size_t i = pick(keys.size());
            m_Graph->UnregisterNode(keys[i]);
            delete keys[i];
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing shifts the later indices, so the remembered one is put past the end. The
            // next re-timing then picks a new key, or, if one has been added since, may take that
            // one; the index is valid either way.
            retimed = keys.size();
        } else if (action == 7) {
            Set(frame, "In", someTime());
            // Reading the output evaluates the curve and cleans it, so the searches below also run
            // on a curve that is not dirty.
            Get<maths::Real3>(curve, "CurrentT");
        } else {
            // An element given another key's uuid, as a document read or an undo writes it.
            const std::vector<SGBaseAttribute*> elements = curve->GetAttribute("ControlPoints")->GetElements();
            auto* element = dynamic_cast<SGAttribute<std::string>*>(elements[pick(elements.size())]);
            element->SetValue(keys[pick(keys.size())]->GetUuid());
        }
        for (int query = 0; query < 3; ++query) {
            // The first search aims at the time of an existing key so that hits are frequent. The
            // other two use a random time, which may miss or fall within the tolerance of several
            // keys.
            const double at
                = query == 0 && !keys.empty() ? Get<double>(keys[pick(keys.size())], "KnotValue") : someTime();
            const std::string searched = curve->KeyAt(at, kTolerance);
            const std::string expected = walked(at);
            EXPECT_EQ(searched, expected) << "step " << step << ", frame " << at;
            found += expected.empty() ? 0 : 1;
        }
    }
    // Most searches meet a key: the walk above is not compared against emptiness alone.
    EXPECT_GT(found, 900);
}

TEST_F(SplineNodesTest, QuaternionCurveBlendsRotations)
{
    const maths::Quaternion aboutZ({ 0, 0, 1 }, maths::Pi / 2);
    const maths::Quaternion aboutX({ 1, 0, 0 }, maths::Pi / 2);
    SGQuatAnimCurve* empty = QuatCurve();
    // A curve without keys passes its parent rotation through.
    Set(empty, "ParentR", aboutX);
    ExpectSameRotation(Get<maths::Quaternion>(empty, "CurrentR"), aboutX);

    struct Case {
        int blending;
        double weight;
        maths::Quaternion expected;
    };
    // Type 1 at weight 0.5 takes half of the key's quarter turn, pi/4 about z, and ignores the
    // parent. Type 2 puts the key's rotation on the left of the parent's; the two axes differ, so
    // swapping the factors would give another rotation and fail.
    const std::vector<Case> cases = { { 1, 0.5, maths::Quaternion({ 0, 0, 1 }, maths::Pi / 4) },
        { 2, 1.0, aboutZ * aboutX }, { 0, 1.0, aboutX } };
    SGQuatAnimCurve* curve = QuatCurve();
    SGQuatKey* key = QuatKey(4.0, aboutZ);
    ASSERT_TRUE(Connect(key, curve));
    Set(curve, "ParentR", aboutX);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blending);
        SetBlend(curve, c.blending, c.weight);
        ExpectSameRotation(Get<maths::Quaternion>(curve, "CurrentR"), c.expected);
    }

    // The key follows its parent transform's rotation.
    SetBlend(curve, 1, 1.0);
    Set(key, "ParentTransform", Rotated(aboutX));
    EXPECT_TRUE(curve->IsDirty());
    ExpectSameRotation(Get<maths::Quaternion>(curve, "CurrentR"), aboutX);
}

TEST_F(SplineNodesTest, ExponentialMapCurveBlendsRotations)
{
    const maths::Quaternion aboutZ({ 0, 0, 1 }, maths::Pi / 2);
    const maths::Quaternion aboutX({ 1, 0, 0 }, maths::Pi / 2);
    SGExpMapAnimCurve* curve = ExpMapCurve();
    SGExpMapKey* first = ExpMapKey(0.0, maths::Quaternion());
    SGExpMapKey* second = ExpMapKey(10.0, aboutZ);
    ASSERT_TRUE(Connect(first, curve));
    ASSERT_TRUE(Connect(second, curve));
    Set(curve, "ParentR", maths::QuatExpMap(aboutX));

    Set(curve, "Frame", 10.0);
    SetBlend(curve, 1, 0.5);
    // An exponential map is the axis scaled by the angle, so half of a quarter turn about z is (0,
    // 0, pi/4). Comparing components also checks the sign, which ExpectSameRotation would let
    // through.
    ExpectNear(Get<maths::QuatExpMap>(curve, "CurrentR").GetExpMap(), { 0, 0, maths::Pi / 4 }, 1e-9);
    SetBlend(curve, 2, 1.0);
    ExpectSameRotation(Get<maths::QuatExpMap>(curve, "CurrentR").GetQuaternion(), aboutZ * aboutX);
    SetBlend(curve, 0, 1.0);
    ExpectSameRotation(Get<maths::QuatExpMap>(curve, "CurrentR").GetQuaternion(), aboutX);

    SetBlend(curve, 1, 1.0);
    // Moves to the first key, which holds no rotation and so gives a zero vector, before that key
    // is changed to a quarter turn about x.
    Set(curve, "Frame", 0.0);
    ExpectNear(Get<maths::QuatExpMap>(curve, "CurrentR").GetExpMap(), { 0, 0, 0 });
    Set(first, "ParentRotation", maths::QuatExpMap(aboutX));
    EXPECT_TRUE(curve->IsDirty());
    ExpectNear(Get<maths::QuatExpMap>(curve, "CurrentR").GetExpMap(), { maths::Pi / 2, 0, 0 }, 1e-9);

    const std::vector<maths::Real3> samples = curve->SampleValues(0, 10);
    ASSERT_EQ(samples.size(), 11u);
    // The last sample is frame 10, where the second key still holds its quarter turn about z; the
    // change to the first key must not reach it.
    ExpectNear(samples.back(), { 0, 0, maths::Pi / 2 }, 1e-9);
}

TEST_F(SplineNodesTest, IntegerCurveStepsAndIgnoresBlending)
{
    SGIntAnimCurve* curve = IntCurve();
    SGIntKey* last = IntKey(10.0, 7);
    ASSERT_TRUE(Connect(IntKey(0.0, 3), curve));
    ASSERT_TRUE(Connect(last, curve));
    // An integer curve does not interpolate: it holds 3 up to frame 9.99 and changes to 7 exactly
    // on the key at 10.
    const std::vector<std::pair<double, int>> frames
        = { { 0.0, 3 }, { 5.0, 3 }, { 9.99, 3 }, { 10.0, 7 }, { 40.0, 7 } };
    for (int blending : { 0, 1, 2 }) {
        // The weight of 0.25 would show at once if it were applied, as a quarter of 7 is not 7.
        SetBlend(curve, blending, 0.25);
        for (const auto& [frame, expected] : frames) {
            Set(curve, "Frame", frame);
            EXPECT_EQ(Get<int>(curve, "CurrentInt"), expected) << "frame " << frame << ", blending " << blending;
        }
    }
    // The frame is still 40 from the loops above, so the output must follow the last key.
    Set(last, "Value", 9);
    EXPECT_TRUE(curve->IsDirty());
    EXPECT_EQ(Get<int>(curve, "CurrentInt"), 9);
    EXPECT_EQ(Get<int>(last, "ValueOut"), 9);
    EXPECT_EQ(Get<int>(curve, "NbKeys"), 2);
}

TEST_F(SplineNodesTest, DoubleCurveBlendsItsValue)
{
    SGDoubleAnimCurve* empty = DoubleCurve();
    Set(empty, "ParentValue", 3.5);
    EXPECT_EQ(Get<double>(empty, "CurrentValue"), 3.5);

    struct Case {
        int blending;
        double weight;
        double expected;
    };
    // With a key of 2 and a parent of 1, type 1 at 0.25 gives 0.5, type 2 at 0.25 gives 1 + 0.5 =
    // 1.5, type 0 gives the parent's 1, and type 2 at full weight gives 3.
    const std::vector<Case> cases = { { 1, 0.25, 0.5 }, { 2, 0.25, 1.5 }, { 0, 0.25, 1.0 }, { 2, 1.0, 3.0 } };
    SGDoubleAnimCurve* curve = DoubleCurve();
    SGDoubleKey* key = DoubleKey(6.0, 2.0);
    ASSERT_TRUE(Connect(key, curve));
    Set(curve, "ParentValue", 1.0);
    for (const Case& c : cases) {
        SetBlend(curve, c.blending, c.weight);
        for (double frame : { 0.0, 6.0, 50.0 }) {
            Set(curve, "Frame", frame);
            EXPECT_DOUBLE_EQ(Get<double>(curve, "CurrentValue"), c.expected) << c.blending << " at " << frame;
        }
    }

    // A second key shapes the curve between the two; changing it re-evaluates.
    SGDoubleKey* second = DoubleKey(16.0, 4.0);
    ASSERT_TRUE(Connect(second, curve));
    SetBlend(curve, 1, 1.0);
    Set(curve, "Frame", 16.0);
    EXPECT_DOUBLE_EQ(Get<double>(curve, "CurrentValue"), 4.0);
    Set(second, "Value", 8.0);
    EXPECT_TRUE(curve->IsDirty());
    EXPECT_DOUBLE_EQ(Get<double>(curve, "CurrentValue"), 8.0);
    // Frame 11 lies halfway between the keys at 6 and 16. The exact value depends on the tangents,
    // so the test asks only that it lie between the key values 2 and 8.
    Set(curve, "Frame", 11.0);
    const double between = Get<double>(curve, "CurrentValue");
    EXPECT_GT(between, 2.0);
    EXPECT_LT(between, 8.0);
    EXPECT_EQ(Get<double>(second, "ValueOut"), 8.0);
    // A key publishes the tangents of its own last evaluation.
    EXPECT_EQ(Get<double>(second, "InTangent"), second->GetControlPoint()->GetInTangent());
    // Rules out that the comparison above holds merely because both tangents are zero.
    EXPECT_NE(Get<double>(second, "InTangent"), 0.0);
}

TEST_F(SplineNodesTest, SamplingCoversEveryWholeFrame)
{
    SGQuatAnimCurve* curve = QuatCurve();
    ASSERT_TRUE(Connect(QuatKey(0.0, maths::Quaternion()), curve));
    struct Case {
        int first;
        int last;
        std::size_t count;
    };
    // The count is last - first + 1, so 0 to 24 gives 25 samples. A range whose last frame comes
    // before its first gives an empty result.
    for (const Case& c : std::vector<Case> { { 5, 5, 1 }, { 5, 4, 0 }, { 0, 24, 25 } }) {
        EXPECT_EQ(curve->SampleValues(c.first, c.last).size(), c.count);
    }
    for (const maths::Real3& v : curve->SampleValues(0, 3)) {
        // Rotation samples come as three numbers, and a key without rotation yields zeros.
        ExpectNear(v, { 0, 0, 0 });
    }
}

// Two layers of one attribute: the time node drives both frames, each layer node its curve's blending, and
// the lower curve's output is the upper curve's parent.
TEST_F(SplineNodesTest, LayerStackChainsCurvesByLevel)
{
    auto* time = Add(new SGTime("time"));
    auto* baseLayer = Add(new SGAnimLayer("base"));
    auto* upperLayer = Add(new SGAnimLayer("upper"));
    SGTAnimCurve* base = TCurve();
    SGTAnimCurve* upper = TCurve();
    ASSERT_TRUE(Connect(TKey(0.0, { 0, 0, 0 }, scene::KeyTangentMode::Linear), base));
    ASSERT_TRUE(Connect(TKey(10.0, { 10, 0, 0 }, scene::KeyTangentMode::Linear), base));
    ASSERT_TRUE(Connect(TKey(0.0, { 0, 2, 0 }), upper));
    for (auto [layer, curve] : { std::pair<SGBaseNode*, SGBaseNode*> { baseLayer, base }, { upperLayer, upper } }) {
        ASSERT_TRUE(m_Graph->Connect(time->GetUuid(), "CurrentFrameOut", curve->GetUuid(), "Frame"));
        ASSERT_TRUE(m_Graph->Connect(layer->GetUuid(), "BlendingTypeOut", curve->GetUuid(), "BlendingType"));
        ASSERT_TRUE(m_Graph->Connect(layer->GetUuid(), "WeightOut", curve->GetUuid(), "Weight"));
        ASSERT_TRUE(m_Graph->Connect(layer->GetUuid(), "Self", curve->GetUuid(), "AnimLayer"));
    }
    ASSERT_TRUE(m_Graph->Connect(base->GetUuid(), "CurrentT", upper->GetUuid(), "ParentT"));

    Set(time, "CurrentFrame", 5.0);
    // At frame 5 the linear base curve gives (5, 0, 0), and the upper curve adds its single key
    // (0, 2, 0) at full weight.
    ExpectNear(Get<maths::Real3>(upper, "CurrentT"), { 5, 2, 0 });

    // From here on only the upper layer changes. Half weight adds (0, 1, 0) to the base, Override
    // keeps just that half and drops the base, and Ignore lets the base through alone. The curves
    // are never touched, so each change has to arrive through the layer's connections.
    Set(upperLayer, "Weight", 0.5);
    ExpectNear(Get<maths::Real3>(upper, "CurrentT"), { 5, 1, 0 });
    Set(upperLayer, "BlendingType", motionedit::AnimLayer::Override);
    ExpectNear(Get<maths::Real3>(upper, "CurrentT"), { 0, 1, 0 });
    Set(upperLayer, "BlendingType", motionedit::AnimLayer::Ignore);
    ExpectNear(Get<maths::Real3>(upper, "CurrentT"), { 5, 0, 0 });
}

// FNV-1a over the exact bytes of every value added.
class Fingerprint {
public:
    void Add(double value)
    {
        unsigned char bytes[sizeof value];
        // Copies the stored bytes, so values that compare equal but differ in bits, such as 0.0
        // and -0.0, give different prints. The result also depends on the byte order of the
        // machine.
        std::memcpy(bytes, &value, sizeof value);
        for (unsigned char byte : bytes) {
            // The product is unsigned and wraps modulo 2^64, which is well defined. Each step
            // builds on the hash so far, so the order of the values matters as much as the values.
            m_Hash = (m_Hash ^ byte) * 1099511628211ull;
        }
    }
    void Add(const maths::Real3& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    // The components are hashed as they are, so q and -q give different prints although they are
    // one rotation.
    void Add(const maths::Quaternion& q)
    {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    std::uint64_t Get() const { return m_Hash; }

private:
    std::uint64_t m_Hash = 1469598103934665603ull;
};

// Every kind of curve in a two-layer stack, keyed with every tangent mode and shape setting, read through the
// graph over a sweep of frames while keys, layer settings and parent values change between sweeps, then
// sampled. The exact bits of every value are hashed: work on the speed of evaluation must not move one.
TEST_F(SplineNodesTest, EvaluationsKeepTheirFingerprint)
{
    using Mode = scene::KeyTangentMode;
    // Key i takes mode i, so this list must be at least as long as times; with five of each, every
    // mode is used once per shaped key kind.
    const std::vector<Mode> modes = { Mode::Linear, Mode::Flat, Mode::Spline, Mode::Step, Mode::TCB };
    const std::vector<double> times = { 0.0, 2.5, 7.0, 12.0, 20.0 };
    auto* driver = Add(new CountingNode("frame"));
    struct Stack {
        SGBaseNode* lower;
        SGBaseNode* upper;
        // Null for the integer curves, which have no parent input to connect; current is then null
        // too and must not be used.
        const char* parent;
        const char* current;
    };
    // The order is relied on below: keys are matched to stacks by position, and sweep casts stacks
    // 0, 1 and 2 to their curve classes.
    const std::vector<Stack> stacks = { { TCurve(), TCurve(), "ParentT", "CurrentT" },
        { QuatCurve(), QuatCurve(), "ParentR", "CurrentR" }, { ExpMapCurve(), ExpMapCurve(), "ParentR", "CurrentR" },
        { DoubleCurve(), DoubleCurve(), "ParentValue", "CurrentValue" }, { IntCurve(), IntCurve(), nullptr, nullptr } };
    std::vector<SGBaseNode*> upperKeys;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i];
        const double a = 0.3 + 0.41 * static_cast<double>(i);
        // The values come partly from std::sin and std::cos, whose last bit may differ between
        // maths libraries, and with it the final print.
        SGTKey* tKey = TKey(t, { a, -2.0 * a + 1.0, std::sin(a) * 3.0 }, modes[i]);
        SGQuatKey* qKey = QuatKey(t, maths::Quaternion(maths::Real3(1.0, a, -0.5), a));
        Set(qKey, "XTangentMode", modes[i]);
        SGExpMapKey* eKey = ExpMapKey(t, maths::Quaternion(maths::Real3(a, 0.2, 1.0), 1.7 * a));
        Set(eKey, "YTangentMode", modes[(i + 2) % modes.size()]);
        SGDoubleKey* dKey = DoubleKey(t, std::cos(a) * 10.0);
        Set(dKey, "TangentMode", modes[i]);
        SGIntKey* iKey = IntKey(t, static_cast<int>(i) * 3 - 4);
        // The integer key is left out because it has none of these three attributes. Tension runs
        // from -0.5 to 0.5, continuity from 0.5 to -0.3 and bias from 0 to 0.4 over the five keys.
        for (SGBaseNode* key : std::vector<SGBaseNode*> { tKey, qKey, eKey, dKey }) {
            Set(key, "Tension", 0.25 * static_cast<double>(i) - 0.5);
            Set(key, "Continuity", 0.5 - 0.2 * static_cast<double>(i));
            Set(key, "Bias", 0.1 * static_cast<double>(i));
        }
        const std::vector<SGBaseNode*> keys = { tKey, qKey, eKey, dKey, iKey };
        for (std::size_t k = 0; k < stacks.size(); ++k) {
            ASSERT_TRUE(Connect(keys[k], stacks[k].upper));
        }
        // Five keys are added per time, in stack order, so the key of stack k at times[i] is found
        // at index i * stacks.size() + k.
        upperKeys.insert(upperKeys.end(), keys.begin(), keys.end());
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // The lower curves have keys at frames 1, 5 and 9, which do not coincide with the upper
        // keys, so the two layers change segments at different frames.
        const double t = 4.0 * static_cast<double>(i) + 1.0;
        const double a = 0.7 - 0.3 * static_cast<double>(i);
        ASSERT_TRUE(Connect(TKey(t, { -a, a * a, 2.0 }), stacks[0].lower));
        ASSERT_TRUE(Connect(QuatKey(t, maths::Quaternion(maths::Real3(0.0, 1.0, a), a)), stacks[1].lower));
        ASSERT_TRUE(Connect(ExpMapKey(t, maths::Quaternion(maths::Real3(a, 1.0, 0.0), a)), stacks[2].lower));
        ASSERT_TRUE(Connect(DoubleKey(t, a * 4.0), stacks[3].lower));
        ASSERT_TRUE(Connect(IntKey(t, static_cast<int>(i)), stacks[4].lower));
    }
    for (const Stack& stack : stacks) {
        for (SGBaseNode* curve : { stack.lower, stack.upper }) {
            ASSERT_TRUE(m_Graph->Connect(driver->GetUuid(), "Out", curve->GetUuid(), "Frame"));
        }
        if (stack.parent != nullptr) {
            ASSERT_TRUE(m_Graph->Connect(stack.lower->GetUuid(), stack.current, stack.upper->GetUuid(), stack.parent));
        }
    }

    Fingerprint print;
    // Adds everything to the same running hash in a fixed order. Adding, removing or moving a read
    // here changes the expected number even if the evaluation is untouched.
    const auto sweep = [&] {
        // A step of 0.25 is exact in binary, so t collects no rounding error and the loop makes
        // 113 steps, 25 included. The range goes beyond the first and last keys on both sides.
        for (double t = -3.0; t <= 25.0; t += 0.25) {
            Set(driver, "In", t);
            print.Add(Get<maths::Real3>(stacks[0].upper, "CurrentT"));
            print.Add(Get<maths::Quaternion>(stacks[1].upper, "CurrentR"));
            const maths::QuatExpMap e = Get<maths::QuatExpMap>(stacks[2].upper, "CurrentR");
            // Both forms of the rotation are hashed, so a change in only one of them is noticed.
            print.Add(e.GetExpMap());
            print.Add(e.GetQuaternion());
            print.Add(Get<double>(stacks[3].upper, "CurrentValue"));
            print.Add(static_cast<double>(Get<int>(stacks[4].upper, "CurrentInt")));
            for (const Stack& stack : stacks) {
                print.Add(static_cast<double>(Get<int>(stack.upper, "NbKeys")));
            }
        }
        for (const maths::Real3& v : static_cast<SGTAnimCurve*>(stacks[0].upper)->SampleValues(-2, 22)) {
            print.Add(v);
        }
        for (const maths::Real3& v : static_cast<SGQuatAnimCurve*>(stacks[1].upper)->SampleValues(-2, 22)) {
            print.Add(v);
        }
        for (const maths::Real3& v : static_cast<SGExpMapAnimCurve*>(stacks[2].upper)->SampleValues(-2, 22)) {
            print.Add(v);
        }
    };
    const auto blendAll = [&](int blending, double weight) {
        for (const Stack& stack : stacks) {
            // Only the upper curves are changed; the lower ones keep the blending they were built
            // with.
            SetBlend(stack.upper, blending, weight);
        }
    };

    sweep();
    blendAll(1, 0.5);
    sweep();
    // A key moves past its neighbour, another changes value and shape, the lowest parents change.
    Set(upperKeys[2 * stacks.size()], "KnotValue", 13.5);
    Set(upperKeys[3 * stacks.size() + 1], "ParentTransform", Rotated(maths::Quaternion({ 0, 1, 0 }, 0.9)));
    Set(upperKeys[1 * stacks.size() + 3], "Value", -6.25);
    Set(upperKeys[1 * stacks.size()], "Tension", 0.75);
    Set(stacks[0].lower, "ParentT", maths::Real3(0.5, -0.25, 1.0));
    Set(stacks[1].lower, "ParentR", maths::Quaternion({ 1, 0, 0 }, 0.4));
    Set(stacks[3].lower, "ParentValue", 2.5);
    blendAll(2, 0.3);
    sweep();
    // A key leaves: its control point goes with its node.
    for (std::size_t k = 0; k < stacks.size(); ++k) {
        // Indices 20 to 24 are the five keys at frame 20. Their pointers stay in upperKeys after
        // this and must not be used again.
        m_Graph->DeleteNode(upperKeys[4 * stacks.size() + k]->GetUuid());
    }
    blendAll(0, 1.0);
    sweep();
    blendAll(2, 1.0);
    sweep();
    // The print covers all five sweeps, so a mismatch does not tell which of them changed. On
    // failure the new value is printed in hexadecimal, the form used for the constant.
    EXPECT_EQ(print.Get(), 0x2395746fdaa14969ull) << std::hex << print.Get();
}

} // namespace
} // namespace velk::scenegraph::test
