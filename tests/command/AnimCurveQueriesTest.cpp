/*
 * Checks the order in which the node and joint queries list animation curves and keys, and that
 * they return an empty list when there is nothing to report. Tests key nodes through the fixture's
 * helpers, which hold the scene mutex only while they write, and then run the queries without it.
 * Results are compared by node type, since the queries return uuids.
 */
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::command {
namespace {

namespace T = scene::NodeTypes;

// The curves and keys that the keying commands make, read back through the node and joint queries.
class AnimCurveQueriesTest : public test::CharacterSceneHarness {
protected:
    // Keeps order and duplicates, so comparing the result checks the number of entries as well as
    // their sequence.
    std::vector<std::string> TypesOf(const std::vector<std::string>& uuids)
    {
        std::vector<std::string> types;
        for (const std::string& uuid : uuids) {
            types.push_back(Node::GetType(uuid));
        }
        return types;
    }

    // The frame doubles as the x value, so a key at frame 5 holds (5, 0, 0).
    void KeyTranslation(const std::string& node, double frame)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        AnimLayerImpl::AddTKey(node, "LocalTranslation", frame, maths::Real3(frame, 0.0, 0.0));
    }

    // The y component grows with the frame: 0.1 * 5 gives 0.5 at frame 5.
    void KeyRotation(const std::string& node, double frame)
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        AnimLayerImpl::AddRKey(node, "LocalRotation", frame, maths::QuatExpMap(0.0, 0.1 * frame, 0.0));
    }
};

TEST_F(AnimCurveQueriesTest, CurvesFollowTheKeyableOrderOfEachNodeType)
{
    std::string transform;
    {
        // The inner block releases the mutex before the keying helpers lock it themselves.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        transform = m_Graph->CreateNode(T::Transform, "Prop");
    }
    const std::string spine = Scene::GetJointByName("Spine");
    EXPECT_TRUE(Node::GetAnimCurves(spine).empty());
    // Both nodes are keyed in the same order, translation first. The transform still lists its
    // rotation curve first, so the order comes from the node type and not from the keying.
    for (const std::string& node : { transform, spine }) {
        KeyTranslation(node, 0.0);
        KeyRotation(node, 0.0);
    }
    EXPECT_EQ(TypesOf(Node::GetAnimCurves(transform)), (std::vector<std::string> { "ExpMapAnimCurve", "TAnimCurve" }));
    EXPECT_EQ(TypesOf(Node::GetAnimCurves(spine)), (std::vector<std::string> { "TAnimCurve", "ExpMapAnimCurve" }));

    // Earlier reports are dropped so that the count of 1 belongs to the query below.
    m_Bus->Clear();
    EXPECT_TRUE(Node::GetAnimCurves("not-a-node").empty());
    EXPECT_EQ(m_Bus->CountReports("names no node"), 1);
}

// "PinningMode" is an integer attribute outside the layers: the query looks for the integer curve feeding it
// and never hands it to the layered lookup, which would stop at its internal check.
TEST_F(AnimCurveQueriesTest, EffectorPinningModeStaysOutOfTheLayeredLookup)
{
    test::FatalCapture fatal;
    std::string effector;
    std::string target;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        target = m_Graph->CreateNode(T::Transform, "Target");
        effector = m_Graph->CreateNode(T::NumIKEffector, "Effector");
        // The effector now has an incoming connection that is not a curve, and the query must
        // still return nothing for it.
        m_Graph->Connect(target, "WorldTransform", effector, "ParentTransform");
    }
    EXPECT_TRUE(Node::GetAnimCurves(effector).empty());
    EXPECT_TRUE(test::FatalCapture::Messages().empty());
}

TEST_F(AnimCurveQueriesTest, JointKeysListTranslationKeysBeforeRotationKeys)
{
    const std::string elbow = Scene::GetJointByName("LeftElbow");
    EXPECT_TRUE(Joint::GetKeys(elbow).empty());
    // The rotation keys share frames 0 and 5 with the translation keys, so a list sorted by frame
    // would mix the two types. Three keys against two also shows up a swapped order.
    for (double frame : { 0.0, 5.0, 10.0 }) {
        KeyTranslation(elbow, frame);
    }
    for (double frame : { 0.0, 5.0 }) {
        KeyRotation(elbow, frame);
    }
    EXPECT_EQ(TypesOf(Joint::GetKeys(elbow)),
        (std::vector<std::string> { "TKey", "TKey", "TKey", "ExpMapKey", "ExpMapKey" }));
    EXPECT_TRUE(Joint::GetKeys("not-a-node").empty());
    // The other elbow is a real joint without keys, so the keys made above must not appear on it.
    EXPECT_TRUE(Joint::GetKeys(Scene::GetJointByName("RightElbow")).empty());
}

} // namespace
} // namespace velk::command
