/*
 * Sends the node commands as JSON and checks three things against one another: the reply, what the
 * bus recorded, and what the scene holds when read directly. Tests start from a newly imported
 * character and an emptied bus, so counts begin at zero. Most tests walk a table of cases on one
 * joint without resetting it between rows. A row may therefore expect the value an earlier row
 * left, and reordering or inserting rows changes what the later ones must expect. Replies that
 * report success can still stand for a request the scene refused, which is why the tests look at
 * reports and stored values too.
 */
#include "command/CommandRunner.h"
#include "command/Node.h"
#include "command/NodeAttributes.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::jsonengine::nodecommandstest {

using test::json::Keys;
using test::json::Send;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// failure. A test that needs content has to check a field or the reply itself.
QJsonObject ParseObject(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The shared start: a character with the uuids of its hips and spine at hand, and helpers that
// read the scene past the JSON layer, so that a reply is not checked by another reply alone.
class NodeCommandsTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        // The base comes first: the import and the bus used below rest on the harness it sets up.
        CommandHarness::SetUp();
        m_Hips = ImportCharacter();
        // A fatal failure here makes gtest skip the test body, so no test runs on an empty uuid.
        ASSERT_FALSE(m_Hips.empty());
        m_Spine = Joint("Spine");
        // Drops what the import and the look-up put on the bus; the tests compare absolute counts.
        m_Bus->Clear();
    }

    // The reply's success is not checked. A name that finds no joint comes back as an empty
    // string, as the scenario at the end shows for a renamed joint.
    std::string Joint(const char* name) const { return Send("scene", "getJointByName", { { "name", name } }).response; }

    // Reads inside a CommandRunner query rather than from the graph directly. V is deduced when a
    // fallback is given and has to be spelled out otherwise. Where a failed read could pass for
    // the expected value, give a fallback that differs from it.
    template <typename V> V Read(const std::string& uuid, const char* attribute, const V& fallback = V()) const
    {
        return command::CommandRunner::Query([&] { return command::attributes::Read(uuid, attribute, fallback); });
    }

    // Adds the centre back to the stored translation, which gives the position as a setTranslation
    // in space 3 asks for it. With a centre of (0, 1, 0), a request for (0.5, -1, 2) is stored as
    // (0.5, -2, 2), and the sum is the request again.
    maths::Real3 ParentSpaceTranslation(const std::string& joint) const
    {
        return Read<maths::Real3>(joint, "LocalTranslation") + Read<maths::Real3>(joint, "Center");
    }

    // What the import returns; the spine and both hip joints hang below it.
    std::string m_Hips;
    // The joint most tables act on, and the one read back even in rows that address another node.
    std::string m_Spine;
};

// Every missing key answers its own text, the first missing in the command's order; a key in another case
// is missing. Nothing changes and nothing is announced.
TEST_F(NodeCommandsTest, MissingKeysAnswerTheirTextsAndChangeNothing)
{
    const std::string j = m_Spine;
    struct Case {
        const char* command;
        Keys keys;
        const char* response;
    };
    // Three rows carry the right value under a key in the wrong case: Uuid, UUID and Visible. The
    // rows with "parent" and "xyz" have their keys, but the text is no integer, which is answered
    // by a text of its own rather than the one for a missing key.
    const std::vector<Case> cases = {
        { "exists", {}, "need an UUID" },
        { "exists", { { "Uuid", j } }, "need an UUID" },
        { "getName", {}, "need a UUID to getName" },
        { "getType", {}, "need an uuid" },
        { "getInfos", { { "UUID", j } }, "need an uuid" },
        { "getAttributeInfos", { { "attName", "Name" } }, "need an uuid" },
        { "getAttributeInfos", { { "uuid", j } }, "need an attName" },
        { "getConnectedNodes", { { "selfAttName", "a" }, { "othersAttName", "b" } }, "need an UUID" },
        { "getConnectedNodes", { { "uuid", j }, { "othersAttName", "b" } }, "need an selfAttName" },
        { "getConnectedNodes", { { "uuid", j }, { "selfAttName", "a" } }, "need an othersAttName" },
        { "setName", { { "name", "Torso" } }, "need a UUID to SetName" },
        { "setName", { { "uuid", j } }, "need a name to SetName" },
        { "setActive", { { "active", "false" } }, "need a UUID" },
        { "setActive", { { "uuid", j } }, "need a active parameter" },
        { "setVisible", { { "uuid", j }, { "Visible", "false" } }, "need a visible parameter" },
        { "setAttributeValue", { { "attName", "Name" }, { "attValue", "Torso" } }, "need an uuid" },
        { "setAttributeValue", { { "uuid", j }, { "attValue", "Torso" } }, "need an attName" },
        { "setAttributeValue", { { "uuid", j }, { "attName", "Name" } }, "need an attValue" },
        { "setRotation", { { "rx", "1" }, { "ry", "1" }, { "rz", "1" }, { "space", "3" } }, "need an UUID" },
        { "setRotation", { { "uuid", j }, { "ry", "1" }, { "rz", "1" }, { "space", "3" } }, "need a rx value" },
        { "setRotation", { { "uuid", j }, { "rx", "1" }, { "ry", "1" }, { "space", "3" } }, "need a rz value" },
        { "setRotation", { { "uuid", j }, { "rx", "1" }, { "ry", "1" }, { "rz", "1" } }, "need a space" },
        { "setRotation", { { "uuid", j }, { "rx", "1" }, { "ry", "1" }, { "rz", "1" }, { "space", "parent" } },
            "space is not a valid integer" },
        { "setTranslation", { { "uuid", j }, { "tx", "1" }, { "tz", "1" }, { "space", "3" } }, "need a ty value" },
        { "setTranslation", { { "uuid", j }, { "tx", "1" }, { "ty", "1" }, { "tz", "1" } }, "need a space" },
        { "setRotationOrder", { { "rotationOrder", "1" } }, "need a UUID to set rotation order" },
        { "setRotationOrder", { { "uuid", j } }, "need a rotation order" },
        { "setRotationOrder", { { "uuid", j }, { "rotationOrder", "xyz" } }, "rotationOrder is not a valid integer" },
    };
    const QJsonObject before = ParseObject(Send("node", "getInfos", { { "uuid", j } }).response);
    // Cleared after the snapshot, so that whatever is found at the end comes from the table alone.
    m_Bus->Clear();
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("node", k.command, k.keys);
        SCOPED_TRACE(answer.text);
        EXPECT_EQ(k.response, answer.response);
        EXPECT_FALSE(answer.succeeded);
        // A refusal still names the object and command it answers, as a success does.
        EXPECT_EQ("node", answer.object);
        EXPECT_EQ(k.command, answer.command);
    }
    // Checked before the closing query is sent, so that the query cannot add to it.
    EXPECT_TRUE(m_Bus->Events().empty());
    // Compares the joint's whole JSON form, so a change to an attribute no row names would show as
    // well.
    EXPECT_EQ(before, ParseObject(Send("node", "getInfos", { { "uuid", j } }).response));
}

// The identity queries answer success, with the neutral value for a uuid that names no node.
TEST_F(NodeCommandsTest, IdentityQueriesAnswerTheNodeOrTheNeutralValue)
{
    const std::string camera = Send("scene", "getDefaultCamera").response;
    struct Case {
        const char* command;
        std::string uuid;
        const char* response;
    };
    // An empty uuid is a key that is present: it is answered "false" with success, while the
    // missing key is refused. The camera rows show that the answers follow the node and are not
    // fixed to joints.
    const std::vector<Case> cases = {
        { "exists", m_Spine, "true" },
        { "exists", "no-such-node", "false" },
        { "exists", "", "false" },
        { "getName", m_Spine, "Spine" },
        { "getName", camera, "defaultCamera" },
        { "getName", "no-such-node", "" },
        { "getType", m_Spine, "Joint" },
        { "getType", camera, "Camera" },
        { "getType", "no-such-node", "" },
    };
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("node", k.command, { { "uuid", k.uuid } });
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(k.response, answer.response);
    }
}

// getInfos and getAttributeInfos answer the JSON forms as indented text; an unknown node, an unknown
// attribute and a node of the undo history answer the empty object.
TEST_F(NodeCommandsTest, JsonQueriesAnswerIndentedForms)
{
    const test::json::Reply infos = Send("node", "getInfos", { { "uuid", m_Spine } });
    ASSERT_TRUE(infos.succeeded);
    // Qt's indented form puts the top-level keys on lines of their own, four blanks in, and ends
    // with a newline. The compact form has neither, so these two checks tell them apart.
    EXPECT_NE(std::string::npos, infos.response.find("\n    \"attributes\": ["));
    EXPECT_EQ('\n', infos.response.back());
    const QJsonObject node = ParseObject(infos.response);
    EXPECT_EQ("Joint", node.value("type").toString());
    EXPECT_EQ("Spine", node.value("name").toString());
    EXPECT_EQ(QString::fromStdString(m_Spine), node.value("uuid").toString());
    EXPECT_FALSE(node.value("isDefault").toBool());
    // The expected count comes from the graph, not from a number written here, so a new attribute
    // on joints does not break the test.
    const std::size_t attributes = command::CommandRunner::Query(
        [this] { return scenegraph::SceneGraph::GetInstance()->GetNode(m_Spine)->GetAttributes().size(); });
    EXPECT_EQ(attributes, static_cast<std::size_t>(node.value("attributes").toArray().size()));

    const QJsonObject name
        = ParseObject(Send("node", "getAttributeInfos", { { "uuid", m_Spine }, { "attName", "Name" } }).response);
    EXPECT_EQ("Spine", name.value("value").toString());
    EXPECT_EQ(QString::fromStdString(m_Spine), name.value("attachedNode").toString());

    // A rename makes an undo version, whose history nodes have no form to show.
    Send("node", "setName", { { "uuid", m_Spine }, { "name", "Torso" } });
    const std::multiset<std::string> diffs
        = test::json::UuidSet(Send("scene", "getNodes", { { "type", "Diff" } }).response);
    // Fatal because the table below dereferences the first element, which an empty set does not
    // have.
    ASSERT_FALSE(diffs.empty());
    struct Case {
        const char* command;
        Keys keys;
    };
    // The row with "name" in lower case asks for an attribute the joint has as "Name": attribute
    // names are matched with their case.
    const std::vector<Case> empties = {
        { "getInfos", { { "uuid", "no-such-node" } } },
        { "getInfos", { { "uuid", *diffs.begin() } } },
        { "getAttributeInfos", { { "uuid", m_Spine }, { "attName", "NoSuchAttribute" } } },
        { "getAttributeInfos", { { "uuid", m_Spine }, { "attName", "name" } } },
        { "getAttributeInfos", { { "uuid", "no-such-node" }, { "attName", "Name" } } },
    };
    for (const Case& k : empties) {
        const test::json::Reply answer = Send("node", k.command, k.keys);
        EXPECT_TRUE(answer.succeeded) << answer.text;
        // The indented form of an object without members. The reply counts as a success, so a
        // client has to look at the content to learn that nothing was found.
        EXPECT_EQ("{\n}\n", answer.response) << answer.text;
    }
}

// Inputs answer the node feeding them, outputs and array inputs every node they are connected to, as "[a,b]"
// without blanks; no connection answers "[]".
TEST_F(NodeCommandsTest, ConnectedNodesAnswerAUuidList)
{
    const std::string manager = Send("scene", "getNodes", { { "type", "NumIKManager" } }).response;
    // One uuid of 36 characters between two brackets makes 38. The check thus also proves that
    // there is exactly one manager, which the cut on the next line relies on: it skips the bracket
    // and takes 36 characters.
    ASSERT_EQ(38u, manager.size()) << manager;
    const std::string managerUuid = manager.substr(1, 36);
    // Taken from the graph so that the expected list follows the imported character, whatever
    // joints it has.
    const std::vector<std::string> joints = command::CommandRunner::Query(
        [] { return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(velk::scene::NodeTypes::Joint); });
    struct Case {
        std::string uuid;
        const char* self;
        const char* others;
        std::vector<std::string> connected;
    };
    // The last three rows have different causes, an unconnected attribute, an unknown attribute
    // and an unknown node, and get the same answer: an empty list with success.
    const std::vector<Case> cases = {
        { m_Spine, "ParentTransform", "WorldTransform", { m_Hips } },
        // The feeding attribute's name is not compared for an input.
        { m_Spine, "ParentTransform", "Anything", { m_Hips } },
        { m_Hips, "WorldTransform", "ParentTransform", { m_Spine, Joint("LeftHip"), Joint("RightHip") } },
        { managerUuid, "ControlledJoints", "Self", joints },
        { m_Spine, "Effector", "Self", {} },
        { m_Spine, "NoSuchAttribute", "Self", {} },
        { "no-such-node", "ParentTransform", "WorldTransform", {} },
    };
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("node", "getConnectedNodes",
            { { "uuid", k.uuid }, { "selfAttName", k.self }, { "othersAttName", k.others } });
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(std::string::npos, answer.response.find(' '));
        // Compared as multisets: the order of the list is left open, but a uuid listed twice or
        // left out fails.
        EXPECT_EQ(test::json::UuidSet(k.connected), test::json::UuidSet(answer.response));
        if (k.connected.empty()) {
            // The exact text is checked too, since the comparison of sets says nothing of how an
            // empty list is written.
            EXPECT_EQ("[]", answer.response);
        }
    }
}

// setName answers the name as sent; only a change renames and announces.
TEST_F(NodeCommandsTest, SetNameAnswersTheNameSent)
{
    struct Case {
        std::string uuid;
        const char* name;
        // The spine's name after the row, also when the row addresses another node. The last row
        // therefore expects the empty name that the row before it stored.
        const char* stored;
        int announced;
    };
    // The second row repeats the first to show that an unchanged name announces nothing. The third
    // shows that an empty name is a valid one, where a missing name key is refused.
    const std::vector<Case> cases = {
        { m_Spine, "Torso", "Torso", 1 },
        { m_Spine, "Torso", "Torso", 0 },
        { m_Spine, "", "", 1 },
        { "no-such-node", "Ghost", "", 0 },
    };
    for (const Case& k : cases) {
        // Cleared for each row, so that the count belongs to that rename alone.
        m_Bus->Clear();
        const test::json::Reply answer = Send("node", "setName", { { "uuid", k.uuid }, { "name", k.name } });
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(k.name, answer.response);
        EXPECT_EQ(k.stored, Read<std::string>(m_Spine, "Name"));
        EXPECT_EQ(k.announced, m_Bus->Count("nodeNameChanged"));
    }
}

// Only the exact text "false" clears a flag; the reply is the flag in force. A uuid that names no node is
// answered "false" with a Warning and nothing announced.
TEST_F(NodeCommandsTest, FlagsTakeOnlyFalseAsFalse)
{
    struct Flag {
        const char* command;
        const char* key;
        const char* attribute;
        const char* signal;
    };
    for (const Flag& flag : { Flag { "setActive", "active", "Active", "nodeActiveChanged" },
             Flag { "setVisible", "visible", "Visible", "nodeVisibleChanged" } }) {
        SCOPED_TRACE(flag.command);
        struct Case {
            std::string uuid;
            const char* text;
            const char* response;
            bool stored;
        };
        // A "false" stands before each odd text, so that "False", "0" and "" have a cleared flag
        // to set and cannot pass by leaving it as it was. The flag starts set, so the first six
        // rows each change it: false, true, false, true, false, true.
        const std::vector<Case> cases = {
            { m_Spine, "false", "false", false },
            { m_Spine, "False", "true", true },
            { m_Spine, "false", "false", false },
            { m_Spine, "0", "true", true },
            { m_Spine, "false", "false", false },
            { m_Spine, "", "true", true },
            { m_Spine, "true", "true", true },
            { "no-such-node", "true", "false", true },
            { "", "true", "false", true },
        };
        // Cleared once per flag and not per row, because the two counts after the loop are totals
        // over the table.
        m_Bus->Clear();
        for (const Case& k : cases) {
            const test::json::Reply answer = Send("node", flag.command, { { "uuid", k.uuid }, { flag.key, k.text } });
            SCOPED_TRACE(answer.text);
            EXPECT_TRUE(answer.succeeded);
            EXPECT_EQ(k.response, answer.response);
            // The fallback is the opposite of the expected value, so a read that finds no flag
            // fails the check instead of passing by chance.
            EXPECT_EQ(k.stored, Read<bool>(m_Spine, flag.attribute, !k.stored));
        }
        // Six changes announced; the repeated true and the two unknown nodes are not.
        EXPECT_EQ(6, m_Bus->Count(flag.signal));
        EXPECT_EQ(2, m_Bus->CountReports("names no node"));
    }
}

// Any attribute but a rotation takes its text form and the reply is "Done" whatever happened; nothing is announced.
TEST_F(NodeCommandsTest, SetAttributeValueAnswersDone)
{
    const std::string camera = Send("scene", "getDefaultCamera").response;
    struct Case {
        std::string uuid;
        const char* attribute;
        const char* text;
    };
    // The order matters. "rotWeight" with 99 comes after "RotWeight" with 12.5, and the unknown
    // node's FoV after the camera's, so a write that went to the wrong place would overwrite the
    // values read below.
    const std::vector<Case> cases = {
        { camera, "FoV", "35" },
        { m_Spine, "RotWeight", "12.5" },
        { m_Spine, "NoSuchAttribute", "1" },
        { m_Spine, "rotWeight", "99" },
        { "no-such-node", "FoV", "1" },
    };
    for (const Case& k : cases) {
        const test::json::Reply answer = Send(
            "node", "setAttributeValue", { { "uuid", k.uuid }, { "attName", k.attribute }, { "attValue", k.text } });
        EXPECT_TRUE(answer.succeeded) << answer.text;
        EXPECT_EQ("Done", answer.response) << answer.text;
    }
    // 35 and 12.5 have exact binary forms, so the doubles can be compared without a tolerance.
    EXPECT_EQ(35.0, Read<double>(camera, "FoV"));
    EXPECT_EQ(12.5, Read<double>(m_Spine, "RotWeight"));
    EXPECT_TRUE(m_Bus->Signals().empty());
}

// A rotation's text that is no finite rotation (not numbers, NaN, a vector of 1e300 radians, a number too many), or no
// rotation at all (a quaternion not of length 1, or one that is another rotation than its vector), is refused with its
// reason, in the reply and in a Warning, and the joint keeps its value. A text typed with a few digits, or whose
// vector has gone a turn further than its quaternion, is one.
TEST_F(NodeCommandsTest, ARotationThatIsNoRotationIsRefusedWithItsReason)
{
    const auto set = [this](const char* attribute, const char* text) {
        return Send(
            "node", "setAttributeValue", { { "uuid", m_Spine }, { "attName", attribute }, { "attValue", text } });
    };
    // The text is a quaternion as x y z w, then the rotation vector in radians. A turn of 0.3
    // about x has sin 0.15 = 0.14943813 and cos 0.15 = 0.98877108. This gives the joint a value
    // other than zero, which the refused texts must leave in place.
    ASSERT_EQ("Done", set("PreferredRotation", "0.14943813 0 0 0.98877108 0.3 0 0").response);
    const char* const finite = "no finite rotation";
    const char* const none = "no rotation";
    // The last row's quaternion has length 1, as 0.36 + 0.64 = 1, but turns about 1.29 radians
    // about z, while its vector turns 3 about x. The rows with 1e300 in the vector also disagree
    // with their quaternion, yet must be answered with the limit on the turn, so that reason takes
    // precedence.
    const struct {
        const char* attribute;
        const char* text;
        const char* noun;
        const char* reason;
    } cases[] = {
        { "PreferredRotation", "abc", finite, "it is not numbers" },
        { "PreferredRotation", "0 0 0 1 nan 0 0", finite, "it is not numbers" },
        { "PreferredRotation", "0 0 0 1 1e300 0 0", finite, "it turns more than 1000000 radians" },
        { "PreferredRotation", "0 0 0 1 0.3 0 0 7", finite, "it is not numbers" },
        { "LocalRotation", "0 0 0 1 0 -1e300 0", finite, "it turns more than 1000000 radians" },
        { "LocalRotation", "0 0 0 2 0 0 0", none, "its quaternion is not of length 1" },
        { "LocalRotation", "1e300 0 0 0 0 0 0", none, "its quaternion is not of length 1" },
        { "PreferredRotation", "0 0 0.6 0.8 3 0 0", none,
            "its quaternion and its rotation vector are not the same rotation" },
    };
    for (const auto& k : cases) {
        m_Bus->Clear();
        // The message names the joint by its name and not its uuid, for example: The
        // PreferredRotation given to Spine is no finite rotation: it is not numbers.
        const std::string error
            = std::string("The ") + k.attribute + " given to Spine is " + k.noun + ": " + k.reason + ".";
        const test::json::Reply answer = set(k.attribute, k.text);
        EXPECT_FALSE(answer.succeeded) << k.text;
        EXPECT_EQ(error, answer.response) << k.text;
        EXPECT_EQ(1, m_Bus->CountReports(error)) << k.text;
        // Both attributes are read after every row, whichever it addressed: the preferred rotation
        // stays at 0.3 about x and the local one at zero.
        EXPECT_TRUE((Read<maths::QuatExpMap>(m_Spine, "PreferredRotation").GetExpMap() - maths::Real3(0.3, 0, 0))
                        .Equals(maths::Real3(), 1e-12))
            << k.text;
        EXPECT_TRUE(Read<maths::QuatExpMap>(m_Spine, "LocalRotation").GetExpMap().Equals(maths::Real3(), 1e-12))
            << k.text;
    }
    // The first quaternion has a squared length of 0.99998, within what is accepted. In the
    // second, a full turn of 2 pi about z has the half angle pi, whose cosine is -1, so the pair
    // agrees although the vector is not the shortest one. The tolerance of 1e-12 demands the
    // vector as typed, not one worked out again from the quaternion.
    const struct {
        const char* text;
        maths::Real3 vector;
    } taken[] = {
        { "0.7071 0 0 0.7071 1.5708 0 0", { 1.5708, 0.0, 0.0 } },
        { "0 0 0 -1 0 0 6.283185307179586", { 0.0, 0.0, 6.283185307179586 } },
    };
    for (const auto& k : taken) {
        EXPECT_EQ("Done", set("LocalRotation", k.text).response) << k.text;
        EXPECT_TRUE(Read<maths::QuatExpMap>(m_Spine, "LocalRotation").GetExpMap().Equals(k.vector, 1e-12)) << k.text;
    }
    // A quaternion given alone, as a camera's orientation.
    const std::string camera = Send("scene", "getDefaultCamera").response;
    const maths::Quaternion orientation = Read<maths::Quaternion>(camera, "Orientation");
    const test::json::Reply answer = Send(
        "node", "setAttributeValue", { { "uuid", camera }, { "attName", "Orientation" }, { "attValue", "0 0 0 2" } });
    EXPECT_FALSE(answer.succeeded);
    // Checked in two parts, which leaves open how the camera is named between them.
    EXPECT_NE(answer.response.find("Orientation given to"), std::string::npos) << answer.response;
    EXPECT_NE(answer.response.find(" is no rotation: its quaternion is not of length 1."), std::string::npos)
        << answer.response;
    // Compared exactly: a refused text must leave the stored numbers themselves, not merely a
    // rotation close to them.
    const maths::Quaternion kept = Read<maths::Quaternion>(camera, "Orientation");
    EXPECT_EQ(kept.w, orientation.w);
    EXPECT_EQ(kept.x, orientation.x);
}

// Rotations and translations echo the request as read; a NaN component, a uuid that names no node and a
// node the layer cannot move get the layer's Warning and change nothing.
TEST_F(NodeCommandsTest, TransformsEchoTheRequest)
{
    // The prefix makes the keys, "t" giving tx, ty and tz and "r" giving rx, ry and rz, so one
    // helper serves both commands.
    const auto send = [](const char* command, const std::string& uuid, const char* prefix, const char* x, const char* y,
                          const char* z, const char* space) {
        const std::string p(prefix);
        return Send(
            "node", command, { { "uuid", uuid }, { p + "x", x }, { p + "y", y }, { p + "z", z }, { "space", space } });
    };
    EXPECT_EQ("[0.50, -1.00, 2.00]", send("setTranslation", m_Spine, "t", "0.5", "-1", "2", "3").response);
    // In the parent's frame the joint's own translation is what was asked, less its centre.
    EXPECT_TRUE(ParentSpaceTranslation(m_Spine).Equals(maths::Real3(0.5, -1.0, 2.0), 1e-9));
    EXPECT_EQ("[0.00, 0.30, 0.00]", send("setRotation", m_Spine, "r", "0", "0.3", "0", "3").response);
    // A turn about a single axis has the same three numbers as angles and as a rotation vector, so
    // the request can be compared with the stored vector directly.
    EXPECT_TRUE(
        Read<maths::QuatExpMap>(m_Spine, "LocalRotation").GetExpMap().Equals(maths::Real3(0.0, 0.3, 0.0), 1e-9));
    EXPECT_EQ(1, m_Bus->Count("nodeTranslated"));
    EXPECT_EQ(1, m_Bus->Count("nodeRotated"));

    const std::string time = Send("scene", "getDefaultTime").response;
    // Taken after the two accepted moves, so the refused ones are measured against the values just
    // set.
    const QJsonObject before = ParseObject(Send("node", "getInfos", { { "uuid", m_Spine } }).response);
    m_Bus->Clear();
    struct Case {
        const char* command;
        const char* prefix;
        std::string uuid;
        const char* x;
        const char* response;
    };
    // "abc" is read as NaN and echoed as nan. The reply is a success in every row, so the Warning
    // alone tells a client that nothing moved.
    const std::vector<Case> refused = {
        { "setTranslation", "t", m_Spine, "abc", "[nan, 0.00, 0.00]" },
        { "setRotation", "r", m_Spine, "abc", "[nan, 0.00, 0.00]" },
        { "setTranslation", "t", "no-such-node", "1", "[1.00, 0.00, 0.00]" },
        { "setRotation", "r", "no-such-node", "1", "[1.00, 0.00, 0.00]" },
        { "setTranslation", "t", time, "1", "[1.00, 0.00, 0.00]" },
        { "setRotation", "r", time, "1", "[1.00, 0.00, 0.00]" },
    };
    for (const Case& k : refused) {
        // The bus is not cleared between rows; the difference to this count gives the reports of
        // the one row.
        const std::size_t reports = m_Bus->Reports().size();
        const test::json::Reply answer = send(k.command, k.uuid, k.prefix, k.x, "0", "0", "1");
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(k.response, answer.response);
        EXPECT_EQ(1u, m_Bus->Reports().size() - reports);
    }
    EXPECT_EQ(before, ParseObject(Send("node", "getInfos", { { "uuid", m_Spine } }).response));
}

// The rotation order echoes the request with two decimals; the layer refuses orders outside 0 to 5.
TEST_F(NodeCommandsTest, RotationOrderEchoesTheRequest)
{
    struct Case {
        std::string uuid;
        const char* text;
        const char* response;
        int stored;
        bool refused;
    };
    // " 5th" is read as 5: the leading blank is skipped and the text after the digits ignored. 7
    // and -1 are echoed although refused, and the joint keeps the 3 of the first row. The last row
    // expects 5, which the row before it stored on the spine.
    const std::vector<Case> cases = {
        { m_Spine, "3", "3.00", 3, false },
        { m_Spine, "7", "7.00", 3, true },
        { m_Spine, "-1", "-1.00", 3, true },
        { m_Spine, " 5th", "5.00", 5, false },
        { "no-such-node", "1", "1.00", 5, true },
    };
    for (const Case& k : cases) {
        const std::size_t reports = m_Bus->Reports().size();
        const test::json::Reply answer
            = Send("node", "setRotationOrder", { { "uuid", k.uuid }, { "rotationOrder", k.text } });
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(k.response, answer.response);
        EXPECT_EQ(k.stored, static_cast<int>(Read(m_Spine, "RotationOrder", maths::Real3::RotationOrder::XYZ)));
        EXPECT_EQ(k.refused ? 1u : 0u, m_Bus->Reports().size() - reports);
    }
}

// Through JSON alone: find a joint, rename it, find it by its new name, move it, turn its order, switch it off
// and read all of it back as the panels do.
TEST_F(NodeCommandsTest, ScenarioThroughJsonAlone)
{
    const std::string knee = Send("scene", "getJointByName", { { "name", "LeftKnee" } }).response;
    // Fatal because everything after it addresses the joint by this uuid.
    ASSERT_EQ("true", Send("node", "exists", { { "uuid", knee } }).response);
    EXPECT_EQ("Joint", Send("node", "getType", { { "uuid", knee } }).response);
    EXPECT_EQ("LeftLeg", Send("node", "setName", { { "uuid", knee }, { "name", "LeftLeg" } }).response);
    EXPECT_EQ("LeftLeg", Send("node", "getName", { { "uuid", knee } }).response);
    // The graph finds a node by the name it was created with; a rename does not move it.
    EXPECT_EQ(knee, Send("scene", "getNodeByName", { { "type", "Joint" }, { "name", "LeftKnee" } }).response);
    // The new name finds nothing, so a client has to hold on to the uuid across a rename, as the
    // steps below do.
    EXPECT_EQ("", Send("scene", "getJointByName", { { "name", "LeftLeg" } }).response);
    EXPECT_EQ("[0.00, 0.10, 0.00]",
        Send("node", "setTranslation",
            { { "uuid", knee }, { "tx", "0" }, { "ty", "0.1" }, { "tz", "0" }, { "space", "3" } })
            .response);
    EXPECT_EQ("4.00", Send("node", "setRotationOrder", { { "uuid", knee }, { "rotationOrder", "4" } }).response);
    EXPECT_EQ("false", Send("node", "setActive", { { "uuid", knee }, { "active", "false" } }).response);
    EXPECT_EQ("Done",
        Send("node", "setAttributeValue", { { "uuid", knee }, { "attName", "TransWeight" }, { "attValue", "40" } })
            .response);

    const QJsonObject node = ParseObject(Send("node", "getInfos", { { "uuid", knee } }).response);
    EXPECT_EQ("LeftLeg", node.value("name").toString());
    // Asks anew on each call, so the values come from the attribute query and not from the form
    // fetched above.
    const auto value = [&](const char* attribute) {
        return ParseObject(Send("node", "getAttributeInfos", { { "uuid", knee }, { "attName", attribute } }).response)
            .value("value");
    };
    EXPECT_EQ(4, value("RotationOrder").toInt());
    EXPECT_FALSE(value("Active").toBool());
    EXPECT_EQ(40.0, value("TransWeight").toDouble());
    // What the JSON said is what the scene holds.
    EXPECT_EQ("LeftLeg", Read<std::string>(knee, "Name"));
    EXPECT_EQ(4, static_cast<int>(Read(knee, "RotationOrder", maths::Real3::RotationOrder::XYZ)));
    // The fallback is true, so a failed read cannot pass for a joint that is switched off.
    EXPECT_FALSE(Read<bool>(knee, "Active", true));
    EXPECT_EQ(40.0, Read<double>(knee, "TransWeight"));
    EXPECT_TRUE(ParentSpaceTranslation(knee).Equals(maths::Real3(0.0, 0.1, 0.0), 1e-9));
}

} // namespace velk::jsonengine::nodecommandstest
