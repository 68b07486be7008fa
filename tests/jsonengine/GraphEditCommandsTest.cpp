/*
 * Sends scene-graph editing and selection commands to the JSON interface as text, then checks the
 * reply, the resulting nodes and selection, and the signals left on a recorded bus. Run takes a
 * table of steps, each with a command, its keys, the expected response and the expected success;
 * Send serves where the reply itself is needed, such as a new uuid. State is prepared partly
 * through the command layer, and the recorder is cleared before the steps whose signals are
 * counted. Later steps can depend on what earlier ones left behind. The picking tests also need a
 * fixed camera, because they derive mouse coordinates from projected joints.
 */
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "maths/MathsConstants.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "support/BusRecorder.h"

#include "JsonTextSteps.h"

#include <cmath>
#include <set>

namespace velk::jsonengine::grapheditcommandstest {

using command::Scene;
using jsontext::Keys;
using jsontext::List;
using jsontext::Step;

// Report text expected on the bus while the default group is inactive. The frozen-selection test
// counts its occurrences, so it has to stay in step with the command layer's wording.
constexpr const char* kFrozen = "Cannot change selection when default selection group is not active.";

class GraphEditCommandsTest : public jsontext::JsonTextHarness {
protected:
    // The default argument supplies the no-argument construction that the test framework needs,
    // while a derived fixture can still ask for another number of characters.
    explicit GraphEditCommandsTest(int characters = 2)
        : JsonTextHarness(characters)
    {
    }

    // Selects through the command layer, then forgets what that announced.
    void Preselect(const List& uuids)
    {
        // Goes around the JSON interface, so a fault in the JSON selection commands cannot spoil
        // the starting state. The clear has to come second, or the selection's own signal would be
        // added to counts such as the single sceneSelectionChanged expected after a clear command.
        Scene::SelectByUuids(uuids, true, false);
        m_Bus->Clear();
    }

    // Makes a node through JSON and returns its uuid. Unlike Preselect it leaves its signals on
    // the bus, so callers that count signals clear the recorder afterwards.
    std::string Created(const std::string& type, const std::string& name)
    {
        const std::string uuid = Send("scene", "createNode", { { "type", type }, { "name", name } }).response;
        // A hyphenated uuid has 32 hex digits and 4 hyphens, 36 characters in all. The check does
        // not stop the test: a bad reply is recorded as a failure and still returned.
        EXPECT_EQ(36u, uuid.size()) << type;
        return uuid;
    }

    // Drops order and duplicates, for checks where only membership matters. Compare the lists
    // themselves where selection order is part of the expectation.
    static std::set<std::string> AsSet(const List& list) { return std::set<std::string>(list.begin(), list.end()); }
};

// Every key is required in the command's order, a flag that is not a decimal integer is refused by name, and
// a failed reply changes nothing (the step runner checks the nodes, the selection and the bus).
TEST_F(GraphEditCommandsTest, MissingKeysAndUnreadableFlagsFailAndChangeNothing)
{
    // A selection of two gives the refused commands something to damage: LeftElbow is what the
    // misspelt deselect names, and RightElbow, selected last, is the leader that the misspelt
    // leader command would replace with Spine.
    Preselect({ J("LeftElbow"), J("RightElbow") });
    const std::string a = J("Spine");
    const Keys click
        = { { "mouseX", "10" }, { "mouseY", "10" }, { "selectChildren", "0" }, { "toggleIfSelected", "0" } };
    // All five click keys are present here and the other values are readable, so the refusal can
    // only come from eraseGroup, whose value is a word and not a number.
    Keys badClick = click;
    badClick["eraseGroup"] = "true";
    // Within a command the rows add one key at a time, so each gets past the earlier checks and
    // must be stopped by the next missing key. Key names match exactly: "Type", "UUID",
    // "leaderUUID" and "uuid " with a trailing blank all count as missing. The expected messages
    // are compared as they stand, including "an sourceNodeUUID".
    Run("scene",
        {
            { "connect", {}, "need an sourceNodeUUID", false },
            { "connect", { { "sourceNodeUUID", a } }, "need an sourceAttName", false },
            { "connect", { { "sourceNodeUUID", a }, { "sourceAttName", "Self" } }, "need an destNodeUUID", false },
            { "connect", { { "sourceNodeUUID", a }, { "sourceAttName", "Self" }, { "destNodeUUID", a } },
                "need an destAttName", false },
            { "createNode", { { "name", "j" } }, "need a type value", false },
            { "createNode", { { "Type", "Joint" }, { "name", "j" } }, "need a type value", false },
            { "createNode", { { "type", "Joint" } }, "need a name value", false },
            { "deleteNode", {}, "need a uuid value", false },
            { "deleteNode", { { "UUID", a } }, "need a uuid value", false },
            { "selectByClick", {}, "need a mouseX value", false },
            { "selectByClick", { { "mouseX", "1" } }, "need a mouseY value", false },
            { "selectByClick", { { "mouseX", "1" }, { "mouseY", "1" } }, "need a eraseGroup value", false },
            { "selectByClick", { { "mouseX", "1" }, { "mouseY", "1" }, { "eraseGroup", "1" } },
                "need a selectChildren value", false },
            { "selectByClick",
                { { "mouseX", "1" }, { "mouseY", "1" }, { "eraseGroup", "1" }, { "selectChildren", "0" } },
                "need a toggleIfSelected value", false },
            { "selectByClick", badClick, "eraseGroup is not a valid integer", false },
            { "selectByRect", {}, "need a startX value", false },
            { "selectByRect", { { "startX", "0" } }, "need a startY value", false },
            { "selectByRect", { { "startX", "0" }, { "startY", "0" } }, "need a endX value", false },
            { "selectByRect", { { "startX", "0" }, { "startY", "0" }, { "endX", "9" } }, "need a endY value", false },
            { "selectByRect", { { "startX", "0" }, { "startY", "0" }, { "endX", "9" }, { "endY", "9" } },
                "need a eraseGroup value", false },
            { "selectByRect",
                { { "startX", "0" }, { "startY", "0" }, { "endX", "9" }, { "endY", "9" }, { "eraseGroup", "1" } },
                "need a drawRect value", false },
            { "selectByRect",
                { { "startX", "0" }, { "startY", "0" }, { "endX", "9" }, { "endY", "9" }, { "eraseGroup", "1" },
                    { "drawRect", "yes" } },
                "drawRect is not a valid integer", false },
            { "selectByUuid", { { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, "need a uuid value", false },
            { "selectByUuid", { { "uuid", a }, { "toggleIfSelected", "0" } }, "need a eraseGroup value", false },
            { "selectByUuid", { { "uuid", a }, { "eraseGroup", "1" } }, "need a toggleIfSelected value", false },
            { "selectByUuid", { { "uuid", a }, { "eraseGroup", "" }, { "toggleIfSelected", "0" } },
                "eraseGroup is not a valid integer", false },
            { "deselectByUUID", { { "uuid ", J("LeftElbow") } }, "need a uuid value", false },
            { "moveDefaultNodesSelectionGroup", { { "eraseGroup", "1" } }, "need a direction value", false },
            { "moveDefaultNodesSelectionGroup", { { "direction", "Up" } }, "need a eraseGroup value", false },
            { "setDefaultSelectedNodesLeader", { { "leaderUUID", a } }, "need a leaderUuid value", false },
        });
    EXPECT_EQ(J("RightElbow"), Scene::GetDefaultSelectedNodesLeader());
}

// The refused links run first and the good one last, all on the same two nodes. Whatever is
// connected at the end must therefore come from the good link alone, and a leftover from a refused
// one would show.
TEST_F(GraphEditCommandsTest, ConnectLinksAnOutputToAnInputOrFailsWithoutTouchingTheGraph)
{
    const std::string source = Created("Transform", "source");
    const std::string target = Created("Transform", "target");
    const Keys link = { { "sourceNodeUUID", source }, { "sourceAttName", "WorldTransform" }, { "destNodeUUID", target },
        { "destAttName", "ParentTransform" } };
    // Each bad variant starts as a copy of the good link and spoils one aspect: the source node,
    // the direction (LocalTranslation is an input, so it cannot be a source), or the letter case
    // of the destination attribute.
    Keys unknownNode = link;
    unknownNode["sourceNodeUUID"] = "00000000-0000-0000-0000-000000000000";
    Keys inputAsSource = link;
    inputAsSource["sourceAttName"] = "LocalTranslation";
    inputAsSource["destAttName"] = "LocalTranslation";
    Keys unknownAttribute = link;
    unknownAttribute["destAttName"] = "parentTransform";
    // Creating the two nodes has put signals on the bus. They must go before the steps, since the
    // last check expects none, not even from the connection that succeeds.
    m_Bus->Clear();
    Run("scene",
        {
            { "connect", unknownNode, "Unable to connect nodes", false },
            { "connect", inputAsSource, "Unable to connect nodes", false },
            { "connect", unknownAttribute, "Unable to connect nodes", false },
            { "connect", link, "Connection Made", true },
        });
    EXPECT_EQ(List { source }, ConnectedNodes(target, "ParentTransform", "WorldTransform"));
    // Looks for a trace of the refused input-to-input link, which the check on ParentTransform
    // would not notice.
    EXPECT_TRUE(ConnectedNodes(target, "LocalTranslation", "LocalTranslation").empty());
    EXPECT_TRUE(m_Bus->Signals().empty());
}

// Any name of the node-type table but the few that cannot stand alone; anything else answers the empty text
// with success and makes nothing.
TEST_F(GraphEditCommandsTest, CreateNodeAnswersTheNewUuidOrTheEmptyText)
{
    struct Case {
        const char* type;
        bool made;
    };
    // "joint" differs from the accepted "Joint" in its first letter only, so the lookup is
    // case-sensitive.
    const Case cases[] = { { "Joint", true }, { "Transform", true }, { "Light", true }, { "joint", false },
        { "Circle", false }, { "NoType", false }, { "NumIKPositionEffector", false }, { "", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Taken anew in each round, because nodes made by earlier cases stay in the scene and
        // would otherwise count as added.
        const List before = Nodes();
        m_Bus->Clear();
        const jsontext::Reply reply = Send("scene", "createNode", { { "type", c.type }, { "name", "made" } });
        EXPECT_TRUE(reply.succeeded);
        const List added = Added(before, Nodes());
        if (!c.made) {
            EXPECT_EQ("", reply.response);
            EXPECT_TRUE(added.empty());
            EXPECT_EQ(0, m_Bus->Count("sceneNodeCreated"));
            // The remaining checks read attributes of the new node, and a refused type has none to
            // read.
            continue;
        }
        EXPECT_EQ(36u, reply.response.size());
        // Asks that the returned uuid be among the new nodes, not that it be the sole one, so a
        // type that brings companion nodes passes too. The creation signal must still come exactly
        // once.
        EXPECT_NE(added.end(), std::find(added.begin(), added.end(), reply.response));
        EXPECT_EQ(c.type, TypeOf(reply.response));
        EXPECT_EQ("made", Value<std::string>(reply.response, "Name"));
        EXPECT_EQ(1, m_Bus->Count("sceneNodeCreated"));
    }
}

// "Done" whether or not a node went: an unknown uuid deletes nothing, a joint is refused by the command layer.
TEST_F(GraphEditCommandsTest, DeletionAnswersDoneWhetherOrNotANodeWent)
{
    const std::string transform = Created("Transform", "doomed");
    struct Case {
        std::string uuid;
        bool gone;
    };
    const Case cases[]
        = { { transform, true }, { "00000000-0000-0000-0000-000000000000", false }, { J("LeftWrist"), false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        // Read before the deletion, as the reference for nodes that must survive: LeftWrist has to
        // report the same type afterwards, while a deleted node reports an empty one.
        const std::string type = TypeOf(c.uuid);
        m_Bus->Clear();
        Run("scene", { { "deleteNode", { { "uuid", c.uuid } }, "Done", true } });
        EXPECT_EQ(c.gone ? std::string() : type, TypeOf(c.uuid));
        EXPECT_EQ(c.gone ? 1 : 0, m_Bus->Count("sceneNodeDeleted"));
    }
    EXPECT_FALSE(J("LeftWrist").empty());

    const std::string first = Created("Transform", "first");
    const std::string second = Created("Transform", "second");
    Preselect({ first, second });
    m_Bus->Clear();
    // The second call finds the selection already gone. It still answers "Done", but the single
    // sceneSelectedNodesDeleted expected below shows that it announces nothing.
    Run("scene",
        { { "deleteSelectedNodes", {}, "Done", true },
            { "deleteSelectedNodes", { { "uuid", first } }, "Done", true } });
    EXPECT_TRUE(TypeOf(first).empty());
    EXPECT_TRUE(TypeOf(second).empty());
    EXPECT_EQ(1, m_Bus->Count("sceneSelectedNodesDeleted"));
}

// The selection flags are integers: any number but 0 is true. The leader follows the last selected node.
TEST_F(GraphEditCommandsTest, SelectionByUuidFollowsEraseAndToggle)
{
    const std::string a = J("LeftElbow");
    const std::string b = J("RightElbow");
    const std::string c = J("Chest");
    // One step of a running sequence: the selection and leader expected after the command. There
    // is no reset between steps, so inserting or reordering rows changes what the later ones must
    // expect.
    struct Case {
        const char* command;
        Keys keys;
        List selected;
        std::string leader;
    };
    // Toggling b with "1" adds it, giving a, b with leader b; toggling it again with "-4", which
    // also counts as true, removes it and the lead falls back to a. "0x1" and " 2" are accepted as
    // numbers, and " 2" is true, so c replaces b. Deselecting a twice does no harm. The leader
    // need not be selected: b leads while c alone is selected, and even "not a node" is stored as
    // given.
    const Case cases[] = {
        { "selectByUuid", { { "uuid", a }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, { a }, a },
        { "selectByUuid", { { "uuid", b }, { "eraseGroup", "0" }, { "toggleIfSelected", "1" } }, { a, b }, b },
        { "selectByUuid", { { "uuid", b }, { "eraseGroup", "0" }, { "toggleIfSelected", "-4" } }, { a }, a },
        { "selectByUuid", { { "uuid", a }, { "eraseGroup", "0" }, { "toggleIfSelected", "0" } }, { a }, a },
        { "selectByUuid", { { "uuid", b }, { "eraseGroup", "0" }, { "toggleIfSelected", "0x1" } }, { a, b }, b },
        { "selectByUuid", { { "uuid", "" }, { "eraseGroup", "0" }, { "toggleIfSelected", "1" } }, { a, b }, b },
        { "deselectByUUID", { { "uuid", a } }, { b }, b },
        { "deselectByUUID", { { "uuid", a } }, { b }, b },
        { "selectByUuid", { { "uuid", c }, { "eraseGroup", " 2" }, { "toggleIfSelected", "0" } }, { c }, c },
        { "setDefaultSelectedNodesLeader", { { "leaderUuid", b } }, { c }, b },
        { "setDefaultSelectedNodesLeader", { { "leaderUuid", "not a node" } }, { c }, "not a node" },
        { "selectByUuid", { { "uuid", "" }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, {}, "" },
    };
    for (const Case& step : cases) {
        Run("scene", { { step.command, step.keys, "Done", true } });
        EXPECT_EQ(step.selected, Selected()) << step.command;
        EXPECT_EQ(step.leader, Scene::GetDefaultSelectedNodesLeader()) << step.command;
    }
}

// The first clear empties one node and must announce it once; the second finds nothing and must
// stay silent. The surplus key in the first step shows that unknown keys do not cause a refusal.
TEST_F(GraphEditCommandsTest, ClearingAnnouncesOnlyWhatItEmptied)
{
    Preselect({ J("Chest") });
    Run("scene", { { "clearDefaultNodesSelectionGroup", { { "ignored", "x" } }, "Done", true } });
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(1, m_Bus->Count("sceneSelectionChanged"));
    m_Bus->Clear();
    Run("scene", { { "clearDefaultNodesSelectionGroup", {}, "Done", true } });
    EXPECT_TRUE(m_Bus->Signals().empty());
}

// Up takes the parent joint, Down the children; nodes that are not joints are dropped, and without erasing the
// earlier selection follows. The answer is always the empty text.
TEST_F(GraphEditCommandsTest, MovingTheSelectionWalksTheJointHierarchy)
{
    // Serves as the node that is not a joint, to show when a move drops it and when it is kept.
    const std::string camera = Scene::GetDefaultCamera();
    struct Case {
        List start;
        const char* direction;
        const char* eraseGroup;
        List selected;
    };
    // With erasing, LeftElbow and the camera moved Up leave LeftShoulder alone. With "0"
    // LeftShoulder comes first and the old selection follows, so the camera ends up as leader.
    // Hips stays selected when moved Up. The unknown direction "Left" moves nothing, yet still
    // drops the camera.
    const Case cases[] = {
        { { J("LeftElbow"), camera }, "Up", "1", { J("LeftShoulder") } },
        { { J("LeftElbow"), camera }, "Up", "0", { J("LeftShoulder"), J("LeftElbow"), camera } },
        { { J("LeftShoulder") }, "Down", "7", { J("LeftElbow") } },
        { { J("Hips") }, "Up", "1", { J("Hips") } },
        { { J("LeftElbow"), camera }, "Left", "1", { J("LeftElbow") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        Preselect(c.start);
        Run("scene",
            { { "moveDefaultNodesSelectionGroup", { { "direction", c.direction }, { "eraseGroup", c.eraseGroup } }, "",
                true } });
        EXPECT_EQ(c.selected, Selected());
        // The leader is the last entry of the expected list. back() needs a list that is not
        // empty, so a new case must expect at least one node.
        EXPECT_EQ(c.selected.back(), Scene::GetDefaultSelectedNodesLeader());
    }
}

// While the default group is frozen the selection commands answer as usual and the user gets the Warning.
TEST_F(GraphEditCommandsTest, FrozenSelectionWarnsAndAnswersAsUsual)
{
    Preselect({ J("Spine") });
    Scene::ToggleRootSelectionGroup();
    // Read after the toggle, so that any effect of the toggle on the selection is part of the
    // reference and not mistaken for the work of a command.
    const List frozen = Selected();
    m_Bus->Clear();
    Run("scene",
        {
            { "selectByUuid", { { "uuid", J("Chest") }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, "Done",
                true },
            { "deselectByUUID", { { "uuid", J("Spine") } }, "Done", true },
            { "moveDefaultNodesSelectionGroup", { { "direction", "Up" }, { "eraseGroup", "1" } }, "", true },
            { "selectByClick",
                { { "mouseX", "1" }, { "mouseY", "1" }, { "eraseGroup", "1" }, { "selectChildren", "0" },
                    { "toggleIfSelected", "0" } },
                "", true },
        });
    EXPECT_EQ(frozen, Selected());
    // One warning for each of the four commands above. A step added to that table raises this
    // number.
    EXPECT_EQ(4, m_Bus->CountReports(kFrozen));
}

// In scene mode 0 a click picks through the renderer, which projects the nodes with the default camera. One
// character, so that no joint hides behind its twin.
class PickingCommandsTest : public GraphEditCommandsTest {
protected:
    PickingCommandsTest()
        : GraphEditCommandsTest(1)
    {
    }

    // The order matters: the base fixture comes first, then the camera, and only then the wrist's
    // pixel, which depends on the camera. The bus is cleared last, so the tests start without
    // signals from this preparation.
    void SetUp() override
    {
        GraphEditCommandsTest::SetUp();
        // The SceneImpl and attribute calls are made inside a Query, as in Pixel, whereas the
        // Scene functions are called directly. The returned value of the last write is not used.
        command::CommandRunner::Query([] {
            namespace attributes = command::attributes;
            const std::string camera = command::SceneImpl::GetDefaultCamera();
            attributes::Write<unsigned>(camera, "Width", 800U);
            attributes::Write<unsigned>(camera, "Height", 600U);
            // The camera stands 3 units along z at height 1 and looks level at the axis. The half
            // turn about Y in Orientation belongs to this view direction, so position, target and
            // orientation have to be changed together.
            attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.0, 3.0));
            attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.0, 0.0));
            return attributes::Write<maths::Quaternion>(
                camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
        });
        // The wrist stands alone on screen: the five-pixel pick finds only it.
        m_Wrist = J("LeftWrist");
        m_Pixel = Pixel(m_Wrist);
        for (const std::string& joint : Scene::GetJoints()) {
            // Clicks on the wrist land at most about 2.8 pixels from it (2 across, 2 up). With
            // other joints at least 12 pixels away, they are more than 9 pixels from the click,
            // well outside the five-pixel pick. FAIL leaves SetUp at once, and the test body is
            // then skipped.
            const maths::Vec2 p = Pixel(joint);
            if (joint != m_Wrist && std::hypot(p.x - m_Pixel.x, p.y - m_Pixel.y) < 12.0) {
                FAIL() << "another joint stands near the wrist on screen";
            }
        }
        m_Bus->Clear();
    }

    // Projects a node's world position to screen pixels with the camera as it is at the time of
    // the call. A pixel kept from before a camera change no longer matches the node.
    static maths::Vec2 Pixel(const std::string& node)
    {
        return command::CommandRunner::Query(
            [&node] { return command::SceneImpl::NDCToScreen(command::NodeImpl::GetWorldPosition(node)); });
    }

    // Builds the keys for a click 2 pixels right of m_Pixel and dy pixels below it, or above it
    // when dy is negative. m_Pixel is read at the time of the call, so a test can aim at another
    // node by assigning it first.
    Keys Click(double dy, const char* eraseGroup, const char* selectChildren) const
    {
        return { { "mouseX", std::to_string(m_Pixel.x + 2.0) }, { "mouseY", std::to_string(m_Pixel.y + dy) },
            { "eraseGroup", eraseGroup }, { "selectChildren", selectChildren }, { "toggleIfSelected", "0" } };
    }

    std::string m_Wrist;
    // Where Click aims. SetUp puts it on the wrist, and the click test later moves it to the
    // elbow.
    maths::Vec2 m_Pixel;
};

TEST_F(PickingCommandsTest, ClickAnswersThePickedNodeAndSelectsIt)
{
    // The offset of 2 and -2 puts the click about 2.8 pixels from the wrist: not an exact hit, but
    // within the five-pixel pick.
    Run("scene", { { "selectByClick", Click(-2.0, "1", "0"), m_Wrist, true } });
    EXPECT_EQ(List { m_Wrist }, Selected());
    EXPECT_EQ(1, m_Bus->Count("sceneSelectionChanged"));

    // Empty space with eraseGroup "2" (true) empties the selection.
    Run("scene", { { "selectByClick", Click(-60.0, "2", "0"), "", true } });
    EXPECT_TRUE(Selected().empty());

    // With selectChildren the elbow comes with everything below it.
    m_Pixel = Pixel(J("LeftElbow"));
    // Exactly two nodes are expected, so the wrist is all that hangs below the elbow here. Their
    // order is not part of the check.
    Run("scene", { { "selectByClick", Click(0.0, "1", "1"), J("LeftElbow"), true } });
    EXPECT_EQ(AsSet({ J("LeftElbow"), m_Wrist }), AsSet(Selected()));
}

// During the drag the selection changes silently; the end of the rectangle announces it.
TEST_F(PickingCommandsTest, RectangleSelectsInsideAndTheEndAnnouncesIt)
{
    // The drag is opened through the command layer, since selectByRect only continues it. Clearing
    // afterwards keeps signals of the start out of the checks.
    Scene::StartSelectByRect(true);
    m_Bus->Clear();
    // A square of 6 by 6 pixels centred on the wrist. Its corners are about 4.2 pixels away, and
    // SetUp has made sure that no other joint is nearer than 12.
    const Keys around = { { "startX", std::to_string(m_Pixel.x - 3.0) }, { "startY", std::to_string(m_Pixel.y - 3.0) },
        { "endX", std::to_string(m_Pixel.x + 3.0) }, { "endY", std::to_string(m_Pixel.y + 3.0) }, { "eraseGroup", "0" },
        { "drawRect", "0" } };
    Run("scene", { { "selectByRect", around, "", true } });
    EXPECT_EQ(List { m_Wrist }, Selected());
    EXPECT_TRUE(m_Bus->Signals().empty());
    Run("scene", { { "endSelectByRect", {}, "Done", true } });
    EXPECT_EQ(1, m_Bus->Count("sceneSelectionChanged"));
    // The end hides the rectangle even though drawRect was 0 and none was asked for.
    EXPECT_EQ(1u, m_Renderer->CallsTo("HideSelectionRectangle").size());
}

// A corner left of or above the view is taken as the view's edge: the rectangle shown is the one from 0.
TEST_F(PickingCommandsTest, NegativeCornersAreTakenAsZero)
{
    Scene::StartSelectByRect(true);
    // Returns the rectangle calls of a single step. The renderer's record is emptied first, so the
    // results of two steps can be compared as they are.
    const auto shown = [this](const char* startX, const char* startY) {
        m_Renderer->ClearCalls();
        Run("scene",
            { { "selectByRect",
                { { "startX", startX }, { "startY", startY }, { "endX", "200" }, { "endY", "150" },
                    { "eraseGroup", "1" }, { "drawRect", "1" } },
                "", true } });
        return m_Renderer->CallsTo("SetSelectionRectangle");
    };
    const std::vector<std::string> fromZero = shown("0", "0");
    // The equality below would also hold for two empty records, so the reference must contain a
    // real call before it is used.
    ASSERT_EQ(1u, fromZero.size());
    EXPECT_EQ(fromZero, shown("-20", "-0.5"));
    // Proves that the record depends on the start corner. Without this, a renderer that noted the
    // same text for any rectangle would pass the comparison above.
    EXPECT_NE(fromZero, shown("20", "0"));
}

TEST_F(GraphEditCommandsTest, GroupAnnotationAndTrailsAreBuiltFromTheSelection)
{
    // Without joints the group makes nothing and still answers "Done"; trails always answer "true".
    Preselect({ Scene::GetDefaultCamera() });
    List before = Nodes();
    Run("scene", { { "createSelectionGroup", {}, "Done", true }, { "createTrails", {}, "true", true } });
    EXPECT_EQ(before, Nodes());

    Preselect({ J("LeftWrist"), J("RightWrist") });
    // The reference is renewed before each command, so each count covers the nodes of one command
    // only.
    before = Nodes();
    Run("scene", { { "createSelectionGroup", {}, "Done", true } });
    List added = Added(before, Nodes());
    std::set<std::string> types;
    for (const std::string& node : added) {
        types.insert(TypeOf(node));
    }
    // One of the two new nodes is the SelectionGroup; the type of the other is left open. As the
    // types are kept in a set, the count below shows presence, not number.
    EXPECT_EQ(2u, added.size());
    EXPECT_EQ(1u, types.count("SelectionGroup"));

    before = Nodes();
    const jsontext::Reply annotation = Send("scene", "createNewAnnotation");
    EXPECT_TRUE(annotation.succeeded);
    EXPECT_EQ("Annotation", TypeOf(annotation.response));
    // The annotation brings two further nodes with it, and the reply must name the Annotation
    // itself, not a companion.
    EXPECT_EQ(3u, Added(before, Nodes()).size());
    EXPECT_EQ(AsSet({ J("LeftWrist"), J("RightWrist") }), AsSet(Value<List>(annotation.response, "AffectedNodes")));

    before = Nodes();
    Run("scene", { { "createTrails", {}, "true", true } });
    // The reply is "true" with or without joints, so only the new nodes tell that trails were
    // built.
    EXPECT_FALSE(Added(before, Nodes()).empty());
}

// Through JSON alone: create nodes, connect them, select, delete the selection; the command layer's undo
// brings both back, connected.
TEST_F(GraphEditCommandsTest, CreateConnectSelectDeleteAndUndoThroughJson)
{
    const std::string parent = Send("scene", "createNode", { { "type", "Transform" }, { "name", "rig" } }).response;
    const std::string child = Send("scene", "createNode", { { "type", "Transform" }, { "name", "handle" } }).response;
    // Gives the parent an offset that the child can show only through the connection: y = 2 in the
    // child's WorldTransform proves that the link carries data.
    SetValue(parent, "LocalTranslation", maths::Real3(1.0, 2.0, 3.0));
    Run("scene",
        {
            { "connect",
                { { "sourceNodeUUID", parent }, { "sourceAttName", "WorldTransform" }, { "destNodeUUID", child },
                    { "destAttName", "ParentTransform" } },
                "Connection Made", true },
            { "selectByUuid", { { "uuid", parent }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, "Done",
                true },
            { "selectByUuid", { { "uuid", child }, { "eraseGroup", "0" }, { "toggleIfSelected", "0" } }, "Done", true },
        });
    // The interface closes a version after a graph edit; a connection belongs to the history only then.
    ASSERT_TRUE(Scene::CreateVersion());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((List { parent, child }), Selected());
    const maths::Real3 moved = Value<maths::Matrix4x4>(child, "WorldTransform").GetTranslation();
    EXPECT_DOUBLE_EQ(2.0, moved.y);

    // Comes after the version was closed, so the single undo below takes back the deletion and
    // leaves the creation and the connection in place.
    Run("scene", { { "deleteSelectedNodes", {}, "Done", true } });
    EXPECT_TRUE(TypeOf(parent).empty());
    EXPECT_TRUE(TypeOf(child).empty());

    // Stops the test if the undo fails, as the checks below read the restored nodes. They use the
    // uuids from before the deletion, so the nodes must come back under the same identity.
    ASSERT_TRUE(Scene::Undo());
    EXPECT_EQ("Transform", TypeOf(parent));
    EXPECT_EQ("handle", Value<std::string>(child, "Name"));
    EXPECT_EQ(List { parent }, ConnectedNodes(child, "ParentTransform", "WorldTransform"));
}

} // namespace velk::jsonengine::grapheditcommandstest
