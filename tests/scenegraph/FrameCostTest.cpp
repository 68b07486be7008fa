#include "DefaultSceneFixture.h"

#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

// The small character keyed at every frame of a take, as a motion import keys it: a translation and a rotation
// curve on each joint, following the scene's time, and the IK manager over the skeleton.
class FrameCostTest : public DefaultSceneTestBase {
protected:
    void BuildTake(int lastFrame)
    {
        m_Graph->Clear();
        m_Graph->Reset();
        SGBaseNode* hips = ImportCharacter();
        ASSERT_NE(hips, nullptr);
        m_Graph->InitAnimLayers();
        const std::string time = m_Graph->GetDefaultTimeUuid();
        m_Manager = m_Graph->CreateNode(T::NumIKManager, "NumIKManager");
        ASSERT_TRUE(m_Graph->Connect(hips->GetUuid(), "Self", m_Manager, "TopologicalRoot"));
        // By name: the graph lists nodes in no order, and both takes must key and read the same joints in turn.
        m_Joints = m_Graph->GetNodesOfType(T::Joint);
        std::sort(m_Joints.begin(), m_Joints.end(), [this](const std::string& a, const std::string& b) {
            return m_Graph->GetNode(a)->GetName() < m_Graph->GetNode(b)->GetName();
        });
        m_KeysAtFive.clear();
        for (const std::string& joint : m_Joints) {
            ASSERT_TRUE(m_Graph->Connect(joint, "Self", m_Manager, "ControlledJoints"));
            const std::string translation = m_Graph->CreateNode(T::TAnimCurve, "T");
            const std::string rotation = m_Graph->CreateNode(T::ExpMapAnimCurve, "R");
            for (int frame = 0; frame <= lastFrame; ++frame) {
                const double angle = 0.01 * frame;
                const std::string tKey = m_Graph->CreateNode(T::TKey, "TKey");
                m_Graph->SetAttributeValue<double>(tKey, "KnotValue", frame);
                m_Graph->SetAttributeValue(tKey, "ParentTransform", Place(0.1 * std::sin(angle)));
                ASSERT_TRUE(m_Graph->Connect(tKey, "Self", translation, "ControlPoints"));
                const std::string rKey = m_Graph->CreateNode(T::ExpMapKey, "RKey");
                m_Graph->SetAttributeValue<double>(rKey, "KnotValue", frame);
                m_Graph->SetAttributeValue(
                    rKey, "ParentRotation", maths::QuatExpMap(maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), angle)));
                ASSERT_TRUE(m_Graph->Connect(rKey, "Self", rotation, "ControlPoints"));
                if (frame == 5) {
                    m_KeysAtFive.push_back(tKey);
                }
            }
            for (const std::string& curve : { translation, rotation }) {
                ASSERT_TRUE(m_Graph->Connect(time, "CurrentFrameOut", curve, "Frame"));
            }
            ASSERT_TRUE(m_Graph->Connect(translation, "CurrentT", joint, "LocalTranslation"));
            ASSERT_TRUE(m_Graph->Connect(rotation, "CurrentR", joint, "LocalRotation"));
        }
        m_Graph->SetAttributeValue<double>(time, "EndFrame", lastFrame);
        m_Graph->SetAttributeValue<double>(time, "PlaybackEndFrame", lastFrame);
    }

    static maths::Matrix4x4 Place(double height)
    {
        maths::Matrix4x4 place;
        place.SetTranslation(maths::Real3(0.0, height, 0.0));
        return place;
    }

    // The frame as playback shows it: the view's update solves and reads every joint's place.
    std::vector<maths::Matrix4x4> Show()
    {
        bool solved = false;
        m_Graph->GetAttributeValue(m_Manager, "ForceUpdate", solved);
        std::vector<maths::Matrix4x4> places;
        for (const std::string& joint : m_Joints) {
            maths::Matrix4x4 place;
            m_Graph->GetAttributeValue(joint, "WorldTransform", place);
            places.push_back(place);
        }
        return places;
    }

    void GoTo(double frame)
    {
        m_Graph->SetAttributeValue<double>(m_Graph->GetDefaultTimeUuid(), "CurrentFrame", frame);
    }

    std::string m_Manager;
    std::vector<std::string> m_Joints;
    // Each joint's translation key at frame 5, in the order of m_Joints.
    std::vector<std::string> m_KeysAtFive;
};

// A frame change dirties and pulls the curves, which follow the time, and what they drive; the keys do not follow
// the time and are neither pulled nor visited. A key moved is pulled alone, its curve's other keys untouched. So
// on a take forty times longer, with the same skeleton, each change costs the same, counted in nodes evaluated
// and inputs visited, and the joints stand where their keys put them.
TEST_F(FrameCostTest, AChangeOfALongTakeCostsWhatTheSameChangeOfAShortOneCosts)
{
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        { "the next frame", [this] { GoTo(6.0); } },
        { "a key moved", [this] { m_Graph->SetAttributeValue(m_KeysAtFive.front(), "ParentTransform", Place(0.5)); } },
    };
    for (const Change& change : changes) {
        std::vector<SceneGraph::EvaluationWork> work;
        std::vector<std::vector<maths::Matrix4x4>> places;
        for (const int lastFrame : { 10, 400 }) {
            BuildTake(lastFrame);
            GoTo(5.0);
            Show();
            m_Graph->ClearEvaluationWork();
            change.make();
            places.push_back(Show());
            work.push_back(m_Graph->GetEvaluationWork());
        }
        EXPECT_GT(work[0].evaluations, 0u) << change.name;
        EXPECT_EQ(work[0].evaluations, work[1].evaluations) << change.name;
        EXPECT_EQ(work[0].inputsVisited, work[1].inputsVisited) << change.name;
        // The same keys up to frame 10 give the same pose at the frames shown, wherever the curves end.
        ASSERT_EQ(places[0].size(), places[1].size());
        for (std::size_t j = 0; j < places[0].size(); ++j) {
            EXPECT_LT((places[0][j].GetTranslation() - places[1][j].GetTranslation()).Length(), 1e-9)
                << change.name << ", joint " << j;
        }
    }
}

} // namespace
} // namespace velk::scenegraph::test
