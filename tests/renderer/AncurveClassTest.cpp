#include "renderer/AncurveClass.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/Node.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace velk;
using renderer::AncurveClass;
using renderer::CurveViewMapping;
using renderer::CurveViewRectangle;
using renderer::CurveViewSettings;
namespace T = scene::NodeTypes;

// A transform keyed in translation at frames 20, 0 and 10 (in that order), each key's channels at one value:
// the three channel curves of a key meet at one point of the view.
class AncurveClassTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Node = m_Graph->CreateNode(T::Transform, "Prop");
            for (const auto& [frame, value] :
                { std::pair { 20.0, 0.25 }, std::pair { 0.0, -0.5 }, std::pair { 10.0, 0.5 } })
                command::AnimLayerImpl::AddTKey(m_Node, "LocalTranslation", frame, maths::Real3(value, value, value));
        }
        // The public queries take the scene mutex themselves.
        for (const std::string& curve : command::Node::GetAnimCurves(m_Node))
            if (command::Node::GetType(curve) == "TAnimCurve")
                m_Curve = std::make_unique<AncurveClass>(curve, T::TAnimCurve);
        m_Curve->m_Shown = true;
    }

    void Update(const std::vector<std::string>& selected = {})
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Curve->Update(m_Settings, selected);
    }

    // The key's window pixel in an 860 × 600 view of frames 0 to 100: 8 pixels per frame, 300 per unit.
    static maths::Vec2 Pixel(double frame, double value) { return { 30.0 + 8.0 * frame, 300.0 - 300.0 * value }; }

    AncurveClass::PickedKey Pick(const maths::Vec2& at)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Curve->PickKey(at, m_View, m_Settings, 1.0);
    }

    std::vector<AncurveClass::KeyInRect> InRect(double x0, double y0, double x1, double y1)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::vector<AncurveClass::KeyInRect> keys;
        m_Curve->GetKeysInRect(m_View, CurveViewRectangle { x0, y0, x1, y1, true }, m_Settings, keys);
        return keys;
    }

    std::string KeyAt(double frame)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return KeyAtLocked(frame);
    }
    std::string KeyAtLocked(double frame) { return command::AnimLayerImpl::GetKey(m_Curve->m_Uuid, frame); }

    std::string m_Node;
    std::unique_ptr<AncurveClass> m_Curve;
    CurveViewSettings m_Settings;
    CurveViewMapping m_View { 860.0, 600.0, 1.0, 0.0, 0.0, 100.0 };
};

TEST_F(AncurveClassTest, UpdateCopiesKeysInTimeOrderAndSamplesOnlyTheViewRange)
{
    m_Settings.start = 5.0;
    m_Settings.end = 15.0;
    Update({ KeyAt(10.0) });
    ASSERT_EQ(m_Curve->m_Keys.size(), 3u);
    const float times[] = { 0.0f, 10.0f, 20.0f };
    const float values[] = { -0.5f, 0.5f, 0.25f };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m_Curve->m_Keys[i].time, times[i]);
        EXPECT_NEAR(m_Curve->m_Keys[i].value[1], values[i], 1e-6);
        EXPECT_EQ(m_Curve->m_Keys[i].inViewSelection, i == 1);
    }
    // Frames 5 to 20: the view and five frames beyond its end.
    ASSERT_EQ(m_Curve->m_Samples.size(), 16u);
    EXPECT_NEAR(m_Curve->m_Samples[5].x, 0.5, 1e-6);

    // A curve of no selected node keeps what it had.
    m_Curve->m_Shown = false;
    m_Settings.end = 50.0;
    Update();
    EXPECT_EQ(m_Curve->m_Samples.size(), 16u);
}

TEST_F(AncurveClassTest, RepeatedPicksStepThroughCoincidingChannels)
{
    const maths::Vec2 key = Pixel(10.0, 0.5);
    const std::string uuid = KeyAt(10.0);
    for (int channel : { 1, 2, 4, 1 }) {
        const AncurveClass::PickedKey picked = Pick(key);
        EXPECT_EQ(picked.uuid, uuid);
        EXPECT_EQ(picked.channel, channel);
    }
    // Hidden channels are skipped.
    m_Settings.translation = { true, false, true };
    EXPECT_EQ(Pick(key).channel, 4);
    EXPECT_EQ(Pick(key).channel, 1);
    // Within the radius + 4 pixels, not beyond.
    EXPECT_EQ(Pick({ key.x + 5.0, key.y }).uuid, uuid);
    EXPECT_TRUE(Pick({ key.x + 6.0, key.y }).uuid.empty());
    EXPECT_EQ(m_Curve->m_PickedChannel, -1);
    // Nothing shown: nothing picked, and the last pick is kept.
    EXPECT_EQ(Pick(key).channel, 1);
    m_Settings.translation = { false, false, false };
    EXPECT_TRUE(Pick(key).uuid.empty());
    EXPECT_EQ(m_Curve->m_PickedChannel, 1);
}

TEST_F(AncurveClassTest, RectanglesFindShownChannelsAndSmallOnesGrow)
{
    const maths::Vec2 key = Pixel(10.0, 0.5);
    // 4 × 4 pixels beside the key grows by 10 on every side and reaches it.
    auto keys = InRect(key.x + 6.0, key.y + 6.0, key.x + 10.0, key.y + 10.0);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].uuid, KeyAt(10.0));
    EXPECT_EQ(keys[0].mask, 7);
    // A 20-pixel rectangle just as far away does not grow.
    EXPECT_TRUE(InRect(key.x + 6.0, key.y + 6.0, key.x + 26.0, key.y + 26.0).empty());
    // A rectangle over the whole view finds every key, with the shown channels only.
    m_Settings.translation = { true, false, false };
    keys = InRect(0.0, 0.0, 860.0, 600.0);
    ASSERT_EQ(keys.size(), 3u);
    for (const auto& k : keys)
        EXPECT_EQ(k.mask, 1);
}

TEST_F(AncurveClassTest, ValueRangeOfAllKeysOrOfTheSelectedOnesAndTheirNeighbours)
{
    {
        // The curve editor moves the selected key on all three channels.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetAttributeValue(
            KeyAtLocked(20.0), "KeyManipulationMode", static_cast<scene::KeyManipulationMode>(7));
    }
    Update({ KeyAt(20.0) });
    float low = 1e30f, high = -1e30f;
    double start = 0.0, end = 100.0;
    m_Curve->GetValueRange(false, m_Settings, 0.0, 100.0, low, high, start, end);
    EXPECT_FLOAT_EQ(low, -0.5f);
    EXPECT_FLOAT_EQ(high, 0.5f);
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(end, 20.0);

    // The selected key at 20 with its neighbour at 10: one key's time spans to its neighbours' times.
    low = 1e30f;
    high = -1e30f;
    start = 0.0;
    end = 100.0;
    m_Curve->GetValueRange(true, m_Settings, 0.0, 100.0, low, high, start, end);
    EXPECT_FLOAT_EQ(low, 0.25f);
    EXPECT_FLOAT_EQ(high, 0.5f);
    EXPECT_DOUBLE_EQ(start, 10.0);
    EXPECT_DOUBLE_EQ(end, 100.0);

    // No key qualifies: nothing changes.
    m_Settings.translation = { false, false, false };
    low = 7.0f;
    start = 3.0;
    m_Curve->GetValueRange(false, m_Settings, 0.0, 100.0, low, high, start, end);
    EXPECT_FLOAT_EQ(low, 7.0f);
    EXPECT_DOUBLE_EQ(start, 3.0);
}

// A scene file can hold a curve whose control point names no key: the curve is left out with one error, and
// nothing stops.
TEST_F(AncurveClassTest, AControlPointWithoutItsKeyLeavesTheCurveOutWithOneError)
{
    test::FatalCapture fatal;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::string nameless = m_Graph->CreateNode(T::Transform, "");
        ASSERT_TRUE(m_Graph->Connect(nameless, "NameOut", m_Curve->m_Uuid, "ControlPoints"));
    }
    m_Bus->Clear();
    for (int frame = 0; frame < 3; ++frame)
        Update();
    EXPECT_TRUE(m_Curve->m_Damaged);
    EXPECT_TRUE(m_Curve->m_Keys.empty());
    EXPECT_TRUE(m_Curve->m_Samples.empty());
    EXPECT_EQ(m_Bus->CountReports("left out of the curve view"), 1);
    EXPECT_TRUE(Pick(Pixel(10.0, 0.5)).uuid.empty());
    EXPECT_TRUE(InRect(0.0, 0.0, 860.0, 600.0).empty());
    EXPECT_TRUE(test::FatalCapture::Messages().empty());
}

} // namespace
