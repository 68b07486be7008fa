/*
 * Drives the script wrappers of animation layers, keys and keyframes through small QML
 * expressions, in which w is the wrapper under test. The fixture keys one wrist, adds a second
 * layer and keeps their uuids; the tests build wrappers on these, write through w, and compare
 * what comes back with the signals emitted, the commands sent and the state of the command layer.
 * Reports and events are counted on the shared m_Bus, whose counts add up until cleared, so a test
 * clears it before a step it wants to count alone.
 */
#include "jsengine/BridgeFixture.h"

#include "command/AnimLayer.h"
#include "command/Joint.h"
#include "command/Key.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperAnimLayer.h"
#include "jsengine/JSWrapperKey.h"
#include "jsengine/JSWrapperKeyframe.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

namespace velk::test {

namespace animation_wrappers_test {

// The character keyed at frame 0 on its left wrist in the base layer, and a second layer "Upper".
class AnimationWrappersTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Read before the second layer exists, so this is the layer the wrist gets keyed in.
        m_Base = command::AnimLayer::GetCurrent();
        const std::string wrist = UuidOf("LeftWrist");
        // KeySelected works on the selection, so the wrist has to be selected first; the asserts
        // stop the test here if no key came out of it.
        command::Scene::SelectByUuids({ wrist }, true, false);
        ASSERT_GT(command::AnimLayer::KeySelected(), 0);
        m_Keys = command::Joint::GetKeys(wrist);
        ASSERT_FALSE(m_Keys.empty());
        m_Upper = command::AnimLayer::CreateNew("Upper");
        // Makes the base layer current again whatever creating "Upper" did to the current layer:
        // the tests rely on starting from it.
        command::AnimLayer::Select(m_Base);
        command::Scene::CreateVersion();
        m_Bus->Clear();
    }

    static jsengine::JSEngine* Host() { return jsengine::JSEngine::GetInstance(); }

    std::string m_Base;
    std::string m_Upper;
    // Has at least one key once SetUp has passed, so front() and back() are valid; with a single
    // key they are the same one.
    std::vector<std::string> m_Keys;
};

TEST_F(AnimationWrappersTest, MakingALayerCurrentNotifiesEveryLayerWrapper)
{
    // Both wrappers and their spies exist before the switch, since each must hear of it: one layer
    // stops being current while the other becomes so.
    jsengine::JSWrapperAnimLayer base(Host(), QString::fromStdString(m_Base));
    jsengine::JSWrapperAnimLayer upper(Host(), QString::fromStdString(m_Upper));
    QSignalSpy baseSelected(&base, SIGNAL(selectedChanged()));
    QSignalSpy upperSelected(&upper, SIGNAL(selectedChanged()));
    EXPECT_TRUE(Call(&base, QStringLiteral("w.selected")).toBool());
    EXPECT_FALSE(Call(&upper, QStringLiteral("w.selected")).toBool());

    // The change comes from the command layer and not from a wrapper, so the signals below can't
    // be the echo of a wrapper's own write.
    command::AnimLayer::Select(m_Upper);

    EXPECT_EQ(baseSelected.count(), 1);
    EXPECT_EQ(upperSelected.count(), 1);
    EXPECT_FALSE(Call(&base, QStringLiteral("w.selected")).toBool());
    EXPECT_TRUE(Call(&upper, QStringLiteral("w.selected")).toBool());
    EXPECT_EQ(Call(&upper, QStringLiteral("w.uuid")).toString(), QString::fromStdString(m_Upper));
    EXPECT_EQ(Call(&upper, QStringLiteral("w.level")).toInt(), command::AnimLayer::GetLevel(m_Upper));
}

// The layer's writers call the command layer directly: no command is sent, a refused value is reported and
// kept out, and the change signal comes back in every case.
TEST_F(AnimationWrappersTest, LayerWritesFromQmlReportRefusalsAndAlwaysNotify)
{
    jsengine::JSWrapperAnimLayer layer(Host(), QString::fromStdString(m_Upper));
    struct Case {
        const char* write;
        const char* signal;
        const char* read;
        QVariant expected;
        const char* warning;
    };
    // The rows run in order on one layer, so a refused row expects what the row before it left:
    // 1.5 and NaN still read 0.5, and 3 still reads 2. The blending type -1 is accepted, and
    // writing it a second time notifies again although nothing changes.
    const Case cases[] = {
        { "w.weight = 0.5", SIGNAL(weightChanged()), "w.weight", 0.5, nullptr },
        { "w.weight = 1.5", SIGNAL(weightChanged()), "w.weight", 0.5, "Weight is not valid" },
        { "w.weight = NaN", SIGNAL(weightChanged()), "w.weight", 0.5, "Weight is not valid" },
        { "w.blendingType = 2", SIGNAL(blendingTypeChanged()), "w.blendingType", 2, nullptr },
        { "w.blendingType = 3", SIGNAL(blendingTypeChanged()), "w.blendingType", 2, "Blending type is not valid" },
        { "w.blendingType = -1", SIGNAL(blendingTypeChanged()), "w.blendingType", -1, nullptr },
        { "w.blendingType = -1", SIGNAL(blendingTypeChanged()), "w.blendingType", -1, nullptr },
        { "w.name = 'Arms'", SIGNAL(nameChanged()), "w.name", QStringLiteral("Arms"), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        m_Bus->Clear();
        QSignalSpy notified(&layer, c.signal);
        EXPECT_TRUE(SentBy(&layer, QString::fromLatin1(c.write)).isEmpty());
        EXPECT_EQ(notified.count(), 1);
        EXPECT_EQ(Call(&layer, QString::fromLatin1(c.read)), c.expected);
        // A row without a warning looks for "not valid", the words both refusals share, and
        // expects none.
        EXPECT_EQ(m_Bus->CountReports(c.warning ? c.warning : "not valid"), c.warning ? 1 : 0);
    }
    // Asks the command layer itself, so the new name is shown to have reached the node and not
    // just the wrapper.
    EXPECT_EQ(command::Node::GetName(m_Upper), "Arms");
}

TEST_F(AnimationWrappersTest, KeyPropertiesWriteThroughKeyCommandsAndNotifyFromTheBus)
{
    // Two wrappers share one key, to show that a write through the first also notifies the second.
    // The third takes the last key, which is the same key when there is only one; the check that
    // it stays silent is then skipped.
    jsengine::JSWrapperKey key(Host(), m_Keys.front());
    jsengine::JSWrapperKey sameKey(Host(), m_Keys.front());
    jsengine::JSWrapperKey otherKey(Host(), m_Keys.back() == m_Keys.front() ? m_Keys.front() : m_Keys.back());
    struct Case {
        const char* property;
        const char* value;
        const char* key;
        const char* signal;
    };
    // Values are text because they serve three times: in the QML write, in the expected command
    // and in the read back, so they must be spelled as the property converts to a string.
    const Case cases[] = {
        { "xTangentMode", "3", "xTangentMode", SIGNAL(tangentModeChanged()) },
        { "yTangentMode", "0", "yTangentMode", SIGNAL(tangentModeChanged()) },
        { "zTangentMode", "4", "zTangentMode", SIGNAL(tangentModeChanged()) },
        { "tension", "0.5", "tension", SIGNAL(tensionChanged()) },
        { "continuity", "-0.25", "continuity", SIGNAL(continuityChanged()) },
        { "bias", "0.75", "bias", SIGNAL(biasChanged()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        QSignalSpy notified(&key, c.signal);
        QSignalSpy sameNotified(&sameKey, c.signal);
        QSignalSpy otherNotified(&otherKey, c.signal);
        const QString write = QStringLiteral("w.%1 = %2").arg(QLatin1String(c.property), QLatin1String(c.value));
        const QString property = QString::fromLatin1(c.property);
        const QString capitalised = property.left(1).toUpper() + property.mid(1);
        // The parameters are written in the order of their keys.
        const QString value = QLatin1String(c.key) + QLatin1Char(':') + QLatin1String(c.value);
        const QString uuid = QStringLiteral("uuid:") + key.getUUID();
        // For example "tension" sorts before "uuid", giving "key.setTension tension:0.5 uuid:...
        // ", while "xTangentMode" sorts after it, so there the uuid comes first. Joining with a
        // bar makes a second command break the comparison.
        const bool valueFirst = QString::fromLatin1(c.key) < QStringLiteral("uuid");
        EXPECT_EQ(SentBy(&key, write).join(QLatin1Char('|')),
            QStringLiteral("key.set%1 %2 %3 ").arg(capitalised, valueFirst ? value : uuid, valueFirst ? uuid : value));
        EXPECT_EQ(notified.count(), 1);
        EXPECT_EQ(sameNotified.count(), 1);
        if (otherKey.GetUuid() != key.GetUuid()) {
            EXPECT_EQ(otherNotified.count(), 0);
        }
        EXPECT_EQ(Call(&sameKey, QStringLiteral("w.") + property).toString(), QLatin1String(c.value));

        // Writing the value the key already has must not notify again, so the count stays at 1.
        SentBy(&key, write);
        EXPECT_EQ(notified.count(), 1);
    }
}

TEST_F(AnimationWrappersTest, KeysOfANodeAndTheNodeOfAKey)
{
    const std::string wrist = UuidOf("LeftWrist");
    std::string curve;
    // A curve without keys would give an empty getKeys() below; any keyed curve will do, and the
    // last one found is kept.
    for (const std::string& uuid : command::Node::GetAnimCurves(wrist))
        if (!command::AnimLayer::GetKeys(uuid).empty())
            curve = uuid;
    ASSERT_FALSE(curve.empty());
    jsengine::JSWrapperNode node(Host(), curve);
    // Key wrappers: the tension property is there.
    EXPECT_TRUE(Call(&node, QStringLiteral("w.getKeys().length > 0 && w.getKeys()[0].tension !== undefined")).toBool());

    jsengine::JSWrapperKey key(Host(), m_Keys.front());
    EXPECT_EQ(Call(&key, QStringLiteral("w.getAnimatedNode().uuid")).toString(), QString::fromStdString(wrist));

    // The wrapper outlives its key here: asking for the node then gives no value and one report.
    // The bus is cleared after the deletion so that only the lookup is counted.
    command::Scene::DeleteNode(m_Keys.front());
    m_Bus->Clear();
    EXPECT_FALSE(Call(&key, QStringLiteral("w.getAnimatedNode()")).isValid());
    EXPECT_EQ(m_Bus->CountReports("Cannot get animated node for given key."), 1);
}

TEST_F(AnimationWrappersTest, KeyframeTimeMovesItsKeysOnceAndIgnoresTinyChanges)
{
    const auto keyframes = command::AnimLayer::GetKeyframes();
    ASSERT_EQ(keyframes.count(0.0), 1u);
    // Refers into the local map taken before the move, so its key count can still be compared with
    // the moved keyframe's afterwards.
    const auto& keyframe = keyframes.at(0.0);
    jsengine::JSWrapperKeyframe marker(Host(), 0.0, keyframe.keys, keyframe.fullBody);
    EXPECT_EQ(marker.getUUID(), QString::fromStdString(keyframe.keys.front()));
    QSignalSpy timeChanged(&marker, SIGNAL(timeChanged()));

    // The marker stands at 0, and differences up to 0.000001 in either direction count as no move:
    // no signal, and no key retimed.
    for (const char* write : { "w.time = 0", "w.time = 0.000001", "w.time = -0.0000005" }) {
        SCOPED_TRACE(write);
        Call(&marker, QString::fromLatin1(write));
        EXPECT_EQ(timeChanged.count(), 0);
        EXPECT_EQ(m_Bus->Count("timelineKeysRetimed"), 0);
    }

    Call(&marker, QStringLiteral("w.time = 5"));
    EXPECT_EQ(timeChanged.count(), 1);
    // One event covers the whole keyframe, however many keys it holds.
    EXPECT_EQ(m_Bus->Count("timelineKeysRetimed"), 1);
    EXPECT_EQ(Call(&marker, QStringLiteral("w.time")).toDouble(), 5.0);
    const auto moved = command::AnimLayer::GetKeyframes();
    ASSERT_EQ(moved.count(5.0), 1u);
    EXPECT_EQ(moved.at(5.0).keys.size(), keyframe.keys.size());
    EXPECT_EQ(moved.count(0.0), 0u);
    EXPECT_EQ(Call(&marker, QStringLiteral("w.fullBody")).toBool(), keyframe.fullBody);
}

TEST_F(AnimationWrappersTest, KeyframeSelectionFollowsItsFirstKey)
{
    const auto keyframes = command::AnimLayer::GetKeyframes();
    ASSERT_EQ(keyframes.count(0.0), 1u);
    const std::vector<std::string> keys = keyframes.at(0.0).keys;
    // The test selects the second key alone, so the keyframe needs two.
    ASSERT_GE(keys.size(), 2u);
    jsengine::JSWrapperKeyframe marker(Host(), 0.0, keys, false);
    QSignalSpy selectedChanged(&marker, SIGNAL(selectedChanged()));

    command::AnimLayer::DeselectAllKeys();
    command::AnimLayer::SelectKeyframe({ keys.front() }, true, false);
    EXPECT_TRUE(Call(&marker, QStringLiteral("w.selected")).toBool());
    // Selecting the second key replaces the first, and the keyframe reads as unselected although
    // one of its keys is selected.
    command::AnimLayer::SelectKeyframe({ keys[1] }, true, false);
    EXPECT_FALSE(Call(&marker, QStringLiteral("w.selected")).toBool());

    m_Bus->Clear();
    Call(&marker, QStringLiteral("w.selectAllKeys(true, false)"));
    for (const std::string& key : keys)
        EXPECT_TRUE(command::AnimLayer::IsKeySelected(key));
    EXPECT_GE(m_Bus->Count("sceneSelectionChanged"), 1);

    Call(&marker, QStringLiteral("w.selected = false"));
    for (const std::string& key : keys)
        EXPECT_FALSE(command::AnimLayer::IsKeySelected(key));
    Call(&marker, QStringLiteral("w.selected = true"));
    EXPECT_TRUE(Call(&marker, QStringLiteral("w.selected")).toBool());
    Call(&marker, QStringLiteral("w.deselectAllKeys()"));
    EXPECT_FALSE(Call(&marker, QStringLiteral("w.selected")).toBool());
    // Neither the commands nor the wrapper's own writes above emit selectedChanged; the reads see
    // the new state because each evaluates w.selected afresh.
    EXPECT_EQ(selectedChanged.count(), 0);
}

} // namespace animation_wrappers_test

} // namespace velk::test
