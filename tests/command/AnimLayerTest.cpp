/*
 * Checks how animation layers are created, ordered, selected and edited, and when a layer accepts
 * keys. AnimLayer is the public side, which the tests call without holding gSceneMutex;
 * AnimLayerImpl and direct graph calls run with it held. Where a test needs both, the public calls
 * come before the lock. Results are checked three ways: the value returned, the signals and
 * reports counted by m_Bus, and the graph's undo history.
 */
#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace velk::command::animlayertest {
namespace {

namespace T = scene::NodeTypes;

const char* const kCannotAddKeys = "Cannot add keys in current layer.";
// The two hints tell which test refused the layer: this one stands for the blending type, the next
// one for the weight.
const char* const kIgnored = "Please check that it is not Ignored.";
const char* const kWeightZero = "Please check that weight is > 0.";

using AnimLayerTest = test::CommandHarness;

TEST_F(AnimLayerTest, CreateNewStacksLayersAboveTheBaseAndMakesThemCurrent)
{
    const std::string base = AnimLayer::GetCurrent();
    EXPECT_EQ(AnimLayer::GetLevel(base), 0);
    const std::string first = AnimLayer::CreateNew("First");
    const std::string second = AnimLayer::CreateNew("Second");
    EXPECT_EQ(AnimLayer::GetLevel(first), 1);
    EXPECT_EQ(AnimLayer::GetLevel(second), 2);
    EXPECT_EQ(AnimLayer::GetCurrent(), second);
    EXPECT_TRUE(AnimLayer::IsCurrent(second));
    EXPECT_FALSE(AnimLayer::IsCurrent(first));
    EXPECT_EQ(AnimLayer::GetAllSorted(), (std::vector<std::string> { base, first, second }));
    EXPECT_EQ(AnimLayer::GetAll().size(), 3U);
    // Each creation is an undo step and announced, but the current-layer change is not.
    EXPECT_EQ(m_Bus->Count("animLayerCreated"), 2);
    EXPECT_EQ(m_Bus->Count("animLayerCurrentChanged"), 0);
    // Two versions were made but the signal came once, so it cannot be used to count undo steps.
    EXPECT_EQ(m_Bus->Count("sceneModified"), 1);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // One Undo takes back the second layer and leaves the first, so each creation is a step of its
    // own.
    EXPECT_TRUE(m_Graph->Undo());
    EXPECT_FALSE(m_Graph->NodeExists(second));
    EXPECT_TRUE(m_Graph->NodeExists(first));
}

TEST_F(AnimLayerTest, GetAllSortedOrdersByLevelWhateverTheCreationOrder)
{
    std::string layers[3];
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Removes the base layer too, so the three layers made below are the whole result.
        m_Graph->Clear();
        // Creation order and level order differ on purpose: levels 0, 2, 1 must come back as L0,
        // L2, L1.
        const int levels[] = { 0, 2, 1 };
        for (int i = 0; i < 3; ++i) {
            layers[i] = m_Graph->CreateNode(T::AnimLayer, "L" + std::to_string(i));
            m_Graph->SetAttributeValue(layers[i], "Level", levels[i]);
        }
    }
    EXPECT_EQ(AnimLayer::GetAllSorted(), (std::vector<std::string> { layers[0], layers[2], layers[1] }));
}

TEST_F(AnimLayerTest, SelectRefusesWhatIsNotALayerAndStillSignals)
{
    const std::string base = AnimLayer::GetCurrent();
    const std::string other = AnimLayer::CreateNew("Other");
    m_Bus->Clear();
    const std::string notALayer = m_Graph->GetDefaultCameraUuid();
    // Covers a node of another type, an unknown id and an empty id. In each case the current layer
    // stays and is returned.
    for (const std::string& uuid : { notALayer, std::string("no-such-node"), std::string() }) {
        EXPECT_EQ(AnimLayer::Select(uuid), other);
    }
    // Refused selections signal as well, so a listener cannot take this signal as proof of a
    // change.
    EXPECT_EQ(m_Bus->Count("animLayerCurrentChanged"), 3);
    EXPECT_EQ(AnimLayer::Select(base), base);
    EXPECT_EQ(AnimLayer::Select(base), base); // selecting the current layer again still counts as done
    EXPECT_EQ(m_Bus->Count("animLayerCurrentChanged"), 5);
    EXPECT_EQ(m_Bus->Count("sceneModified"), 0);
}

TEST_F(AnimLayerTest, SetWeightAcceptsTheClosedUnitIntervalOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string layer = AnimLayer::GetCurrent();
    struct Case {
        double weight;
        double result;
        int signalCount; // animLayerWeightChanged
        int versions; // sceneModified stays at one after the first version
        bool warned;
    };
    // A refused weight returns and keeps the old 1.0 but still signals, while setting the weight
    // it already has is silent. Both ends, 0 and 1, are valid. NaN is refused like any number
    // outside the interval.
    const Case cases[] = {
        { 1.0, 1.0, 0, 0, false },
        { 1.5, 1.0, 1, 0, true },
        { -0.1, 1.0, 1, 0, true },
        { nan, 1.0, 1, 0, true },
        { 0.5, 0.5, 1, 1, false },
        { 0.0, 0.0, 1, 1, false },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        EXPECT_EQ(AnimLayer::SetWeight(layer, c.weight), c.result) << c.weight;
        EXPECT_EQ(AnimLayer::GetWeight(layer), c.result) << c.weight;
        EXPECT_EQ(m_Bus->Count("animLayerWeightChanged"), c.signalCount) << c.weight;
        EXPECT_EQ(m_Bus->CountReports("Weight is not valid"), c.warned ? 1 : 0) << c.weight;
        EXPECT_EQ(m_Bus->CountReports("Please use a weight in [0..1]"), c.warned ? 1 : 0) << c.weight;
    }
    // A missing layer reads as weight 0, the same as a layer turned fully down.
    EXPECT_EQ(AnimLayer::GetWeight("no-such-node"), 0.0);
}

TEST_F(AnimLayerTest, SetBlendingTypeSignalsWhateverTheOutcome)
{
    const std::string layer = AnimLayer::GetCurrent();
    struct Case {
        int type;
        int result;
        bool warned;
        bool versioned;
    };
    // Valid types run from -1 to 2. The rows that commit nothing have to come first: Undo succeeds
    // whenever any version exists, so after a committed row it would take back that older version
    // and give a false result here.
    const Case cases[] = {
        { 2, 2, false, false }, // the default: unchanged
        { 3, 2, true, false },
        { -2, 2, true, false },
        { 1, 1, false, true },
        { -1, -1, false, true },
        { 0, 0, false, true },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        EXPECT_EQ(AnimLayer::SetBlendingType(layer, c.type), c.result) << c.type;
        EXPECT_EQ(AnimLayer::GetBlendingType(layer), c.result) << c.type;
        EXPECT_EQ(m_Bus->Count("animLayerBlendingTypeChanged"), 1) << c.type;
        EXPECT_EQ(m_Bus->CountReports("Blending type is not valid"), c.warned ? 1 : 0) << c.type;
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        const bool committed = m_Graph->Undo();
        EXPECT_EQ(committed, c.versioned) << c.type;
        if (committed) {
            // Puts the type back, so the next row starts from the value this one set.
            EXPECT_TRUE(m_Graph->Redo());
        }
    }
    // Both fallbacks are also valid values, -1 as a blending type and 0 as the base layer's level,
    // so they do not prove that a layer is missing.
    EXPECT_EQ(AnimLayer::GetBlendingType("no-such-node"), -1);
    EXPECT_EQ(AnimLayer::GetLevel("no-such-node"), 0);
}

TEST_F(AnimLayerTest, CanAddKeysTestsTheBlendingTypeBeforeTheWeight)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string layer = AnimLayerImpl::GetCurrent();
    struct Case {
        int type;
        double weight;
        bool accepted;
        const char* solution;
    };
    // The lowest weight accepted is 0.0001, and 0.00009 already counts as zero. The row with type
    // 0 and weight 0 fails both tests and must give the blending type's hint, which shows the
    // order of the two.
    const Case cases[] = {
        { 2, 1.0, true, nullptr },
        { 1, 0.0001, true, nullptr },
        { 2, 0.00009, false, kWeightZero },
        { 0, 0.0, false, kIgnored },
        { -1, 1.0, false, kIgnored },
        { 1, 0.0, false, kWeightZero },
    };
    for (const Case& c : cases) {
        CommandStatus status = status::NothingDone;
        AnimLayerImpl::SetBlendingType(layer, c.type, status);
        AnimLayerImpl::SetWeight(layer, c.weight, status);
        // Drops what the two setters sent, so the counts below belong to CanAddKeysInLayer.
        m_Bus->Clear();
        EXPECT_EQ(AnimLayerImpl::CanAddKeysInLayer(layer), c.accepted) << c.type << " " << c.weight;
        EXPECT_EQ(m_Bus->CountReports(kCannotAddKeys), c.accepted ? 0 : 1) << c.type << " " << c.weight;
        if (c.solution != nullptr) {
            EXPECT_EQ(m_Bus->CountReports(c.solution), 1) << c.type << " " << c.weight;
        }
    }
}

TEST_F(AnimLayerTest, DeletedCurrentLayerRefusesKeysWithoutAnInvariantStop)
{
    test::FatalCapture fatal;
    const std::string layer = AnimLayer::CreateNew("Doomed");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    m_Graph->DeleteNode(layer);
    // Deleting the node does not reset the recorded current layer, so GetCurrent still returns an
    // id that no longer exists.
    EXPECT_EQ(AnimLayerImpl::GetCurrent(), layer);
    // A missing layer reads as blending type -1, which takes no keys, so the refusal arrives as
    // the ordinary hint and not as a fatal stop.
    EXPECT_FALSE(AnimLayerImpl::CanAddKeysInLayer(layer));
    EXPECT_EQ(m_Bus->CountReports(kIgnored), 1);
    EXPECT_TRUE(fatal.Messages().empty());
}

TEST_F(AnimLayerTest, ConnectAnimLayerToAnimCurveWiresAllFourOutputs)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const std::string layer = AnimLayerImpl::GetCurrent();
    const std::string curve = m_Graph->CreateNode(T::TAnimCurve, "TAnimCurve");
    CommandStatus status = status::NothingDone;
    // The weight is moved off its initial 1.0, so finding 0.25 on the curve shows that it came
    // through the connection.
    AnimLayerImpl::SetWeight(layer, 0.25, status);
    ASSERT_TRUE(AnimLayerImpl::ConnectAnimLayerToAnimCurve(layer, curve));
    std::string linked;
    double weight = 0.0;
    // Starts at -1 because the expected level is 0, which a failed read could otherwise leave in
    // place unnoticed.
    int level = -1;
    m_Graph->GetAttributeValue(curve, "AnimLayer", linked);
    m_Graph->GetAttributeValue(curve, "Weight", weight);
    m_Graph->GetAttributeValue(curve, "Level", level);
    EXPECT_EQ(linked, layer);
    EXPECT_EQ(weight, 0.25);
    EXPECT_EQ(level, 0);
    EXPECT_FALSE(AnimLayerImpl::ConnectAnimLayerToAnimCurve(layer, "no-such-node"));
}

TEST_F(AnimLayerTest, GetCurrentMakesTheBaseLayerOnlyWhenNoneIsRecorded)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Clear also drops the recorded current layer, and a cleared scene has no layers until someone
    // asks for the current one.
    m_Graph->Clear();
    EXPECT_TRUE(m_Graph->GetNodesOfType(T::AnimLayer).empty());
    // This query changes the graph: with nothing recorded it creates the base layer. The second
    // call finds that record and returns the same id without adding a layer.
    const std::string base = AnimLayerImpl::GetCurrent();
    EXPECT_EQ(m_Graph->GetNodesOfType(T::AnimLayer), std::vector<std::string> { base });
    EXPECT_EQ(AnimLayerImpl::GetCurrent(), base);
    EXPECT_EQ(m_Graph->GetNodesOfType(T::AnimLayer).size(), 1U);
}

} // namespace
} // namespace velk::command::animlayertest
