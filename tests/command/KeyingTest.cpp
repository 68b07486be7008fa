/*
 * Checks the keying workers of AnimLayerImpl. Adding a key finds or makes the attribute's curve on
 * the current layer, links it into the stack of curves feeding the attribute, and stores a value
 * corrected for the other layers, so that the node shows the target. The tests read connections
 * and attributes back, and go on to deletion, undo, selection, keyframe grouping, the poses cache
 * and bulk keying with a refused key. KeyingTest holds gSceneMutex and releases it around public
 * commands; KeySelectedTest leaves it free and locks only for the graph and the workers.
 */
#include "command/AnimCurvesViewImpl.h"
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/KeyImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::command::keyingtest {
namespace {

namespace T = scene::NodeTypes;

// Keying workers on plain nodes, with the scene mutex held for the whole test body.
class KeyingTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        // The workers run under the mutex, so it is held from here on; a test unlocks m_Lock
        // before a public command, which takes the mutex itself.
        m_Lock = std::unique_lock<CheckedMutex>(gSceneMutex);
        m_Node = m_Graph->CreateNode(T::Transform, "Node");
    }
    void TearDown() override
    {
        if (m_Lock.owns_lock()) {
            m_Lock.unlock();
        }
        test::CommandHarness::TearDown();
    }

    template <typename V> V Get(const std::string& node, const char* attribute)
    {
        V value {};
        EXPECT_TRUE(m_Graph->GetAttributeValue(node, attribute, value)) << attribute;
        return value;
    }
    // Gives the one node feeding an input. An empty result stands for no feeder and for more than
    // one alike, so a match with a uuid also proves that the input has a single feeder.
    std::string Feeder(const std::string& node, const char* input)
    {
        const std::vector<std::string> feeders = m_Graph->GetConnectedNodes(node, input, std::string());
        return feeders.size() == 1 ? feeders.front() : std::string();
    }
    std::string TypeName(const std::string& node) { return m_Graph->GetNode(node)->GetTypeName(); }
    std::string Name(const std::string& node) { return Get<std::string>(node, "Name"); }
    void SetFrame(double frame) { m_Graph->SetAttributeValue(SceneImpl::GetDefaultTime(), "CurrentFrame", frame); }
    // CreateNew also makes the layer current, which the tests build on: the next Add call keys the
    // new layer. Blending 2 is the additive type used for stacking, and 0 is the ignored one.
    std::string NewLayer(const std::string& name, int blending, double weight)
    {
        const std::string layer = AnimLayerImpl::CreateNew(name);
        CommandStatus status = status::NothingDone;
        AnimLayerImpl::SetBlendingType(layer, blending, status);
        AnimLayerImpl::SetWeight(layer, weight, status);
        return layer;
    }
    static void ExpectNear(const maths::Real3& a, const maths::Real3& b, double tolerance = 1e-9)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // its absolute value is compared.
    static void ExpectSameRotation(const maths::QuatExpMap& a, const maths::QuatExpMap& b)
    {
        EXPECT_NEAR(std::fabs(a.GetQuaternion().Dot(b.GetQuaternion())), 1.0, 1e-9);
    }

    std::unique_lock<CheckedMutex> m_Lock;
    std::string m_Node;
};

TEST_F(KeyingTest, FirstKeysMakeCurveKeyAndTransformAndDriveTheAttribute)
{
    SetFrame(10.0);
    const maths::Real3 target(1.0, 2.0, 3.0);
    const maths::QuatExpMap rotation(maths::Real3(0.3, -0.2, 0.1));
    EXPECT_TRUE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 10.0, target));
    EXPECT_TRUE(AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 10.0, rotation));

    const std::string tCurve = Feeder(m_Node, "LocalTranslation");
    const std::string rCurve = Feeder(m_Node, "LocalRotation");
    EXPECT_EQ(TypeName(tCurve), "TAnimCurve");
    EXPECT_EQ(Name(tCurve), "TAnimCurve");
    EXPECT_EQ(TypeName(rCurve), "ExpMapAnimCurve");
    EXPECT_EQ(Name(rCurve), "ExpMapAnimCurve");
    const std::vector<std::string> tKeys = AnimLayerImpl::GetKeys(tCurve);
    const std::vector<std::string> rKeys = AnimLayerImpl::GetKeys(rCurve);
    ASSERT_EQ(tKeys.size(), 1U);
    ASSERT_EQ(rKeys.size(), 1U);
    EXPECT_EQ(Name(tKeys[0]), "Node_TKey");
    EXPECT_EQ(Name(Feeder(tKeys[0], "ParentTransform")), "Node_TKey_Transform");
    EXPECT_EQ(Name(rKeys[0]), "Node_RKey");
    EXPECT_EQ(Name(Feeder(rKeys[0], "ParentTransform")), "_Transform");
    EXPECT_EQ(Get<double>(tKeys[0], "KnotValue"), 10.0);
    // Created nodes reach the renderer.
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 6U);

    ExpectNear(Get<maths::Real3>(tCurve, "CurrentT"), target);
    ExpectSameRotation(Get<maths::QuatExpMap>(rCurve, "CurrentR"), rotation);
    EXPECT_EQ(AnimLayerImpl::GetTKey(m_Node, 10.0), tKeys[0]);
    // Off by 1e-8, which is within the 1e-5 tolerance, so the same key is found.
    EXPECT_EQ(AnimLayerImpl::GetRKey(m_Node, 10.00000001), rKeys[0]);

    // Within 1e-5 the key is rewritten; beyond it a second key is made.
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 10.000001, maths::Real3(4.0, 0.0, 0.0)));
    // The return value tells whether a key was made, not whether anything changed: the call gave
    // false, yet the one key now gives (4, 0, 0).
    EXPECT_EQ(AnimLayerImpl::GetKeys(tCurve).size(), 1U);
    ExpectNear(Get<maths::Real3>(tCurve, "CurrentT"), maths::Real3(4.0, 0.0, 0.0));
    EXPECT_TRUE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 10.0001, maths::Real3(4.0, 0.0, 0.0)));
    EXPECT_EQ(AnimLayerImpl::GetKeys(tCurve).size(), 2U);
    // Both ends of the range count. Ending at 10.00005 leaves out the key at 10.0001, which is
    // 5e-5 further on and so beyond the tolerance.
    EXPECT_EQ(AnimLayerImpl::GetTKeys(m_Node, 10.0, 10.0001).size(), 2U);
    EXPECT_EQ(AnimLayerImpl::GetTKeys(m_Node, 0.0, 10.00005).size(), 1U);
}

TEST_F(KeyingTest, TwoLayerAdditiveStackReproducesTheTargetAtTheFrame)
{
    SetFrame(5.0);
    EXPECT_TRUE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 5.0, maths::Real3(1.0, 1.0, 1.0)));
    const std::string base = Feeder(m_Node, "LocalTranslation");
    const std::string layer = NewLayer("Half", 2, 0.5);
    const maths::Real3 target(2.0, 0.0, -1.0);
    EXPECT_TRUE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 5.0, target));

    const std::string top = Feeder(m_Node, "LocalTranslation");
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", layer), top);
    EXPECT_EQ(Feeder(top, "ParentT"), base);
    // (cur + t - top - par) / 0.5 with cur = par = top = (1, 1, 1).
    const std::string key = AnimLayerImpl::GetKeys(top).front();
    // x is (1 + 2 - 1 - 1) / 0.5 = 2, y is (1 + 0 - 1 - 1) / 0.5 = -2 and z is (1 - 1 - 1 - 1) /
    // 0.5 = -4. The layer plays half of that over the base: 1 + 1 = 2, 1 - 1 = 0 and 1 - 2 = -1,
    // which is the target.
    ExpectNear(Get<maths::Real3>(Feeder(key, "ParentTransform"), "LocalTranslation"), maths::Real3(2.0, -2.0, -4.0));
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), target);
    // Rewriting the top key keeps the stack on the new target.
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 5.0, maths::Real3(0.0, 3.0, 0.0)));
    // The top key now has to hold (-2, 4, -2): half of it over the base's (1, 1, 1) gives (0, 3,
    // 0).
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(0.0, 3.0, 0.0));
    // Keying the base layer under it corrects for the layer above too.
    CommandStatus status = status::NothingDone;
    AnimLayerImpl::Select(m_Graph->GetNodeUuidByName(T::AnimLayer, "Base Anim Layer"), status);
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 5.0, maths::Real3(7.0, 7.0, 7.0)));
    // The layer above still adds (-1, 2, -1), so the base key has to become (8, 5, 8) for the node
    // to show (7, 7, 7). Storing the target itself would show (6, 9, 6).
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(7.0, 7.0, 7.0));
}

TEST_F(KeyingTest, DoubleKeysDivideTheirCorrectionByTheWeight)
{
    const std::string foot = m_Graph->CreateNode(T::SmartFoot, "Foot");
    EXPECT_TRUE(AnimLayerImpl::AddDoubleKey(foot, "Roll", 0.0, 2.0));
    NewLayer("Third", 2, 0.25);
    EXPECT_TRUE(AnimLayerImpl::AddDoubleKey(foot, "Roll", 0.0, 3.0));
    const std::string top = Feeder(foot, "Roll");
    EXPECT_EQ(TypeName(top), "DoubleAnimCurve");
    EXPECT_EQ(Name(AnimLayerImpl::GetKeys(top).front()), "Foot_DoubleKey");
    // The base gives 2 and the target is 3, so the layer must add 1 at a weight of 0.25: (3 - 2) /
    // 0.25 = 4. A double key holds this in its own Value attribute.
    EXPECT_DOUBLE_EQ(Get<double>(AnimLayerImpl::GetKeys(top).front(), "Value"), 4.0);
    EXPECT_DOUBLE_EQ(Get<double>(top, "CurrentValue"), 3.0);
}

TEST_F(KeyingTest, CurvesStackByLayerLevel)
{
    // The base layer is current at first but gets no curve until the end, so the stack starts at
    // A.
    const std::string base = AnimLayerImpl::GetCurrent();
    const maths::QuatExpMap rotation(maths::Real3(0.0, 0.4, 0.0));
    const std::string a = NewLayer("A", 2, 1.0);
    AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, rotation);
    const std::string b = NewLayer("B", 2, 1.0);
    AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, rotation);
    const std::string curveA = AnimLayerImpl::GetAnimCurve(m_Node, "LocalRotation", a);
    const std::string curveB = AnimLayerImpl::GetAnimCurve(m_Node, "LocalRotation", b);
    // The newest curve sits on top because its layer is the highest: B drives the node and takes A
    // as its parent.
    EXPECT_EQ(Feeder(m_Node, "LocalRotation"), curveB);
    EXPECT_EQ(Feeder(curveB, "ParentR"), curveA);

    const std::string c = NewLayer("C", 2, 1.0);
    AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, rotation);
    const std::string curveC = AnimLayerImpl::GetAnimCurve(m_Node, "LocalRotation", c);
    EXPECT_EQ(Feeder(m_Node, "LocalRotation"), curveC);
    EXPECT_EQ(Feeder(curveC, "ParentR"), curveB);

    CommandStatus status = status::NothingDone;
    // The lowest layer is keyed last. Its curve must go in under A by level; placed by order of
    // creation it would land on top of C.
    AnimLayerImpl::Select(base, status);
    AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, rotation);
    const std::string curveBase = AnimLayerImpl::GetAnimCurve(m_Node, "LocalRotation", base);
    EXPECT_EQ(Feeder(curveA, "ParentR"), curveBase);
    // A alone takes the new curve as parent, and that curve has no parent itself, so the four form
    // a single chain: base, A, B, C, node.
    EXPECT_EQ(m_Graph->GetConnectedNodes(curveBase, "CurrentR", "ParentR"), std::vector<std::string> { curveA });
    EXPECT_EQ(Feeder(curveBase, "ParentR"), "");
    // The key put in at the bottom is corrected for the curves above it too, so the node still
    // shows the asked rotation.
    ExpectSameRotation(Get<maths::QuatExpMap>(m_Node, "LocalRotation"), rotation);
}

TEST_F(KeyingTest, RefusedKeysChangeNoCurve)
{
    // Counted before any attempt, so that the end of the test can show that no refused call left a
    // node behind.
    const std::size_t nodes = m_Graph->GetAllNodeUuids().size();
    const std::string layer = AnimLayerImpl::GetCurrent();
    CommandStatus status = status::NothingDone;
    // A layer that cannot take keys: refused with its own message, whoever keys.
    AnimLayerImpl::SetWeight(layer, 0.00005, status);
    // A weight of 0.00005 is above zero and still refused, with the message for a zero weight, so
    // a layer needs more than a barely positive weight to take keys.
    m_Bus->Clear();
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(1.0, 0.0, 0.0)));
    EXPECT_FALSE(AnimLayerImpl::AddDoubleKey(m_Node, "LocalTranslation", 0.0, 1.0));
    EXPECT_EQ(m_Bus->CountReports("Please check that weight is > 0."), 2);
    AnimLayerImpl::SetWeight(layer, 1.0, status);
    AnimLayerImpl::SetBlendingType(layer, 0, status);
    EXPECT_FALSE(AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, maths::QuatExpMap()));
    EXPECT_EQ(m_Bus->CountReports("Please check that it is not Ignored."), 1);
    // Restored, so that the refusals below come from the attributes and not from the layer.
    AnimLayerImpl::SetBlendingType(layer, 2, status);

    // A missing attribute: an error naming the node and the attribute.
    m_Bus->Clear();
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "Nope", 0.0, maths::Real3()));
    EXPECT_EQ(m_Bus->CountReports("Cannot key Node because att Nope does not exist."), 1);
    // AddIntKey takes no attribute name: it keys PinningMode, which a Transform does not have.
    EXPECT_FALSE(AnimLayerImpl::AddIntKey(m_Node, 1, 0.0));
    EXPECT_EQ(m_Bus->CountReports("Cannot key Node because att PinningMode does not exist."), 1);

    // An attribute driven by another kind of node is left alone, silently.
    const std::string driver = m_Graph->CreateNode(T::Transform, "Driver");
    ASSERT_TRUE(m_Graph->Connect(driver, "LocalTranslationOut", m_Node, "LocalTranslation"));
    m_Bus->Clear();
    EXPECT_FALSE(AnimLayerImpl::IsKeyable(m_Node, "LocalTranslation"));
    EXPECT_FALSE(AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(1.0, 0.0, 0.0)));
    EXPECT_TRUE(m_Bus->Reports().empty());
    // The one node more is Driver, made by the test itself.
    EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), nodes + 1);
}

TEST_F(KeyingTest, PinningKeysDriveTheEffectorsPinningModeFrameByFrame)
{
    // The integer curve's output feeds the effector's pinning-mode enumeration: keys at two frames make the
    // effector change mode as the time moves, and a second key at a frame reuses the one curve.
    const std::string effector = m_Graph->CreateNode(T::NumIKEffector, "Effector");
    const std::size_t nodes = m_Graph->GetAllNodeUuids().size();
    m_Bus->Clear();
    ASSERT_TRUE(AnimLayerImpl::AddIntKey(effector, static_cast<int>(scene::PinningMode::T), 0.0));
    ASSERT_TRUE(AnimLayerImpl::AddIntKey(effector, static_cast<int>(scene::PinningMode::None), 10.0));
    EXPECT_EQ(m_Bus->CountReports("Cannot connect freshly created IntAnimCurve to effector's pinning mode"), 0);
    const std::string curve = Feeder(effector, "PinningMode");
    ASSERT_FALSE(curve.empty());
    EXPECT_EQ(TypeName(curve), "IntAnimCurve");
    EXPECT_GT(m_Graph->GetAllNodeUuids().size(), nodes);
    EXPECT_NE(AnimLayerImpl::GetIntKey(effector, 0.0), "");
    EXPECT_NE(AnimLayerImpl::GetIntKey(effector, 10.0), "");

    // The modes are read from the effector and not from the curve, so the connection into the
    // enumeration is tested along with the keys.
    SetFrame(0.0);
    EXPECT_EQ(Get<scene::PinningMode>(effector, "PinningMode"), scene::PinningMode::T);
    SetFrame(10.0);
    EXPECT_EQ(Get<scene::PinningMode>(effector, "PinningMode"), scene::PinningMode::None);

    // A key already at the frame takes the new value: nothing is created.
    EXPECT_FALSE(AnimLayerImpl::AddIntKey(effector, static_cast<int>(scene::PinningMode::TR), 10.0));
    // The time still stands at 10, so the rewritten key shows at once through the same curve.
    EXPECT_EQ(Feeder(effector, "PinningMode"), curve);
    EXPECT_EQ(Get<scene::PinningMode>(effector, "PinningMode"), scene::PinningMode::TR);
}

TEST_F(KeyingTest, AnIntegerOutputFeedsAnEnumerationButADecimalDoesNot)
{
    // The one widening the graph allows: an integer into an enumeration. A decimal into a pinning mode stays
    // refused.
    const std::string effector = m_Graph->CreateNode(T::NumIKEffector, "Effector");
    const std::string intCurve = m_Graph->CreateNode(T::IntAnimCurve, "Ints");
    const std::string decimal = m_Graph->CreateNode(T::DoubleControlPoint, "Decimal");
    // The refused connection is tried first, on an input that is still free, so the refusal comes
    // from the types and not from a feeder already there.
    EXPECT_FALSE(m_Graph->Connect(decimal, "ValueOut", effector, "PinningMode"));
    EXPECT_TRUE(m_Graph->Connect(intCurve, "CurrentInt", effector, "PinningMode"));
}

TEST_F(KeyingTest, SampleAnimCurveGivesOneValuePerWholeFrame)
{
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(0.0, 0.0, 0.0));
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 3.0, maths::Real3(3.0, 0.0, 0.0));
    AnimLayerImpl::AddRKey(m_Node, "LocalRotation", 0.0, maths::QuatExpMap(maths::Real3(0.0, 0.0, 0.5)));
    const std::vector<maths::Real3> samples = AnimLayerImpl::SampleAnimCurve(Feeder(m_Node, "LocalTranslation"), 0, 3);
    // Both ends are sampled: 0, 1, 2 and 3 make four values, and the last falls on the second key.
    ASSERT_EQ(samples.size(), 4U);
    EXPECT_NEAR(samples[3].x, 3.0, 1e-9);
    // A rotation curve is sampled as exponential-map vectors, so the key's 0.5 about z comes back
    // as z = 0.5. From 0 to 0 is one frame, not none.
    const std::vector<maths::Real3> rotations = AnimLayerImpl::SampleAnimCurve(Feeder(m_Node, "LocalRotation"), 0, 0);
    ASSERT_EQ(rotations.size(), 1U);
    EXPECT_NEAR(rotations[0].z, 0.5, 1e-9);
    EXPECT_TRUE(AnimLayerImpl::SampleAnimCurve(AnimLayerImpl::GetCurrent(), 0, 3).empty());
}

TEST_F(KeyingTest, DeletingAMidStackCurveKeepsTheLayersBelowDriving)
{
    SetFrame(0.0);
    const std::string base = AnimLayerImpl::GetCurrent();
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(1.0, 0.0, 0.0));
    const std::string middle = NewLayer("Middle", 2, 1.0);
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(3.0, 0.0, 0.0));
    const std::string top = NewLayer("Top", 2, 1.0);
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(6.0, 0.0, 0.0));
    const std::string baseCurve = AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", base);
    const std::string middleCurve = AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", middle);
    const std::string topCurve = AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", top);

    // The middle layer adds 2, the top one 3.
    CommandStatus status = status::NothingDone;
    // Deleting a curve's last key deletes the curve with it, and the curve above has to be
    // relinked to the one below, or the top would lose its parent.
    AnimLayerImpl::DeleteKey(AnimLayerImpl::GetKeys(middleCurve).front(), status);
    EXPECT_EQ(status, status::Changed);
    EXPECT_FALSE(m_Graph->NodeExists(middleCurve));
    EXPECT_EQ(Feeder(topCurve, "ParentT"), baseCurve);
    // 1 from the base and 3 from the top layer: the keys of the other layers are not corrected
    // again, so the node moves from 6 to 4.
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(4.0, 0.0, 0.0));

    // The top one through its last key: the base drives the attribute again.
    AnimLayerImpl::DeleteKey(AnimLayerImpl::GetKeys(topCurve).front(), status);
    EXPECT_FALSE(m_Graph->NodeExists(topCurve));
    EXPECT_EQ(Feeder(m_Node, "LocalTranslation"), baseCurve);
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(1.0, 0.0, 0.0));
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", base), baseCurve);
}

TEST_F(KeyingTest, UndoOfARelinkingDeletionRestoresTheStack)
{
    SetFrame(0.0);
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(1.0, 0.0, 0.0));
    const std::string middle = NewLayer("Middle", 2, 1.0);
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(3.0, 0.0, 0.0));
    NewLayer("Top", 2, 1.0);
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(6.0, 0.0, 0.0));
    const std::string middleCurve = AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", middle);
    // CreateVersion takes the mutex itself. One version before the deletion and one after it make
    // the deletion a single step, which Undo and Redo then cross.
    m_Lock.unlock();
    Scene::CreateVersion();
    m_Lock.lock();
    CommandStatus status = status::NothingDone;
    AnimLayerImpl::DeleteKey(AnimLayerImpl::GetKeys(middleCurve).front(), status);
    m_Lock.unlock();
    Scene::CreateVersion();
    m_Lock.lock();
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(4.0, 0.0, 0.0));
    EXPECT_TRUE(m_Graph->Undo());
    EXPECT_TRUE(m_Graph->NodeExists(middleCurve));
    // The curve comes back under its old uuid and on its old layer, and the sum is 1 + 2 + 3 = 6
    // again.
    EXPECT_EQ(AnimLayerImpl::GetAnimCurve(m_Node, "LocalTranslation", middle), middleCurve);
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(6.0, 0.0, 0.0));
    EXPECT_TRUE(m_Graph->Redo());
    EXPECT_FALSE(m_Graph->NodeExists(middleCurve));
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), maths::Real3(4.0, 0.0, 0.0));
}

TEST_F(KeyingTest, TimelineKeySelectionTogglesAndFollowsTheLastKey)
{
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3());
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 5.0, maths::Real3());
    const std::vector<std::string> keys = AnimLayerImpl::GetKeys(Feeder(m_Node, "LocalTranslation"));
    const std::string& k1 = keys[0];
    const std::string& k2 = keys[1];
    const std::string group = m_Graph->GetKeysSelectionGroupUuid();
    CommandStatus status = status::NothingDone;
    AnimLayerImpl::SelectKeyframe({ k1 }, true, false, status);
    // Of the two flags, the first starts a new selection and the second toggles: k1, already
    // selected, goes out and k2 comes in, which leaves k2 alone.
    AnimLayerImpl::SelectKeyframe({ k1, k2 }, false, true, status);
    EXPECT_EQ(Get<std::vector<std::string>>(group, "Nodes"), std::vector<std::string> { k2 });
    EXPECT_EQ(Get<std::string>(group, "Leader"), k2);
    EXPECT_TRUE(AnimLayerImpl::IsKeySelected(k2));
    AnimLayerImpl::SelectKeyframe({ k2, k1 }, true, false, status);
    EXPECT_EQ(Get<std::vector<std::string>>(group, "Nodes"), (std::vector<std::string> { k2, k1 }));
    AnimLayerImpl::DeselectKeyframe({ m_Node }, status); // not a key: nothing changes
    AnimLayerImpl::DeselectKeyframe({ k1 }, status);
    // With k1 gone, the leader is the last key left.
    EXPECT_EQ(Get<std::string>(group, "Leader"), k2);
    AnimLayerImpl::DeselectAllKeys(status);
    EXPECT_EQ(status, status::Changed);
    // Nothing is left to deselect, so the second call reports Unchanged, and the leader stays
    // cleared.
    AnimLayerImpl::DeselectAllKeys(status);
    EXPECT_EQ(status, status::Unchanged);
    EXPECT_EQ(Get<std::string>(group, "Leader"), "");
}

TEST_F(KeyingTest, DeleteSelectedKeysLeavesBothSelectionsAndTheEmptyCurve)
{
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3());
    const std::string curve = Feeder(m_Node, "LocalTranslation");
    const std::string key = AnimLayerImpl::GetKeys(curve).front();
    CommandStatus status = status::NothingDone;
    // The timeline and the curves view each keep a selection, and the key is in both, so its
    // deletion has to clear it from two places.
    AnimLayerImpl::SelectKey(key, true, false, status);
    AnimCurvesViewImpl::SelectKey(key, true, false, 1, status);
    m_Lock.unlock();
    AnimLayer::DeleteSelectedKeys();
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    // The second call finds no selected key: it must not signal, and the count stays 1.
    AnimLayer::DeleteSelectedKeys();
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    m_Lock.lock();
    EXPECT_FALSE(m_Graph->NodeExists(key));
    // The key was the curve's last one, so the curve goes too and the attribute is left without a
    // feeder.
    EXPECT_FALSE(m_Graph->NodeExists(curve));
    EXPECT_EQ(Feeder(m_Node, "LocalTranslation"), "");
    EXPECT_TRUE(AnimLayerImpl::GetSelectedKeys().empty());
    EXPECT_TRUE(AnimCurvesViewImpl::GetSelectedKeys().empty());
}

TEST_F(KeyingTest, KeyframesGroupKeysByExactTimeAndMarkFullBodyFrames)
{
    // Two joints of a two-joint scene keyed at 10: rotation keys of both, a translation key of one.
    const auto keyAt = [this](const std::string& node, const char* attribute, double frame) {
        // The suffix chooses the key type as well. The keys join no curve, as the merge works on
        // the keys it is handed.
        const std::string name = std::string(attribute) == "LocalRotation" ? "_R" : "_T";
        const std::string key = m_Graph->CreateNode(name == "_R" ? T::ExpMapKey : T::TKey, Name(node) + name);
        m_Graph->SetAttributeValue(key, "KnotValue", frame);
        return key;
    };
    const std::string other = m_Graph->CreateNode(T::Transform, "Other");
    // These are the joints' keys, not the joints. The last one, 1e-7 after 10, has to stay apart:
    // here frames are compared exactly, without the 1e-5 tolerance of keying.
    const std::vector<std::string> joints { keyAt(m_Node, "LocalRotation", 10.0), keyAt(other, "LocalRotation", 10.0),
        keyAt(m_Node, "LocalTranslation", 10.0), keyAt(m_Node, "LocalRotation", 10.0000001) };
    const std::vector<std::string> effectorKeys { keyAt(other, "LocalTranslation", 10.0),
        keyAt(other, "LocalTranslation", 3.0) };
    const AnimLayerImpl::KeyframeMap keyframes = AnimLayerImpl::MergeKeyframes(joints, { effectorKeys }, 2);
    ASSERT_EQ(keyframes.size(), 3U);
    const AnimLayerImpl::Keyframe& ten = keyframes.at(10.0);
    // Two joints and three joint keys at 10: 3 is more than 2, so the frame is full-body.
    EXPECT_TRUE(ten.fullBody);
    EXPECT_EQ(ten.keys, (std::vector<std::string> { joints[0], joints[1], joints[2], effectorKeys[0] }));
    EXPECT_FALSE(keyframes.at(10.0000001).fullBody);
    // A keyframe of other kinds only is never full-body.
    EXPECT_FALSE(keyframes.at(3.0).fullBody);
    EXPECT_EQ(keyframes.begin()->first, 3.0);
    // The same three keys with three joints: 3 is not more than 3.
    EXPECT_FALSE(AnimLayerImpl::MergeKeyframes(joints, {}, 3).at(10.0).fullBody);
}

TEST_F(KeyingTest, KeyAndLayerChangesMarkThePosesCacheStale)
{
    AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3());
    const std::string key = AnimLayerImpl::GetKeys(Feeder(m_Node, "LocalTranslation")).front();
    const std::string layer = AnimLayerImpl::GetCurrent();
    CommandStatus status = status::NothingDone;
    // The changes run in order on one scene. The deletion stands last because changes before it
    // use the key.
    const std::vector<std::function<void()>> changes = {
        [&] { AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", 0.0, maths::Real3(1.0, 0.0, 0.0)); },
        [&] { AnimLayerImpl::SetWeight(layer, 0.5, status); },
        [&] { AnimLayerImpl::SetBlendingType(layer, 1, status); },
        [&] { KeyImpl::SetTension(key, 0.5, status); },
        [&] { KeyImpl::SetXTangentMode(key, 0, status); },
        [&] { KeyImpl::SetTime({ key }, 4.0, status); },
        [&] {
            AnimCurvesViewImpl::SelectKey(key, true, false, 1, status);
            AnimCurvesViewImpl::ManipulateSelectedKeysAndTangents(0.0, 1.0, status);
        },
        [&] { AnimLayerImpl::DeleteKey(key, status); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Rebuilt before each change, so that the cache can only have gone stale through that
        // change.
        SceneImpl::RebuildPosesCache();
        ASSERT_FALSE(SceneImpl::IsPosesCacheStale()) << i;
        changes[i]();
        EXPECT_TRUE(SceneImpl::IsPosesCacheStale()) << i;
    }
}

TEST_F(KeyingTest, EnsureCurrentAnimLayerPicksTheHighestLevelOnlyWhenNoneIsCurrent)
{
    const std::string base = AnimLayerImpl::GetCurrent();
    const std::string upper = AnimLayerImpl::CreateNew("Upper");
    CommandStatus status = status::NothingDone;
    // CreateNew made Upper current, so the base is selected again: a current layer must stay, even
    // when a higher one exists.
    AnimLayerImpl::Select(base, status);
    SceneImpl::EnsureCurrentAnimLayer();
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), base);
    m_Graph->SetCurrentAnimLayer("");
    SceneImpl::EnsureCurrentAnimLayer();
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), upper);
    EXPECT_EQ(m_Graph->GetNodesOfType(T::AnimLayer).size(), 2U);
    // A scene without layers keeps none.
    m_Graph->Clear();
    SceneImpl::EnsureCurrentAnimLayer();
    EXPECT_TRUE(m_Graph->GetNodesOfType(T::AnimLayer).empty());
}

// The renderer as the harness has it, but told of the transform of the key numbered `refused` (from 0), it hangs
// that transform below the keyed node: the key joining its curve would then close a cycle, and the connection is
// refused. Installed for its lifetime.
class KeyRefusingRenderer : public test::HarnessRenderer {
public:
    KeyRefusingRenderer(scenegraph::SceneGraph& graph, std::string keyed, std::size_t refused)
        : m_Graph(graph)
        , m_Keyed(std::move(keyed))
        , m_Refused(refused)
    {
        CommandImpl::SetRenderer(this);
    }
    // Leaves no renderer at all, so the user of the class has to install the harness's own again.
    ~KeyRefusingRenderer() override { CommandImpl::SetRenderer(nullptr); }

    void AddPendings(const std::vector<std::string>& uuids) override
    {
        // The harness's own handling still runs for all the nodes, and what follows only adds the
        // link.
        test::HarnessRenderer::AddPendings(uuids);
        for (const std::string& uuid : uuids) {
            const std::string type = m_Graph.GetNode(uuid)->GetTypeName();
            if (type == "TKey" || type == "ExpMapKey") {
                // Counts from 0, as the comparison uses the value before the increment. The flag
                // carries over to the next Transform, so this relies on a key being announced
                // before its transform, in the same call or a later one.
                m_HangNextTransform = m_Keys++ == m_Refused;
            } else if (type == "Transform" && m_HangNextTransform) {
                m_HangNextTransform = false;
                // The transform now depends on the keyed node, and joining the key to the curve
                // would close the ring: node, transform, key, curve, node.
                EXPECT_TRUE(m_Graph.Connect(m_Keyed, "NameOut", uuid, "TrailUid"));
            }
        }
    }

private:
    scenegraph::SceneGraph& m_Graph;
    std::string m_Keyed;
    std::size_t m_Refused;
    std::size_t m_Keys = 0;
    bool m_HangNextTransform = false;
};

// A take keyed in bulk whose key cannot join its curve midway keeps the keys made before it and reports the
// refusal; the refused key and its transform go, and the pulls held for their inputs go with them (run under the
// address checker, the end of the hold would otherwise read them freed).
TEST_F(KeyingTest, ARefusedKeyInTheMiddleOfABulkKeyingLeavesTheKeysBeforeIt)
{
    constexpr std::size_t kFrames = 10;
    // Past the first keys, which are made one at a time.
    constexpr std::size_t kRefused = 6;
    std::vector<double> frames;
    std::vector<maths::Real3> translations;
    std::vector<maths::QuatExpMap> rotations;
    for (std::size_t i = 0; i < kFrames; ++i) {
        frames.push_back(double(i));
        translations.emplace_back(double(i), 1.0, 0.0);
        rotations.emplace_back(maths::Real3(0.05 * double(i), 0.0, 0.0));
    }
    struct Case {
        const char* attribute;
        std::function<std::size_t()> key;
        const char* report;
    };
    const Case cases[] = {
        { "LocalTranslation", [&] { return AnimLayerImpl::AddTKeys(m_Node, "LocalTranslation", frames, translations); },
            "Cannot key: Self -> TControlPoints failed." },
        { "LocalRotation", [&] { return AnimLayerImpl::AddRKeys(m_Node, "LocalRotation", frames, rotations); },
            "Cannot key: Self -> RControlPoints failed." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        const std::size_t nodes = m_Graph->GetAllNodeUuids().size();
        m_Bus->Clear();
        std::size_t made = 0;
        {
            // The scope ends before the harness renderer is put back: a destructor run later would
            // remove it again.
            const KeyRefusingRenderer refusing(*m_Graph, m_Node, kRefused);
            made = c.key();
        }
        CommandImpl::SetRenderer(m_Renderer.get());
        // Keys 0 to 5 are made and number 6 is refused: the result counts the keys made, and
        // nothing after the refused one is made either.
        EXPECT_EQ(made, kRefused);
        EXPECT_EQ(m_Bus->CountReports(c.report), 1);
        const std::string curve = Feeder(m_Node, c.attribute);
        std::vector<double> keyed;
        for (const std::string& key : AnimLayerImpl::GetKeys(curve)) {
            keyed.push_back(Get<double>(key, "KnotValue"));
        }
        EXPECT_EQ(keyed, std::vector<double>(frames.begin(), frames.begin() + kRefused));
        // The curve and a key and its transform per key made: nothing left of the refused one.
        EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), nodes + 1 + 2 * kRefused);
    }
    // The keys made drive the node at the current frame.
    ExpectNear(Get<maths::Real3>(m_Node, "LocalTranslation"), translations.front());
    ExpectSameRotation(Get<maths::QuatExpMap>(m_Node, "LocalRotation"), rotations.front());
}

// Keying the selection, on the imported character.
class KeySelectedTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        m_Root = ImportCharacter();
        // The import may have filled the bus; the counts in the tests start here.
        m_Bus->Clear();
    }
    int CurvesOfType(int type)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        return static_cast<int>(m_Graph->GetNodesOfType(type).size());
    }
    std::string m_Root;
};

TEST_F(KeySelectedTest, NothingSelectedKeysEveryJoint)
{
    EXPECT_EQ(AnimLayer::KeySelected(), 18); // 17 rotations and the six-degree-of-freedom hips' translation
    EXPECT_EQ(CurvesOfType(T::ExpMapAnimCurve), 17);
    EXPECT_EQ(CurvesOfType(T::TAnimCurve), 1);
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1);
    // Keying again at the same frame rewrites every key.
    EXPECT_EQ(AnimLayer::KeySelected(), 0);
    EXPECT_EQ(CurvesOfType(T::ExpMapAnimCurve), 17);
}

TEST_F(KeySelectedTest, UndoAndRedoOfKeyingAnotherLayer)
{
    std::string hips;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        hips = m_Graph->GetNodeUuidByName(T::Joint, "Hips");
    }
    AnimLayer::KeySelected();
    // Another layer on top, keyed with a new pose: one undo step takes it back, its redo brings it again.
    AnimLayer::CreateNew("Upper");
    const maths::QuatExpMap posed(maths::Real3(0.0, 0.5, 0.0));
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        AnimLayerImpl::AddRKey(hips, "LocalRotation", 0.0, posed);
    }
    // The worker was called directly, so the test closes the undo step itself.
    Scene::CreateVersion();
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // 1 when the hips stand in the new pose, whichever sign the quaternion has.
    const auto alignment = [&] {
        maths::QuatExpMap value;
        m_Graph->GetAttributeValue(hips, "LocalRotation", value);
        return std::fabs(value.GetQuaternion().Dot(posed.GetQuaternion()));
    };
    EXPECT_NEAR(alignment(), 1.0, 1e-9);
    // The curve feeding the joint directly is the top one, made by the keying of Upper.
    const std::string upperCurve = m_Graph->GetConnectedNodes(hips, "LocalRotation", std::string()).front();
    EXPECT_TRUE(m_Graph->Undo());
    EXPECT_FALSE(m_Graph->NodeExists(upperCurve));
    EXPECT_EQ(m_Graph->GetNodesOfType(T::ExpMapAnimCurve).size(), 17U);
    EXPECT_TRUE(m_Graph->Redo());
    EXPECT_EQ(
        m_Graph->GetConnectedNodes(hips, "LocalRotation", std::string()), std::vector<std::string> { upperCurve });
    EXPECT_NEAR(alignment(), 1.0, 1e-9);
}

TEST_F(KeySelectedTest, OnlyACameraSelectedKeysItsPositionAndLookAt)
{
    const std::string camera = Scene::GetDefaultCamera();
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::SelectByUuid(camera, true, false);
    }
    // Position and look-at are both translations: two keys on two curves, and no joint is keyed.
    EXPECT_EQ(AnimLayer::KeySelected(), 2);
    EXPECT_EQ(CurvesOfType(T::ExpMapAnimCurve), 0);
    EXPECT_EQ(CurvesOfType(T::TAnimCurve), 2);
}

TEST_F(KeySelectedTest, RefusingLayerStillMakesAVersionAndSignals)
{
    AnimLayer::SetWeight(AnimLayer::GetCurrent(), 0.0);
    // Drops what SetWeight itself sent, so the counts are KeySelected's alone.
    m_Bus->Clear();
    EXPECT_EQ(AnimLayer::KeySelected(), 0);
    // The layer is refused once for the whole selection, not once per joint, and the command still
    // signals although it made no key.
    EXPECT_EQ(m_Bus->CountReports("Please check that weight is > 0."), 1);
    EXPECT_EQ(m_Bus->Count("timelineKeysChanged"), 1);
    EXPECT_EQ(CurvesOfType(T::ExpMapAnimCurve), 0);
}

} // namespace
} // namespace velk::command::keyingtest
