/*
 * Checks the key commands through their public functions: tension, continuity, bias, tangent modes
 * and time of a key, and the walk from a key to the node it animates. The fixture wires one
 * translation curve between the current layer, the default time and a Transform, and NewKey hangs
 * keys on it. A test then calls a command and compares its return value, the stored attribute, the
 * curve's output and what the bus recorded. NewKey, Knot, DrivenX and NbKeys take gSceneMutex
 * themselves, so they are called with the mutex free.
 */
#include "command/Key.h"
#include "command/CheckedMutex.h"
#include "command/KeyImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::keytest {
namespace {

namespace T = scene::NodeTypes;

// Translation keys on a curve of the base layer driving a transform, wired by hand as keying wires them.
class KeyTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Node = m_Graph->CreateNode(T::Transform, "Node");
        m_Curve = NewCurve(m_Graph->GetCurrentAnimLayer());
        EXPECT_TRUE(m_Graph->Connect(m_Curve, "CurrentT", m_Node, "LocalTranslation"));
        // Makes the wiring the undo baseline, so that an Undo in a test takes back the command
        // under test and not the set-up.
        m_Graph->ResetUndoBaseline();
    }

    // Under the scene mutex.
    std::string NewCurve(const std::string& layer)
    {
        // A curve evaluates from its layer and the frame of the default time node. Its output is
        // left unconnected, for the caller to join to an attribute or to the parent input of a
        // curve above.
        const std::string curve = m_Graph->CreateNode(T::TAnimCurve, "TAnimCurve");
        EXPECT_TRUE(m_Graph->Connect(layer, "Self", curve, "AnimLayer"));
        EXPECT_TRUE(m_Graph->Connect(m_Graph->GetDefaultTimeUuid(), "CurrentFrameOut", curve, "Frame"));
        return curve;
    }
    // The key holds its frame in KnotValue and takes its value from a transform of its own: with x
    // = 3 the transform stands at (3, 0, 0) and the curve gives 3 at the key's frame. Frame and
    // value are set before the key joins the curve.
    std::string NewKey(const std::string& curve, double frame, double x)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string key = m_Graph->CreateNode(T::TKey, "Node_TKey");
        const std::string transform = m_Graph->CreateNode(T::Transform, "Node_TKey_Transform");
        m_Graph->Connect(transform, "WorldTransform", key, "ParentTransform");
        m_Graph->Connect(transform, "WorldRotation", key, "ParentRotation");
        m_Graph->SetAttributeValue(key, "KnotValue", frame);
        m_Graph->SetAttributeValue(transform, "LocalTranslation", maths::Real3(x, 0.0, 0.0));
        EXPECT_TRUE(m_Graph->Connect(key, "Self", curve, "ControlPoints"));
        m_Graph->ResetUndoBaseline();
        return key;
    }
    double Knot(const std::string& key)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        double frame = -1.0;
        m_Graph->GetAttributeValue(key, "KnotValue", frame);
        return frame;
    }
    // The driven value at a frame, as the curve evaluates it.
    double DrivenX(double frame)
    {
        SetTimeValue("CurrentFrame", frame);
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        maths::Real3 value;
        m_Graph->GetAttributeValue(m_Curve, "CurrentT", value);
        return value.x;
    }
    int NbKeys()
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        int count = -1;
        m_Graph->GetAttributeValue(m_Curve, "NbKeys", count);
        return count;
    }

    std::string m_Node;
    std::string m_Curve;
};

TEST_F(KeyTest, TcbSettersAcceptTheClosedUnitRangeAndSignalRefusals)
{
    const std::string key = NewKey(m_Curve, 0.0, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Setter {
        double (*set)(const std::string&, double);
        double (*get)(const std::string&);
        const char* signal;
        const char* error;
    };
    const Setter setters[] = {
        { &Key::SetTension, &Key::GetTension, "keyTensionChanged", "Cannot set tension" },
        { &Key::SetContinuity, &Key::GetContinuity, "keyContinuityChanged", "Cannot set continuity" },
        { &Key::SetBias, &Key::GetBias, "keyBiasChanged", "Cannot set bias" },
    };
    struct Case {
        double value;
        double stored;
        CommandStatus status;
    };
    // The rows build on one another: 1.0001 and -1.5 are refused while the key holds 1.0, so 1.0
    // is what stays. NaN needs a row because every ordered comparison with it is false, and a test
    // for value < -1 or value > 1 would let it through.
    const Case cases[] = {
        { 0.5, 0.5, status::Changed },
        { 0.5, 0.5, status::Unchanged },
        { 1.0, 1.0, status::Changed },
        { 1.0001, 1.0, status::Rejected },
        { -1.5, 1.0, status::Rejected },
        { nan, 1.0, status::Rejected },
        { -1.0, -1.0, status::Changed },
    };
    for (const Setter& setter : setters) {
        for (const Case& c : cases) {
            m_Bus->Clear();
            EXPECT_EQ(setter.set(key, c.value), c.stored) << setter.signal << " " << c.value;
            EXPECT_EQ(setter.get(key), c.stored) << setter.signal << " " << c.value;
            // A refusal signals as a change does, and only an unchanged value is silent: the
            // second 0.5 gives no signal, while 1.0001 gives one of each signal and one report.
            const bool signalled = c.status != status::Unchanged;
            EXPECT_EQ(m_Bus->Count(setter.signal), signalled ? 1 : 0) << c.value;
            EXPECT_EQ(m_Bus->Count("glViewportChanged"), signalled ? 1 : 0) << c.value;
            EXPECT_EQ(m_Bus->CountReports(setter.error), c.status == status::Rejected ? 1 : 0) << c.value;
        }
    }
    // An accepted value is an undo step of its own.
    Key::SetBias(key, 0.25);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_TRUE(m_Graph->Undo());
    }
    // The table ended with Bias at -1.0, so undoing 0.25 alone must come back to that.
    EXPECT_EQ(Key::GetBias(key), -1.0);
    // A node that does not exist gives the largest double, which lies outside the range a key can
    // hold.
    EXPECT_EQ(Key::GetTension("no-such-node"), std::numeric_limits<double>::max());
}

// Each axis starts from a fresh mode 2, which also shows that the axes are stored apart: X ends at
// 0 and Y must still be at 2, or its first row would signal.
TEST_F(KeyTest, TangentModesTakeZeroToFour)
{
    const std::string key = NewKey(m_Curve, 0.0, 0.0);
    // signalCount is kept apart from warned because a refusal signals too: mode 5 over a stored 4
    // keeps 4, warns once and signals once.
    struct Case {
        int mode;
        int stored;
        bool warned;
        int signalCount;
    };
    const Case cases[] = {
        { 2, 2, false, 0 }, // new keys are Spline
        { 4, 4, false, 1 },
        { 5, 4, true, 1 },
        { -1, 4, true, 1 },
        { 0, 0, false, 1 },
    };
    int (*setters[])(const std::string&, int) = { &Key::SetXTangentMode, &Key::SetYTangentMode, &Key::SetZTangentMode };
    int (*getters[])(const std::string&) = { &Key::GetXTangentMode, &Key::GetYTangentMode, &Key::GetZTangentMode };
    for (int axis = 0; axis < 3; ++axis) {
        for (const Case& c : cases) {
            m_Bus->Clear();
            EXPECT_EQ(setters[axis](key, c.mode), c.stored) << axis << " " << c.mode;
            EXPECT_EQ(getters[axis](key), c.stored) << axis << " " << c.mode;
            EXPECT_EQ(m_Bus->CountReports("Cannot set tangent"), c.warned ? 1 : 0) << c.mode;
            EXPECT_EQ(m_Bus->Count("keyTangentModeChanged"), c.signalCount) << c.mode;
        }
    }
    EXPECT_EQ(Key::GetXTangentMode("no-such-node"), -1);
}

TEST_F(KeyTest, SelectedKeysTangentModeIsOneStepNamingTheLastKey)
{
    const std::string a = NewKey(m_Curve, 0.0, 0.0);
    const std::string b = NewKey(m_Curve, 5.0, 0.0);
    const std::string c = NewKey(m_Curve, 9.0, 0.0);
    Key::SetYTangentMode(b, 3);
    // Closes the step that holds b's own change, so the Undo below takes back only the group
    // command.
    Scene::CreateVersion();
    m_Bus->Clear();
    EXPECT_EQ(Key::SetSelectedKeysYTangentMode({ a, b, c }, 3), 3);
    EXPECT_EQ(Key::GetYTangentMode(a), 3);
    EXPECT_EQ(Key::GetYTangentMode(c), 3);
    EXPECT_EQ(m_Bus->Count("keyTangentModeChanged"), 1);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        EXPECT_TRUE(m_Graph->Undo());
    }
    // a returns to its first mode 2, while b keeps the 3 it had before the group command.
    EXPECT_EQ(Key::GetYTangentMode(a), 2);
    EXPECT_EQ(Key::GetYTangentMode(b), 3);

    // Nothing to do, and a refused mode: one Warning per key, no step, no signal.
    m_Bus->Clear();
    // The group forms return the mode they were given, even for an empty list or a refused mode,
    // where the single setters return the stored one.
    EXPECT_EQ(Key::SetSelectedKeysZTangentMode({}, 1), 1);
    EXPECT_EQ(Key::SetSelectedKeysXTangentMode({ a, b }, 9), 9);
    EXPECT_EQ(m_Bus->CountReports("Cannot set tangent"), 2);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(KeyTest, SetSelectedKeysLeaderWritesAnyUuid)
{
    Key::SetSelectedKeysLeader("anything");
    std::string leader;
    m_Graph->GetAttributeValue(SceneImpl::GetDefaultKeysInACVSelectionGroup(), "Leader", leader);
    EXPECT_EQ(leader, "anything");
    EXPECT_EQ(m_Bus->Count("keySelectedLeaderChanged"), 1);
}

TEST_F(KeyTest, SetTimeMovesKeysAndTheCurveFollows)
{
    const std::string a = NewKey(m_Curve, 0.0, 1.0);
    const std::string b = NewKey(m_Curve, 10.0, 3.0);
    EXPECT_DOUBLE_EQ(DrivenX(10.0), 3.0);
    m_Bus->Clear();
    Key::SetTime({ b }, 20.5);
    EXPECT_EQ(Knot(b), 20.5);
    // Moved, not copied: the count stays 2 and the value 3 goes along to frame 20.5.
    EXPECT_EQ(NbKeys(), 2);
    EXPECT_DOUBLE_EQ(DrivenX(20.5), 3.0);
    EXPECT_EQ(m_Bus->Count("timelineKeysRetimed"), 1);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1);

    // Already there (within 1e-5): nothing at all.
    m_Bus->Clear();
    Key::SetTime({ b }, 20.500001);
    EXPECT_EQ(Knot(b), 20.5);
    EXPECT_EQ(Knot(a), 0.0);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

TEST_F(KeyTest, SetTimeRefusesFramesTheCurveCannotHold)
{
    const std::string a = NewKey(m_Curve, 0.0, 1.0);
    const std::string b = NewKey(m_Curve, 10.0, 3.0);
    const std::string other = NewKey(m_Curve, 15.0, 5.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // b stands at 10, 10.000001 is within 1e-5 of it, and -2 is negative. The refusal covers the
    // whole list, so neither key moves, and it is reported once and not per key.
    for (const double frame : { 10.0, 10.000001, -2.0 }) {
        m_Bus->Clear();
        Key::SetTime({ a, other }, frame);
        EXPECT_EQ(Knot(a), 0.0) << frame;
        EXPECT_EQ(Knot(other), 15.0) << frame;
        EXPECT_EQ(m_Bus->Reports().size(), 1U) << frame;
        EXPECT_EQ(m_Bus->Count("sceneModified"), 0) << frame;
    }
    // A frame that is no number stands nowhere: no key moves.
    m_Bus->Clear();
    Key::SetTime({ a, other }, nan);
    EXPECT_EQ(Knot(a), 0.0);
    EXPECT_TRUE(m_Bus->Signals().empty());
    EXPECT_EQ(NbKeys(), 3);
    EXPECT_DOUBLE_EQ(DrivenX(10.0), 3.0);
    // Two keys of one curve moved together onto one of them is refused too; onto a free frame they would
    // merge, so that is refused as well.
    Key::SetTime({ a, b }, 7.0);
    EXPECT_EQ(Knot(a), 0.0);
    EXPECT_EQ(Knot(b), 10.0);
}

TEST_F(KeyTest, GetAnimatedNodeFollowsTheStackToTheDrivenNode)
{
    const std::string key = NewKey(m_Curve, 0.0, 0.0);
    EXPECT_EQ(Key::GetAnimatedNode(key), m_Node);
    std::string upper;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Upper");
        upper = NewCurve(layer);
        // Rewires the stack to key, m_Curve, upper, node: the first curve now reaches the node
        // only through upper's ParentT, so the walk has to pass a second curve to find m_Node.
        m_Graph->Disconnect(m_Curve, "CurrentT", m_Node, "LocalTranslation");
        EXPECT_TRUE(m_Graph->Connect(m_Curve, "CurrentT", upper, "ParentT"));
        EXPECT_TRUE(m_Graph->Connect(upper, "CurrentT", m_Node, "LocalTranslation"));
    }
    EXPECT_EQ(Key::GetAnimatedNode(key), m_Node);

    EXPECT_EQ(Key::GetAnimatedNode(m_Node), "");
    EXPECT_EQ(m_Bus->CountReports("Cannot get animated node for given key."), 1);
    std::string loose;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        loose = m_Graph->CreateNode(T::TKey, "Loose");
    }
    // A key that has joined no curve animates nothing, which also gives an empty string.
    EXPECT_EQ(Key::GetAnimatedNode(loose), "");
}

} // namespace
} // namespace velk::command::keytest
