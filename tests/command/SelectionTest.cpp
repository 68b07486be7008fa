/*
 * Checks what the selection commands leave behind: the Nodes and Leader of the default selection
 * group, the influence flags on the joints, and the signals and reports on m_Bus. A test usually
 * writes its starting selection with Preselect, which also empties the bus, then runs a command
 * and compares the uuids in order, since the last one is the leader. Further tests bring in user
 * groups, the root selection mode and the curve view's key group. Influence flags are read after a
 * selection command or a toggle of root mode has run.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/LockedValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Named rather than anonymous: the test program is compiled in batches that share one translation unit.
namespace velk::command::selectiontests {

namespace T = scene::NodeTypes;
using List = std::vector<std::string>;

const char* const kRefusal = "Cannot change selection when default selection group is not active.";

// The two characters' scene, with every fatal check recorded: a command that locks the scene mutex twice
// shows up as a recorded check.
class SelectionTest : public test::LockedValues<test::CharacterSceneHarness> {
protected:
    // The messages are read before the base class takes the scene down, so only checks recorded up
    // to this point count.
    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        test::CharacterSceneHarness::TearDown();
    }

    // An unknown name gives an empty uuid instead of an error, so a misspelt joint shows up only
    // in the comparison that uses it.
    std::string Joint(const std::string& name) const { return Scene::GetJointByName(name); }

    List Joints(const List& names) const
    {
        List uuids;
        for (const std::string& name : names) {
            uuids.push_back(Joint(name));
        }
        return uuids;
    }

    // Reads the stored list, which stays as it was while root selection mode has the group
    // inactive; Scene::GetSelectedNodes gives the effective selection instead.
    List GroupNodes() const { return Value<List>(Scene::GetDefaultNodesSelectionGroup(), "Nodes"); }
    std::string Leader() const { return Value<std::string>(Scene::GetDefaultNodesSelectionGroup(), "Leader"); }

    // Writes the attributes directly instead of calling a command, and keeps the leader rule by
    // hand: the last node, or an empty string for no nodes. Clearing the bus last means that later
    // counts belong to the command under test alone.
    void Preselect(const List& nodes)
    {
        SetValue(Scene::GetDefaultNodesSelectionGroup(), "Nodes", nodes);
        SetValue(Scene::GetDefaultNodesSelectionGroup(), "Leader", nodes.empty() ? std::string() : nodes.back());
        m_Bus->Clear();
    }

    // The joints, by name, whose flag is set.
    std::set<std::string> Flagged(const char* flag) const
    {
        std::set<std::string> names;
        for (const std::string& joint : Scene::GetJoints()) {
            if (Value<bool>(joint, flag)) {
                names.insert(Value<std::string>(joint, "Name"));
            }
        }
        return names;
    }

    std::string AddEffector(const std::string& jointName, scene::PinningMode pinning, int upInfluence)
    {
        const std::string effector = Scene::CreateNode("NumIKEffector", jointName + "_Effector");
        SetValue(effector, "AttachedJoint", Joint(jointName));
        SetValue(effector, "PinningMode", pinning);
        SetValue(effector, "UpInfluence", upInfluence);
        return effector;
    }

    test::FatalCapture m_Fatal;
};

TEST_F(SelectionTest, SelectionCommandsFollowTheLeaderRuleAndAnnounceTheirChange)
{
    const std::string a = Joint("Spine");
    const std::string b = Joint("Chest");
    const std::string c = Joint("B_Spine");
    // The list named after holds the expected uuids in order, and the leader is derived from its
    // last entry. announced counts the sceneSelectionChanged signals.
    struct Case {
        const char* name;
        List before;
        std::function<void()> command;
        List after;
        int announced;
    };
    // The two flags are erase, then toggle. Adding appends, so the new node becomes leader; a node
    // already selected keeps its place, so selecting a in { a, b } leaves b leading. Removing the
    // leader passes the role to the node before it.
    const Case cases[] = {
        { "select adds at the end", { a }, [&] { Scene::SelectByUuid(b, false, false); }, { a, b }, 1 },
        { "select twice keeps one", { a, b }, [&] { Scene::SelectByUuid(a, false, false); }, { a, b }, 1 },
        { "toggle removes", { a, b }, [&] { Scene::SelectByUuid(b, false, true); }, { a }, 1 },
        { "toggle the last one", { a }, [&] { Scene::SelectByUuid(a, false, true); }, {}, 1 },
        { "erase replaces", { a, b }, [&] { Scene::SelectByUuid(c, true, false); }, { c }, 1 },
        { "empty uuid with erase", { a, b }, [&] { Scene::SelectByUuid("", true, false); }, {}, 1 },
        { "empty uuid without erase", { a, b }, [&] { Scene::SelectByUuid("", false, false); }, { a, b }, 1 },
        { "deselect the leader", { a, b }, [&] { Scene::DeselectByUUID(b); }, { a }, 1 },
        { "deselect the first", { a, b }, [&] { Scene::DeselectByUUID(a); }, { b }, 1 },
        { "deselect an unselected node", { a, b }, [&] { Scene::DeselectByUUID(c); }, { a, b }, 1 },
        { "list adds in order", { a },
            [&] {
                Scene::SelectByUuids({ c, b }, false, false);
            },
            { a, c, b }, 1 },
        { "list with erase", { a, b },
            [&] {
                // The erase comes before the adding. Otherwise a, already selected, would keep its
                // place and not move behind c.
                Scene::SelectByUuids({ c, a }, true, false);
            },
            { c, a }, 1 },
        { "list toggles", { a, b },
            [&] {
                // Toggling works per uuid: a is selected and drops out, c is not and is appended,
                // which turns { a, b } into { b, c }.
                Scene::SelectByUuids({ a, c }, false, true);
            },
            { b, c }, 1 },
        { "deselect all", { a, b }, [&] { Scene::DeselectAll(); }, {}, 1 },
        { "deselect all on nothing", {}, [&] { Scene::DeselectAll(); }, {}, 0 },
        { "clear", { a }, [&] { Scene::ClearDefaultNodesSelectionGroup(); }, {}, 1 },
        { "clear on nothing", {}, [&] { Scene::ClearDefaultNodesSelectionGroup(); }, {}, 0 },
    };
    // This c is the Case and hides the joint uuid of the same name, which the lambdas have already
    // captured by reference.
    for (const Case& c : cases) {
        Preselect(c.before);
        c.command();
        EXPECT_EQ(GroupNodes(), c.after) << c.name;
        EXPECT_EQ(Leader(), c.after.empty() ? std::string() : c.after.back()) << c.name;
        EXPECT_EQ(Scene::GetDefaultSelectedNodesLeader(), Leader()) << c.name;
        // Selecting and deselecting by uuid signal even when the list stays the same, as in
        // selecting a twice, while DeselectAll and the clear stay silent on an empty selection.
        EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), c.announced) << c.name;
        EXPECT_EQ(m_Bus->Count("sceneModified"), 0) << c.name;
        EXPECT_TRUE(m_Bus->Reports().empty()) << c.name;
    }
}

TEST_F(SelectionTest, MovingAlongTheHierarchyKeepsJointsWithoutParentOrChildren)
{
    const std::string character = Scene::GetNodeByName("Transform", "Character");
    ASSERT_FALSE(character.empty());
    struct Case {
        List before;
        const char* direction;
        bool erase;
        List after;
    };
    // With erase the reached joints replace the selection, and a joint with nowhere to go stays.
    // Without erase they are put in front of the old nodes, so the leader is the last old node
    // that was not itself reached. For { LeftKnee, LeftHip } going up, the parents are LeftHip and
    // Hips; of the old nodes only LeftKnee is then missing, which gives { LeftHip, Hips, LeftKnee
    // }. The character node is no joint and leads nowhere: with erase the selection ends up empty,
    // without it the node is kept.
    const Case cases[] = {
        { Joints({ "Spine" }), "Up", true, Joints({ "Hips" }) },
        { Joints({ "Spine" }), "Down", true, Joints({ "Chest" }) },
        { Joints({ "LeftWrist" }), "Down", true, Joints({ "LeftWrist" }) },
        { Joints({ "Hips" }), "Up", true, Joints({ "Hips" }) },
        { Joints({ "Spine" }), "Sideways", true, Joints({ "Spine" }) },
        { Joints({ "Spine", "LeftElbow" }), "Up", false, Joints({ "Hips", "LeftShoulder", "Spine", "LeftElbow" }) },
        { Joints({ "LeftKnee", "LeftHip" }), "Up", false, Joints({ "LeftHip", "Hips", "LeftKnee" }) },
        { { character }, "Up", true, {} },
        { { character, Joint("Spine") }, "Down", false, { Joint("Chest"), character, Joint("Spine") } },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Preselect(c.before);
        EXPECT_EQ(Scene::MoveDefaultNodesSelectionGroup(c.direction, c.erase), "");
        const List& expected = c.after;
        EXPECT_EQ(GroupNodes(), expected) << "case " << i;
        EXPECT_EQ(Leader(), expected.empty() ? std::string() : expected.back()) << "case " << i;
        // One signal per move, also where the selection comes out unchanged, as for Hips going up.
        EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1) << "case " << i;
    }
    Preselect(Joints({ "Hips" }));
    Scene::MoveDefaultNodesSelectionGroup("Down", true);
    const List children = GroupNodes();
    EXPECT_EQ(std::set<std::string>(children.begin(), children.end()),
        std::set<std::string>({ Joint("Spine"), Joint("LeftHip"), Joint("RightHip") }));
}

TEST_F(SelectionTest, RootSelectionModeRefusesEverySelectionChange)
{
    Preselect(Joints({ "Spine" }));
    // Root mode switches the default group off. Its stored nodes are kept, and the roots of both
    // characters count as selected until the next toggle.
    Scene::ToggleRootSelectionGroup();
    EXPECT_FALSE(Value<bool>(Scene::GetDefaultNodesSelectionGroup(), "Active"));
    EXPECT_EQ(Scene::GetSelectedNodes(0), Joints({ "Hips", "B_Hips" }));
    EXPECT_EQ(Scene::GetDefaultSelectedNodesLeader(), Joint("B_Hips"));
    EXPECT_EQ(Flagged("UpInfluencedBySelection"), std::set<std::string>({ "Hips", "B_Hips" }));

    // Commands that must leave the stored { Spine } alone and report the refusal. Toggling the
    // mode and clearing the group are not among them, since both lead out of it.
    const std::function<void()> refused[] = {
        [&] { Scene::SelectByUuid(Joint("Chest"), false, false); },
        [&] { Scene::DeselectByUUID(Joint("Spine")); },
        [&] { Scene::SelectByUuids(Joints({ "Chest" }), true, false); },
        [&] { Scene::MoveDefaultNodesSelectionGroup("Up", true); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        m_Bus->Clear();
        refused[i]();
        EXPECT_EQ(GroupNodes(), Joints({ "Spine" })) << i;
        EXPECT_EQ(m_Bus->CountReports(kRefusal), 1) << i;
        EXPECT_EQ(m_Bus->CountReports("Please activate default selection group."), 1) << i;
    }
    // The move announces only a change it was allowed to make; the others announce every call.
    m_Bus->Clear();
    Scene::SelectByUuid(Joint("Chest"), false, false);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    m_Bus->Clear();
    Scene::MoveDefaultNodesSelectionGroup("Up", true);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);

    m_Bus->Clear();
    Scene::ToggleRootSelectionGroup();
    EXPECT_TRUE(Value<bool>(Scene::GetDefaultNodesSelectionGroup(), "Active"));
    EXPECT_EQ(Scene::GetSelectedNodes(0), Joints({ "Spine" }));
    EXPECT_EQ(Flagged("UpInfluencedBySelection").count("Spine"), 1U);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
}

TEST_F(SelectionTest, ClearingLeavesRootSelectionModeEvenWhenNothingWasSelected)
{
    Preselect({});
    Scene::ToggleRootSelectionGroup();
    m_Bus->Clear();
    // With the group active, clearing an empty selection is silent. Here it also switches the mode
    // back, and that change is announced.
    Scene::ClearDefaultNodesSelectionGroup();
    EXPECT_TRUE(Value<bool>(Scene::GetDefaultNodesSelectionGroup(), "Active"));
    EXPECT_TRUE(Scene::GetSelectedNodes(0).empty());
    // The toggle inside the clear announces nothing of its own: one signal for the command.
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
}

TEST_F(SelectionTest, UserSelectionGroupsAddTheirNodesAndTheFilterKeepsOneType)
{
    const auto light = Scene::CreateLight("KeyLight");
    Preselect(Joints({ "Spine", "Chest" }));
    Scene::CreateSelectionGroup();
    const std::string group = Scene::GetNodeByName("SelectionGroup", "SelectionGroup");
    ASSERT_FALSE(group.empty());
    EXPECT_EQ(Value<List>(group, "Nodes"), Joints({ "Spine", "Chest" }));

    // The user group still holds Spine and Chest. Together with these three that makes five
    // entries, and Chest occurs twice, so four uuids remain.
    Preselect({ light.second, Joint("LeftKnee"), Joint("Chest") });
    // Group after group in the graph's order, each uuid once, each group's own order kept.
    List expected;
    for (const std::string& each : Scene::GetNodes(T::SelectionGroup)) {
        for (const std::string& node : Value<List>(each, "SelectedNodes")) {
            if (std::find(expected.begin(), expected.end(), node) == expected.end()) {
                expected.push_back(node);
            }
        }
    }
    EXPECT_EQ(expected.size(), 4U);
    EXPECT_EQ(Scene::GetSelectedNodes(0), expected);
    expected.erase(std::find(expected.begin(), expected.end(), light.second));
    EXPECT_EQ(Scene::GetSelectedNodes(T::Joint), expected);
    EXPECT_EQ(Scene::GetSelectedNodes(T::Light), List({ light.second }));

    // Deselect all empties the default group only; the user's group keeps selecting.
    Scene::DeselectAll();
    EXPECT_EQ(Scene::GetSelectedNodes(0), Joints({ "Spine", "Chest" }));
    Scene::DeselectAll();
    EXPECT_TRUE(GroupNodes().empty());
}

TEST_F(SelectionTest, SelectionGroupTransformSitsBesideTheJointsMean)
{
    Preselect({});
    Scene::CreateSelectionGroup();
    EXPECT_TRUE(Scene::GetNodeByName("SelectionGroup", "SelectionGroup").empty());

    Preselect(Joints({ "Hips", "Spine" }));
    Scene::CreateSelectionGroup();
    const std::string transform = Scene::GetNodeByName("Transform", "SelectionGroupTransform");
    const std::string group = Scene::GetNodeByName("SelectionGroup", "SelectionGroup");
    ASSERT_FALSE(group.empty());
    const maths::Real3 hips = Value<maths::Matrix4x4>(Joint("Hips"), "WorldTransform").GetTranslation();
    const maths::Real3 spine = Value<maths::Matrix4x4>(Joint("Spine"), "WorldTransform").GetTranslation();
    // The mean of the two positions, moved 10 along x. Joints at heights 90 and 110 would put the
    // transform at height 100.
    const maths::Real3 expected = (hips + spine) / 2.0 + maths::Real3(10.0, 0.0, 0.0);
    EXPECT_TRUE(Value<maths::Real3>(transform, "LocalTranslation") == expected);
    EXPECT_TRUE(Value<bool>(group, "Active"));
    EXPECT_EQ(m_Renderer->CallsTo("AddPendings"), List({ "AddPendings(" + group + ")" }));
}

TEST_F(SelectionTest, ToggleSelectionGroupFlipsOnlyTheGroupsUnderTheSelectedNodes)
{
    Preselect(Joints({ "Spine" }));
    Scene::CreateSelectionGroup();
    // Both groups get the same name, so a lookup by name could return just one uuid; the loop
    // below collects them by type and compares names.
    Scene::CreateSelectionGroup();
    List groups;
    for (const std::string& group : Scene::GetNodes(T::SelectionGroup)) {
        if (Value<std::string>(group, "Name") == "SelectionGroup") {
            groups.push_back(group);
        }
    }
    ASSERT_EQ(groups.size(), 2U);
    // Hang both under the spine, as the interface parents a group to a node.
    const std::string spine = Joint("Spine");
    for (const std::string& group : groups) {
        // Connect works on the graph directly and needs the lock, which ends with each round so
        // that Preselect can take the mutex again.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Connect(spine, "WorldTransform", group, "ParentTransform");
    }
    Preselect(Joints({ "Spine" }));
    Scene::ToggleSelectionGroup();
    for (const std::string& group : groups) {
        EXPECT_FALSE(Value<bool>(group, "Active"));
    }
    EXPECT_TRUE(m_Bus->Signals().empty());
    // A selected group toggles the groups under it, not itself.
    Preselect({ groups.front() });
    // A group that toggled itself would be back to active here, because the call before switched
    // it off.
    Scene::ToggleSelectionGroup();
    EXPECT_FALSE(Value<bool>(groups.front(), "Active"));
}

TEST_F(SelectionTest, RootToggleInAnEmptySceneWarnsAndStillAnnounces)
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        m_Graph->Reset();
    }
    m_Bus->Clear();
    Scene::ToggleRootSelectionGroup();
    // The toggle is given up and the group stays active; otherwise the default group would be off
    // with no roots to take its place.
    EXPECT_TRUE(Value<bool>(Scene::GetDefaultNodesSelectionGroup(), "Active"));
    EXPECT_EQ(m_Bus->CountReports("Cannot toggle root selection as scene is empty"), 1);
    EXPECT_EQ(m_Bus->CountReports("Please open / merge / import a scene first."), 1);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
}

TEST_F(SelectionTest, DeselectingATranslationKeyChangesNothing)
{
    const std::string key = Scene::CreateNode("TKey", "SGTKey");
    Preselect({ key, Joint("Spine") });
    // The command leaves a TKey in the selection and does not report it, unlike the refusals of
    // root mode.
    Scene::DeselectByUUID(key);
    EXPECT_EQ(GroupNodes(), List({ key, Joint("Spine") }));
    EXPECT_TRUE(m_Bus->Reports().empty());
}

TEST_F(SelectionTest, ManualSelectionClearsTheCurveViewKeySelection)
{
    const std::string keys = m_Graph->GetKeysInACVSelectionGroupUuid();
    const std::string key = Scene::CreateNode("TKey", "SGTKey");
    // Deselecting Chest, which is not selected at that point, is included because a command that
    // changes no node selection must clear the keys too.
    const std::function<void()> commands[] = {
        [&] { Scene::SelectByUuid(Joint("Spine"), false, false); },
        [&] { Scene::DeselectByUUID(Joint("Chest")); },
        [&] { Scene::SelectByUuids(Joints({ "Chest" }), false, false); },
    };
    for (const auto& command : commands) {
        SetValue(keys, "Nodes", List({ key }));
        SetValue(keys, "Leader", key);
        command();
        EXPECT_TRUE(Value<List>(keys, "Nodes").empty());
        EXPECT_EQ(Value<std::string>(keys, "Leader"), "");
    }
    // The key groups never count as the node selection.
    SetValue(keys, "Nodes", List({ key }));
    Preselect({});
    EXPECT_TRUE(Scene::GetSelectedNodes(0).empty());
    Scene::ClearDefaultKeysInACVSelectionGroup();
    EXPECT_TRUE(Value<List>(keys, "Nodes").empty());
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
}

// The effector on LeftAnkle, whose ancestors are LeftKnee, LeftHip and Hips.
TEST_F(SelectionTest, PinnedEffectorsMarkTheJointsTheyRecruit)
{
    struct Case {
        scene::PinningMode pinning;
        int upInfluence;
        std::set<std::string> flagged;
    };
    // UpInfluence counts the ancestors to flag, starting at the parent. T leaves out the attached
    // joint itself, R and TR include it: with 2, T gives LeftKnee and LeftHip, and TR adds
    // LeftAnkle. None flags nothing even with a count of 2.
    const Case cases[] = {
        { scene::PinningMode::None, 2, {} },
        { scene::PinningMode::T, 2, { "LeftKnee", "LeftHip" } },
        { scene::PinningMode::R, 2, { "LeftAnkle", "LeftKnee", "LeftHip" } },
        { scene::PinningMode::TR, 2, { "LeftAnkle", "LeftKnee", "LeftHip" } },
        { scene::PinningMode::T, 0, {} },
        { scene::PinningMode::TR, 0, { "LeftAnkle" } },
        // Beyond the root the walk stops without error.
        { scene::PinningMode::TR, 10, { "LeftAnkle", "LeftKnee", "LeftHip", "Hips" } },
    };
    const std::string effector = AddEffector("LeftAnkle", scene::PinningMode::None, 0);
    for (const Case& c : cases) {
        SetValue(effector, "PinningMode", c.pinning);
        SetValue(effector, "UpInfluence", c.upInfluence);
        Scene::DeselectAll();
        // The flags are read after a selection command. An empty uuid with erase serves as one
        // that leaves nothing selected, so that only the effector can flag joints.
        Scene::SelectByUuid("", true, false);
        EXPECT_EQ(Flagged("UpInfluencedByEffector"), c.flagged) << static_cast<int>(c.pinning) << " " << c.upInfluence;
        // With nothing selected the selection flags stay clear.
        EXPECT_TRUE(Flagged("UpInfluencedBySelection").empty());
        EXPECT_TRUE(Flagged("DownInfluencedBySelection").empty());
    }
    // A smart foot counts like an effector, after them.
    const std::string foot = Scene::CreateNode("SmartFoot", "Foot");
    SetValue(foot, "AttachedJoint", Joint("B_RightKnee"));
    SetValue(foot, "PinningMode", scene::PinningMode::TR);
    SetValue(foot, "UpInfluence", 1);
    // Switched off so that the flags come from the foot alone: B_RightKnee itself and, one step
    // up, B_RightHip.
    SetValue(effector, "PinningMode", scene::PinningMode::None);
    Scene::SelectByUuid("", true, false);
    EXPECT_EQ(Flagged("UpInfluencedByEffector"), std::set<std::string>({ "B_RightKnee", "B_RightHip" }));
}

TEST_F(SelectionTest, SelectedJointsMarkTheirInfluenceUpAndDown)
{
    struct Case {
        List selected;
        int up;
        int down;
        std::set<std::string> upFlagged;
        std::set<std::string> downFlagged;
    };
    // Both directions include the selected joint and count steps from it. Down 2 from Spine
    // reaches Chest, then both shoulders; up 5 ends at Hips because no joint lies above. Two
    // selected joints give the union: up 1 from Spine adds Hips, and from Chest it adds only
    // Spine, already there.
    const Case cases[] = {
        { { "Spine" }, 0, 0, { "Spine" }, { "Spine" } },
        { { "Spine" }, 1, 1, { "Spine", "Hips" }, { "Spine", "Chest" } },
        { { "Spine" }, 5, 2, { "Spine", "Hips" }, { "Spine", "Chest", "LeftShoulder", "RightShoulder" } },
        { { "Spine", "Chest" }, 1, 1, { "Spine", "Hips", "Chest" },
            { "Spine", "Chest", "LeftShoulder", "RightShoulder" } },
    };
    for (const Case& c : cases) {
        // Set on the joints of both characters, so the absence of B_ names also shows that
        // influence stays within one skeleton.
        for (const std::string& joint : Scene::GetJoints()) {
            SetValue(joint, "UpInfluence", c.up);
            SetValue(joint, "DownInfluence", c.down);
        }
        Scene::SelectByUuids(Joints(c.selected), true, false);
        EXPECT_EQ(Flagged("UpInfluencedBySelection"), c.upFlagged);
        EXPECT_EQ(Flagged("DownInfluencedBySelection"), c.downFlagged);
    }
    // Matches the last case of the table, whose selection is still in place. It is built before
    // the lock, because Joints goes through Scene, which takes the same mutex.
    const List expected = Joints({ "Hips", "Spine", "Chest" });
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    const List up = SceneImpl::GetUpInfluencedBySelection();
    EXPECT_EQ(std::set<std::string>(up.begin(), up.end()), std::set<std::string>(expected.begin(), expected.end()));
}

TEST_F(SelectionTest, InfluencedJointsListSubtreeThenAncestorsOnce)
{
    for (const std::string& joint : Scene::GetJoints()) {
        SetValue(joint, "UpInfluence", 1);
        SetValue(joint, "DownInfluence", 1);
    }
    List children = Joints({ "LeftShoulder", "RightShoulder" });
    // Siblings are expected in the order of their uuids, not of their names, hence the sort.
    std::sort(children.begin(), children.end());
    const std::string chest = Joint("Chest");
    const std::string spine = Joint("Spine");
    const std::string hips = Joint("Hips");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(SceneImpl::GetInfluencedJointsOfJoint(chest), List({ chest, children[0], children[1], spine }));
    // Chest brings itself, its two children and its parent Spine. Spine then finds itself and
    // Chest already listed and adds only Hips, at the end.
    EXPECT_EQ(SceneImpl::GetInfluencedJoints({ chest, spine }), List({ chest, children[0], children[1], spine, hips }));
}

} // namespace velk::command::selectiontests
