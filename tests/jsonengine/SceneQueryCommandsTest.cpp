/*
 * Checks the commands that only ask about the scene: the default nodes, lookups by name, lists by
 * type and the iteration limit of the IK manager. The expected values come from the scene graph or
 * the command layer, so a reply is compared with a source that did not pass through JSON. Where an
 * answer depends on how many nodes there are, the test asks before and after adding some. The last
 * test goes the other way and rebuilds the joint list from single-node queries.
 */
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/Scene.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velk::jsonengine::scenequerycommandstest {

using test::json::Keys;
using test::json::Send;
using test::json::UuidSet;

// Adds two direct readings of the scene graph to the harness, used as the expected side of the
// list comparisons.
class SceneQueryCommandsTest : public test::CommandHarness {
protected:
    std::vector<std::string> NodesOfType(int type) const
    {
        return command::CommandRunner::Query(
            [type] { return scenegraph::SceneGraph::GetInstance()->GetNodesOfType(type); });
    }

    // Takes the graph's list as it is, with no node type left out, because getNodes without a type
    // must match it in full.
    std::vector<std::string> AllNodes() const
    {
        return command::CommandRunner::Query([] { return scenegraph::SceneGraph::GetInstance()->GetAllNodeUuids(); });
    }
};

// Pairs a query with the name its node must have.
struct DefaultNode {
    const char* command;
    const char* name;
};

// The names are spelled out because they do not follow from the commands:
// getDefaultCopyPasteSettings leads to "copyPasteSettings" and getDefaultGhostsSettings to
// "defaultGhostsViewSettings". A new default-node query needs a row here to be covered by both
// loops of the test below.
const std::vector<DefaultNode> kDefaultNodes = {
    { "getDefaultCamera", "defaultCamera" },
    { "getDefaultTime", "defaultTime" },
    { "getDefaultAnimCurvesViewSettings", "defaultAnimCurvesViewSettings" },
    { "getDefaultCopyPasteSettings", "copyPasteSettings" },
    { "getDefaultDisplaySettings", "defaultDisplaySettings" },
    { "getDefaultGhostsSettings", "defaultGhostsViewSettings" },
    { "getDefaultMirrorSettings", "defaultMirrorSettings" },
    { "getDefaultSceneSettings", "defaultSceneSettings" },
    { "getDefaultSketchSettings", "defaultSketchSettings" },
    { "getDefaultToolSettings", "defaultToolSettings" },
};

// Each default-node query answers the uuid of its node, by the node's own name, and a new scene's after a new
// scene is built.
TEST_F(SceneQueryCommandsTest, DefaultNodesAnswerTheOpenScenesUuids)
{
    std::vector<std::string> first;
    for (const DefaultNode& node : kDefaultNodes) {
        // The extra key must make no difference; these queries take no parameters.
        const test::json::Reply answer = Send("scene", node.command, { { "ignored", "1" } });
        SCOPED_TRACE(answer.text);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ("scene", answer.object);
        EXPECT_EQ(node.command, answer.command);
        // A uuid as text without braces has 32 hex digits and 4 hyphens, 36 characters in all.
        EXPECT_EQ(36u, answer.response.size());
        // Goes both ways: from the uuid to the name, then from the name back to the same uuid. The
        // second would fail if another node of that name were found first.
        EXPECT_EQ(node.name, Send("node", "getName", { { "uuid", answer.response } }).response);
        EXPECT_EQ(answer.response, Send("scene", "getNodeByName", { { "name", node.name } }).response);
        first.push_back(answer.response);
    }
    command::Scene::CreateNew();
    // Walks the table by index, as first[i] holds the old uuid of row i. Each one must have
    // changed, so a caller cannot keep a default node's uuid across createNew.
    for (std::size_t i = 0; i < kDefaultNodes.size(); ++i) {
        const std::string again = Send("scene", kDefaultNodes[i].command).response;
        EXPECT_EQ(36u, again.size()) << kDefaultNodes[i].command;
        EXPECT_NE(first[i], again) << kDefaultNodes[i].command;
    }
}

// Lookups by name: the uuid, or the empty text with success when nothing has the name (of that type); without
// "name" the failure, whatever else is sent.
TEST_F(SceneQueryCommandsTest, LookupsByNameAnswerTheUuidOrTheEmptyText)
{
    const std::string hips = ImportCharacter();
    const std::string camera = Send("scene", "getDefaultCamera").response;
    // The annotation's name is chosen by the command layer, so it is read back and not assumed.
    const std::string annotation = command::Scene::CreateNewAnnotation();
    const std::string annotationName = Send("node", "getName", { { "uuid", annotation } }).response;
    // Stops here on an empty name, as the annotation row below would then no longer test a lookup
    // by name.
    ASSERT_FALSE(annotationName.empty());
    struct Case {
        const char* command;
        Keys keys;
        std::string response;
        bool succeeded;
    };
    // Names, types and keys are matched by exact case: "hips", the type "joint" and the key "Name"
    // all miss. A type that names nothing, even an empty one, finds no node here, whereas getNodes
    // ignores such a type and lists the whole scene. A miss is a success with an empty text; only
    // a request without "name" fails.
    const std::vector<Case> cases = {
        { "getNodeByName", { { "name", "defaultCamera" } }, camera, true },
        { "getNodeByName", { { "name", "defaultCamera" }, { "type", "Camera" } }, camera, true },
        { "getNodeByName", { { "name", "defaultCamera" }, { "type", "Joint" } }, "", true },
        { "getNodeByName", { { "name", "Hips" }, { "type", "joint" } }, "", true },
        { "getNodeByName", { { "name", "Hips" }, { "type", "" } }, "", true },
        { "getNodeByName", { { "name", "Hips" }, { "type", "Joint" } }, hips, true },
        { "getNodeByName", { { "name", "hips" } }, "", true },
        { "getNodeByName", { { "type", "Joint" } }, "need a name to find a node", false },
        { "getNodeByName", { { "Name", "Hips" } }, "need a name to find a node", false },
        { "getJointByName", { { "name", "Hips" } }, hips, true },
        { "getJointByName", { { "name", "defaultCamera" } }, "", true },
        { "getJointByName", {}, "need a name to find a node", false },
        { "getCameraByName", { { "name", "defaultCamera" } }, camera, true },
        { "getCameraByName", { { "name", "Hips" } }, "", true },
        { "getCameraByName", {}, "need a name to find a node", false },
        { "getAnnotationByName", { { "name", annotationName } }, annotation, true },
        { "getAnnotationByName", { { "name", "Hips" } }, "", true },
        { "getAnnotationByName", {}, "need a name to find a node", false },
    };
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("scene", k.command, k.keys);
        SCOPED_TRACE(answer.text);
        EXPECT_EQ(k.response, answer.response);
        EXPECT_EQ(k.succeeded, answer.succeeded);
    }
}

// The lists: "[a,b]" without quotes or blanks, "[]" when empty, one uuid without a comma; getNodes lists every
// node without a type or with a text that names no type.
TEST_F(SceneQueryCommandsTest, ListsAnswerUuidLists)
{
    EXPECT_EQ("[]", Send("scene", "getAnnotations").response);
    EXPECT_EQ("[]", Send("scene", "getJoints").response);
    // One joint on its own shows the form of a list with a single entry, before the import adds
    // more.
    const std::string joint = command::Scene::CreateNode("Joint", "Lonely");
    ASSERT_EQ(36u, joint.size());
    EXPECT_EQ("[" + joint + "]", Send("scene", "getJoints").response);

    ImportCharacter();
    const std::string annotation = command::Scene::CreateNewAnnotation();
    EXPECT_EQ("[" + annotation + "]", Send("scene", "getAnnotations").response);

    namespace T = velk::scene::NodeTypes;
    // Read after the last node is added, so it matches the scene the cases ask about. A multiset
    // keeps repeats, so a uuid listed twice would show up as a difference.
    const std::multiset<std::string> every = UuidSet(AllNodes());
    struct Case {
        const char* command;
        Keys keys;
        std::multiset<std::string> uuids;
    };
    // The type "joint" in lower case names no type, so it lists the whole scene, while "Joint"
    // narrows the list.
    const std::vector<Case> cases = {
        { "getNodes", {}, every },
        { "getNodes", { { "type", "" } }, every },
        { "getNodes", { { "type", "NoSuchType" } }, every },
        { "getNodes", { { "type", "joint" } }, every },
        { "getNodes", { { "type", "Joint" } }, UuidSet(NodesOfType(T::Joint)) },
        { "getNodes", { { "type", "Camera" } }, UuidSet(NodesOfType(T::Camera)) },
        { "getJoints", {}, UuidSet(NodesOfType(T::Joint)) },
        { "getCameras", {}, UuidSet(NodesOfType(T::Camera)) },
        { "getAnnotations", {}, { annotation } },
    };
    for (const Case& k : cases) {
        const test::json::Reply answer = Send("scene", k.command, k.keys);
        // Cuts the trace to 200 characters, since a list of the whole scene takes more than 36 for
        // each node.
        SCOPED_TRACE(answer.text.substr(0, 200));
        EXPECT_TRUE(answer.succeeded);
        // Looks for a blank or a quote anywhere in the list; neither may occur.
        EXPECT_EQ(std::string::npos, answer.response.find_first_of(" \""));
        EXPECT_EQ(k.uuids, UuidSet(answer.response));
    }
    // The character's seventeen joints and the lonely one.
    EXPECT_EQ(18u, UuidSet(Send("scene", "getJoints").response).size());
}

// The iteration limit of the one IK manager; "0" with the layer's message when there is none or several.
TEST_F(SceneQueryCommandsTest, NumIKMaxItersNeedsExactlyOneManager)
{
    // Expects success in all three situations, so "0" is an answer and the reason for it is found
    // only in the report on the bus.
    const auto ask = [] {
        const test::json::Reply answer = Send("scene", "getNumIKMaxIters");
        EXPECT_TRUE(answer.succeeded) << answer.text;
        return answer.response;
    };
    EXPECT_EQ("0", ask());
    EXPECT_EQ(1, m_Bus->CountReports("No IK Manager found in the scene"));

    ImportCharacter();
    // The import must have brought a manager, since front() needs at least one entry.
    const std::string manager = NodesOfType(velk::scene::NodeTypes::NumIKManager).front();
    // Writes a limit of the test's own, so that the "37" read back must come from this node.
    command::CommandRunner::Query([&] { return command::attributes::Write(manager, "NumIKMaxIters", 37); });
    EXPECT_EQ("37", ask());

    // A second character, with prefixed names, brings a second manager, and the query no longer
    // has a single one to ask.
    ImportCharacter("B_");
    // Drops the signals of the import, so that the check for none at the end concerns the query
    // alone.
    m_Bus->Clear();
    EXPECT_EQ("0", ask());
    EXPECT_EQ(1, m_Bus->CountReports("More than 1 NumIK Manager in the scene"));
    // A query changes nothing and announces nothing.
    EXPECT_TRUE(m_Bus->Signals().empty());
}

// Through JSON alone: walk every node, sort the joints out by type and find each of them again by its name.
TEST_F(SceneQueryCommandsTest, ScenarioThroughJsonAlone)
{
    ImportCharacter();
    const std::multiset<std::string> nodes = UuidSet(Send("scene", "getNodes").response);
    std::multiset<std::string> joints;
    // Asks about each node by itself and collects the joints by their type text. The lookup by
    // name must give the same uuid back, which holds only as long as no two joints share a name.
    for (const std::string& uuid : nodes) {
        EXPECT_EQ("true", Send("node", "exists", { { "uuid", uuid } }).response);
        if (Send("node", "getType", { { "uuid", uuid } }).response == "Joint") {
            joints.insert(uuid);
            const std::string name = Send("node", "getName", { { "uuid", uuid } }).response;
            EXPECT_EQ(uuid, Send("scene", "getJointByName", { { "name", name } }).response);
        }
    }
    // The joints gathered one by one must equal both lists, the one from getJoints and the one
    // from getNodes with a type.
    EXPECT_EQ(joints, UuidSet(Send("scene", "getJoints").response));
    EXPECT_EQ(joints, UuidSet(Send("scene", "getNodes", { { "type", "Joint" } }).response));
    EXPECT_EQ(UuidSet(AllNodes()), nodes);
    // Exactly one: the default camera is in the list and is not repeated.
    EXPECT_EQ(1u, nodes.count(Send("scene", "getDefaultCamera").response));
}

} // namespace velk::jsonengine::scenequerycommandstest
