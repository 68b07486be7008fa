#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/Key.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk::jsonengine {
namespace animlayerkeycommands {

using namespace test::json;

using List = std::vector<std::string>;

// The layer list as the bridge reads it: brackets dropped, split at the commas, empty parts dropped.
std::set<std::string> ReadList(const std::string& text)
{
    std::set<std::string> uuids;
    EXPECT_TRUE(text.size() >= 2 && text.front() == '[' && text.back() == ']') << text;
    std::string part;
    for (char c : text.substr(1, text.size() - 2)) {
        if (c == ',') {
            uuids.insert(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        uuids.insert(part);
    }
    return uuids;
}

// The character keyed once at frame 0 on its left wrist, in the base layer, and a second layer "Upper".
class AnimLayerKeyCommandsTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    void SetUp() override
    {
        test::LockedValues<test::CharacterSceneHarness>::SetUp();
        m_Base = command::AnimLayer::GetCurrent();
        const std::string wrist = command::Scene::GetJointByName("LeftWrist");
        command::Scene::SelectByUuids({ wrist }, true, false);
        ASSERT_GT(command::AnimLayer::KeySelected(), 0);
        const List keys = command::Joint::GetKeys(wrist);
        ASSERT_FALSE(keys.empty());
        m_Key = keys.front();
        m_Upper = command::AnimLayer::CreateNew("Upper");
        command::AnimLayer::Select(m_Base);
        command::Scene::CreateVersion();
        m_Graph->SetModified(false);
        m_Bus->Clear();
    }

    std::string Leader()
    {
        std::string group;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            group = command::SceneImpl::GetDefaultKeysInACVSelectionGroup();
        }
        return Value<std::string>(group, "Leader");
    }

    std::string m_Base;
    std::string m_Upper;
    std::string m_Key;
};

TEST_F(AnimLayerKeyCommandsTest, MissingKeysAndUnreadableIntegersChangeNothing)
{
    const std::string& k = m_Key;
    RunSteps("animlayer",
        {
            { "createNew", { { "Name", "Lower" } }, "need a name to create a new layer", false },
            { "select", { { "layer", m_Upper } }, "need a UUID", false },
        });
    RunSteps("key",
        {
            { "setBias", { { "bias", "0.5" } }, "need a UUID", false },
            { "setBias", { { "uuid", k } }, "need a bias", false },
            { "setContinuity", { { "uuid", k }, { "Continuity", "0.5" } }, "need a continuity", false },
            { "setTension", { { "UUID", k }, { "tension", "0.5" } }, "need a UUID", false },
            { "setTension", { { "uuid", k } }, "need a tension", false },
            { "setSelectedKeysLeader", { { "uuid", k } }, "need a leaderUuid value", false },
            { "setXTangentMode", { { "uuid", k } }, "need a xTangentMode", false },
            { "setYTangentMode", { { "uuid", k }, { "YTangentMode", "1" } }, "need a yTangentMode", false },
            { "setZTangentMode", { { "xTangentMode", "1" } }, "need a UUID", false },
            { "setZTangentMode", { { "uuid", k }, { "zTangentMode", "linear" } }, "zTangentMode is not a valid integer",
                false },
        });
    EXPECT_EQ(m_Bus->Events(), List {});
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_EQ(m_Base, command::AnimLayer::GetCurrent());
}

// The two object words are two registrations: each command answers under its own word only.
TEST_F(AnimLayerKeyCommandsTest, EachLayerCommandAnswersUnderItsOwnWordOnly)
{
    struct Case {
        const char* object;
        const char* command;
    };
    for (const Case& c : { Case { "animlayer", "getAll" }, Case { "animlayer", "getCurrent" },
             Case { "animLayer", "createNew" }, Case { "animLayer", "select" } }) {
        const Reply reply = Send(c.object, c.command, { { "name", "x" }, { "uuid", m_Upper } });
        EXPECT_FALSE(reply.succeeded) << c.object << "." << c.command;
        EXPECT_EQ(std::string(c.object) + "." + c.command + " is not registered", reply.response);
    }
    EXPECT_EQ(2u, command::AnimLayer::GetAll().size());
    EXPECT_EQ(m_Base, command::AnimLayer::GetCurrent());
}

// The list is bare uuids between brackets; a new layer becomes the current one; "select" answers the layer in
// force, which a uuid that names no layer leaves in place.
TEST_F(AnimLayerKeyCommandsTest, LayersAreListedCreatedAndSelected)
{
    const Reply all = Send("animLayer", "getAll");
    EXPECT_TRUE(all.succeeded);
    EXPECT_EQ(std::string::npos, all.response.find_first_of(" \""));
    EXPECT_EQ(2 * 36 + 3, static_cast<int>(all.response.size()));
    EXPECT_EQ((std::set<std::string> { m_Base, m_Upper }), ReadList(all.response));

    const Reply created = Send("animlayer", "createNew", { { "name", "" } });
    EXPECT_TRUE(created.succeeded);
    ASSERT_EQ(36u, created.response.size());
    const std::string lower = created.response;
    EXPECT_EQ(1, m_Bus->Count("animLayerCreated"));
    RunSteps("animLayer", { { "getCurrent", {}, lower, true } });
    EXPECT_EQ((std::set<std::string> { m_Base, m_Upper, lower }), ReadList(Send("animLayer", "getAll").response));

    m_Bus->Clear();
    const std::string joint = command::Scene::GetJointByName("Spine");
    RunSteps("animlayer",
        {
            { "select", { { "uuid", m_Upper } }, m_Upper, true },
            { "select", { { "uuid", joint } }, m_Upper, true },
            { "select", { { "uuid", "" } }, m_Upper, true },
            { "select", { { "uuid", m_Base } }, m_Base, true },
        });
    RunSteps("animLayer", { { "getCurrent", { { "uuid", m_Upper } }, m_Base, true } });
    EXPECT_EQ(m_Base, command::AnimLayer::GetCurrent());
    // A refused selection signals too, so the interface shows the layer kept.
    EXPECT_EQ(4, m_Bus->Count("animLayerCurrentChanged"));
    EXPECT_TRUE(m_Bus->Reports().empty());
}

// An empty graph lists no layer, "[]"; asking for the current layer answers none and makes none, as a query
// changes nothing: the first key made makes the base layer.
TEST_F(AnimLayerKeyCommandsTest, ASceneWithoutLayersListsNone)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->Clear();
    }
    RunSteps(
        "animLayer", { { "getAll", {}, "[]", true }, { "getCurrent", {}, "", true }, { "getAll", {}, "[]", true } });
}

// Tension, continuity and bias answer the value in force: [-1, 1] is taken, anything else (NaN included) keeps
// the old value with a Warning.
TEST_F(AnimLayerKeyCommandsTest, TcbAnswersTheValueInForce)
{
    const std::string& k = m_Key;
    struct Parameter {
        const char* command;
        const char* key;
        const char* signal;
        const char* warning;
        double (*get)(const std::string&);
    };
    const Parameter parameters[] = {
        { "setTension", "tension", "keyTensionChanged", "Cannot set tension", &command::Key::GetTension },
        { "setContinuity", "continuity", "keyContinuityChanged", "Cannot set continuity",
            &command::Key::GetContinuity },
        { "setBias", "bias", "keyBiasChanged", "Cannot set bias", &command::Key::GetBias },
    };
    for (const Parameter& p : parameters) {
        SCOPED_TRACE(p.command);
        m_Bus->Clear();
        RunSteps("key",
            {
                { p.command, { { "uuid", k }, { p.key, "0.25" } }, "0.25", true },
                { p.command, { { "uuid", k }, { p.key, "1.5" } }, "0.25", true },
                { p.command, { { "uuid", k }, { p.key, "abc" } }, "0.25", true },
                { p.command, { { "uuid", k }, { p.key, "-1" } }, "-1.00", true },
                { p.command, { { "uuid", k }, { p.key, "-1" } }, "-1.00", true },
            });
        EXPECT_EQ(-1.0, p.get(k));
        EXPECT_EQ(2, m_Bus->CountReports(p.warning));
        // The refusals signal too, so the interface shows the stored value again; an equal value does not.
        EXPECT_EQ(4, m_Bus->Count(p.signal));
    }
}

TEST_F(AnimLayerKeyCommandsTest, TangentModesAnswerTheModeInForce)
{
    const std::string& k = m_Key;
    struct Axis {
        const char* command;
        const char* key;
        int (*get)(const std::string&);
    };
    const Axis axes[] = {
        { "setXTangentMode", "xTangentMode", &command::Key::GetXTangentMode },
        { "setYTangentMode", "yTangentMode", &command::Key::GetYTangentMode },
        { "setZTangentMode", "zTangentMode", &command::Key::GetZTangentMode },
    };
    for (const Axis& axis : axes) {
        SCOPED_TRACE(axis.command);
        m_Bus->Clear();
        RunSteps("key",
            {
                { axis.command, { { "uuid", k }, { axis.key, "1" } }, "1.00", true },
                { axis.command, { { "uuid", k }, { axis.key, "5" } }, "1.00", true },
                { axis.command, { { "uuid", k }, { axis.key, "-1" } }, "1.00", true },
                { axis.command, { { "uuid", k }, { axis.key, "4.7" } }, "4.00", true },
            });
        EXPECT_EQ(4, axis.get(k));
        EXPECT_EQ(2, m_Bus->CountReports("Cannot set tangent"));
        EXPECT_EQ(4, m_Bus->Count("keyTangentModeChanged"));
    }
}

TEST_F(AnimLayerKeyCommandsTest, SelectedKeysLeaderIsStoredAsSent)
{
    RunSteps("key",
        {
            { "setSelectedKeysLeader", { { "leaderUuid", m_Key } }, "Done", true },
        });
    EXPECT_EQ(m_Key, Leader());
    RunSteps("key", { { "setSelectedKeysLeader", { { "leaderUuid", "" } }, "Done", true } });
    EXPECT_EQ("", Leader());
    EXPECT_EQ(2, m_Bus->Count("keySelectedLeaderChanged"));
}

// A uuid that names no key is refused before the key setters, which would record a change they never made:
// a Warning, the neutral value in the row's success form, and no version, signal or change.
TEST_F(AnimLayerKeyCommandsTest, AUuidThatNamesNoKeyChangesNothing)
{
    test::FatalCapture fatal;
    const double tension = command::Key::GetTension(m_Key);
    struct Case {
        const char* command;
        const char* key;
        const char* response; // null: the getter's neutral value for a missing key, not checked
    };
    const Case cases[] = {
        { "setBias", "bias", nullptr },
        { "setContinuity", "continuity", nullptr },
        { "setTension", "tension", nullptr },
        { "setXTangentMode", "xTangentMode", "-1.00" },
        { "setYTangentMode", "yTangentMode", "-1.00" },
        { "setZTangentMode", "zTangentMode", "-1.00" },
    };
    for (const std::string& uuid : { std::string("not-a-node"), std::string(), m_Base }) {
        SCOPED_TRACE(uuid);
        for (const Case& c : cases) {
            const Reply reply = Send("key", c.command, { { "uuid", uuid }, { c.key, "0.5" } });
            EXPECT_TRUE(reply.succeeded) << c.command;
            if (c.response != nullptr) {
                EXPECT_EQ(c.response, reply.response) << c.command;
            }
        }
    }
    EXPECT_EQ(List {}, fatal.Messages());
    EXPECT_EQ(18, m_Bus->CountReports("Cannot set key property"));
    EXPECT_EQ(List {}, m_Bus->Signals());
    EXPECT_FALSE(m_Graph->IsModified());
    EXPECT_EQ(tension, command::Key::GetTension(m_Key));
}

// Two layers keyed and tuned through JSON alone: a layer made and selected, the key's properties set, and the
// scene holds each value; undo takes back the last one.
TEST_F(AnimLayerKeyCommandsTest, LayersAndKeysThroughJsonAlone)
{
    const std::string layer = Send("animlayer", "createNew", { { "name", "Overlay" } }).response;
    ASSERT_EQ(36u, layer.size());
    RunSteps("animLayer", { { "getCurrent", {}, layer, true } });
    RunSteps("animlayer", { { "select", { { "uuid", m_Upper } }, m_Upper, true } });
    RunSteps("key",
        {
            { "setTension", { { "uuid", m_Key }, { "tension", "0.5" } }, "0.50", true },
            { "setContinuity", { { "uuid", m_Key }, { "continuity", "-0.5" } }, "-0.50", true },
            { "setXTangentMode", { { "uuid", m_Key }, { "xTangentMode", "1" } }, "1.00", true },
            { "setBias", { { "uuid", m_Key }, { "bias", "0.75" } }, "0.75", true },
        });
    EXPECT_EQ(m_Upper, command::AnimLayer::GetCurrent());
    EXPECT_EQ(3u, command::AnimLayer::GetAll().size());
    EXPECT_EQ(0.5, command::Key::GetTension(m_Key));
    EXPECT_EQ(-0.5, command::Key::GetContinuity(m_Key));
    EXPECT_EQ(1, command::Key::GetXTangentMode(m_Key));
    EXPECT_EQ(0.75, command::Key::GetBias(m_Key));

    ASSERT_TRUE(command::Scene::Undo());
    EXPECT_EQ(0.0, command::Key::GetBias(m_Key));
    EXPECT_EQ(1, command::Key::GetXTangentMode(m_Key));
}

} // namespace animlayerkeycommands
} // namespace velk::jsonengine
