/*
 * Sends pose, mirror, influence, copy-paste and IK effector requests to the "scene" object as JSON
 * and checks the reply text, the success flag and the state the scene is left in. Run takes a
 * table of requests with the reply expected for each; Send returns one reply for closer study.
 * Results are read back from node attributes, the selection or the command layer, and the layer's
 * messages are counted on the recorded bus. Those counts hold only from the last clearing of the
 * bus, which SetUp and Select both do. Many commands answer "Done" even when they refuse, so node
 * lists and reports carry the real verdict.
 */
#include "command/CommandRunner.h"
#include "command/MirrorImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "support/BusRecorder.h"

#include "JsonTextSteps.h"

#include <QString>
#include <QStringList>

namespace velk::jsonengine::posemirrorcommandstest {

using command::CommandRunner;
using command::Scene;
using command::SceneImpl;
using jsontext::Keys;
using jsontext::List;

// The character is symmetric about x = 0: the mirror tests of the command layer pose it the same way.
class PoseMirrorCommandsTest : public jsontext::JsonTextHarness {
protected:
    // Two characters are the default because several tests rely on the scene holding more than one
    // IK manager, either to be refused or to borrow the other character's manager.
    explicit PoseMirrorCommandsTest(int characters = 2)
        : JsonTextHarness(characters)
    {
    }

    // Puts the mirror plane, direction and operation at 0, so a test can take 0 as the value a
    // refused request must leave behind.
    void SetUp() override
    {
        JsonTextHarness::SetUp();
        // The mapping is computed after the plane, direction and operation have been set, within
        // the same query, so no test starts with settings newer than its mapping.
        CommandRunner::Query([] {
            command::MirrorImpl::SetMirrorReferencePlane(0);
            command::MirrorImpl::SetMirrorDirection(0);
            command::MirrorImpl::SetMirrorOperation(0);
            return command::MirrorImpl::ComputeMirrorMapping();
        });
        // Drops the signals and reports raised by the set-up itself; tests that never call Select
        // count from here.
        m_Bus->Clear();
    }

    // Replaces the selection instead of adding to it, so an empty list leaves nothing selected.
    void Select(const List& uuids)
    {
        Scene::SelectByUuids(uuids, true, false);
        // Selecting raises traffic of its own. Clearing here means a later count covers only what
        // the command under test reported.
        m_Bus->Clear();
    }

    // Sets the local rotation to an angle in radians about Z; it does not add to the current one.
    // Rotate(elbow, 0.4) followed by Rotate(elbow, -0.9) leaves the elbow at -0.9.
    void Rotate(const std::string& joint, double angle)
    {
        SetValue(joint, "LocalRotation", maths::QuatExpMap(maths::Quaternion(maths::Real3(0.0, 0.0, 1.0), angle)));
    }

    // The attribute holds an exponential map, converted here to a quaternion. For a turn about Z
    // its z part is sin(angle / 2), which is why the tests recover the angle as 2 * asin(z): 0.4
    // is held as sin(0.2).
    maths::Quaternion Rotation(const std::string& joint) const
    {
        return Value<maths::QuatExpMap>(joint, "LocalRotation").GetQuaternion();
    }

    // Gives the place in world space, so it also moves when a joint higher in the chain turns, as
    // the elbow does when the shoulder is rotated.
    maths::Real3 Position(const std::string& joint) const
    {
        return CommandRunner::Query([&joint] { return command::NodeImpl::GetWorldPosition(joint); });
    }

    // "[a,b]" read back into its uuids.
    static List Uuids(const std::string& text)
    {
        List uuids;
        // Cuts off the two brackets by position, without checking that they are there. For "[]"
        // the length is 2 - 2 = 0, the inner text is empty and the skipped empty part leaves an
        // empty list instead of one blank uuid.
        const QString inner = QString::fromStdString(text).mid(1, static_cast<int>(text.size()) - 2);
        for (const QString& uuid : inner.split(',', Qt::SkipEmptyParts)) {
            uuids.push_back(uuid.toStdString());
        }
        return uuids;
    }

    // Compares axis by axis with non-fatal checks, so one failure still shows the other two axes.
    static void ExpectNear(const maths::Real3& expected, const maths::Real3& actual, double tolerance = 1e-6)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
    }
};

// Loads a single character, hence a single IK manager, which lets the reference pose command go
// through instead of being refused.
class OneCharacterPoseTest : public PoseMirrorCommandsTest {
protected:
    OneCharacterPoseTest()
        : PoseMirrorCommandsTest(1)
    {
    }
};

// Key names must match exactly: "Mode" does not stand in for "mode", nor "name" for "poseName". A
// missing key and an unreadable value give different messages, and an empty text or a number
// beyond 32 bits counts as unreadable. The selection and the mirror settings are checked
// afterwards.
TEST_F(PoseMirrorCommandsTest, MissingKeysAndUnreadableNumbersFailAndChangeNothing)
{
    Select({ J("LeftElbow") });
    const std::string mirrorSettings = Scene::GetDefaultMirrorSettings();
    Run("scene",
        {
            { "setCopyPastable", { { "attName", "LocalRotation" }, { "copyPastable", "true" } }, "need a nodeType",
                false },
            { "setCopyPastable", { { "nodeType", "Joint" }, { "copyPastable", "true" } }, "need a attName parameter",
                false },
            { "setCopyPastable", { { "nodeType", "Joint" }, { "attName", "LocalRotation" } },
                "need a copyPastable parameter", false },
            { "mirror", {}, "need a mode value", false },
            { "mirror", { { "Mode", "0" } }, "need a mode value", false },
            { "mirrorDirection", {}, "need a mode value", false },
            { "mirrorDirection", { { "mode", "Self" } }, "mode is not a valid integer", false },
            { "mirrorOperation", { { "mode", "" } }, "mode is not a valid integer", false },
            { "mirrorOperation", { { "operation", "1" } }, "need a mode value", false },
            { "mirrorReferencePlane", { { "mode", "99999999999" } }, "mode is not a valid integer", false },
            { "mirrorReferencePlane", {}, "need a mode value", false },
            { "createPose", { { "name", "pose" } }, "Need a pose name", false },
            { "setCurrentPoseInDefaultSequence", {}, "need a poseIndex value", false },
            { "setCurrentPoseInDefaultSequence", { { "poseIndex", "first" } }, "poseIndex is not a valid integer",
                false },
        });
    // Still the zeros written by SetUp. The refused request with "operation" set to "1", for
    // instance, must not have reached the mirror operation.
    EXPECT_EQ(scene::MirrorDirection(0), CommandRunner::Query(&SceneImpl::GetMirrorDirection));
    EXPECT_EQ(scene::MirrorOperation(0), CommandRunner::Query(&SceneImpl::GetMirrorOperation));
    EXPECT_EQ(scene::MirrorPlane(0), CommandRunner::Query(&SceneImpl::GetMirrorReferencePlane));
    EXPECT_EQ(List { J("LeftElbow") }, Selected());
    EXPECT_FALSE(mirrorSettings.empty());
}

// One effector per selected joint, in selection order, answered as "[a,b,c]"; any joint the layer cannot give
// an IK manager refuses the whole command with its message, and nothing is made.
TEST_F(PoseMirrorCommandsTest, EffectorsAreAttachedToTheSelectedJointsAndListed)
{
    // A joint made on its own belongs to no IK manager; the reply to createNode is its uuid.
    const std::string loose = Send("scene", "createNode", { { "type", "Joint" }, { "name", "loose" } }).response;
    // The joints field lists the joints expected to receive an effector, in order. Left empty, it
    // means the command must make nothing and answer "[]".
    struct Case {
        const char* name;
        List selection;
        List joints;
        int noManagerWarnings;
    };
    // An empty selection makes nothing and gives no warning, while one loose joint also costs the
    // elbow before it its effector. The camera in the last row is passed over without a refusal,
    // so four selected nodes give three effectors and the joints keep their order.
    const Case cases[] = {
        { "nothing selected", {}, {}, 0 },
        { "a joint without a manager", { J("LeftElbow"), loose }, {}, 1 },
        { "three joints and a camera", { J("RightWrist"), Scene::GetDefaultCamera(), J("LeftWrist"), J("B_Spine") },
            { J("RightWrist"), J("LeftWrist"), J("B_Spine") }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops the effectors that an earlier row left selected and empties the bus, so the
        // counts below belong to this row alone.
        Select(c.selection);
        const List before = Nodes();
        // A key the command does not know is ignored, and the reply is a success even when nothing
        // was attached.
        const jsontext::Reply reply = Send("scene", "attachNumIKEffector", { { "ignored", "1" } });
        EXPECT_TRUE(reply.succeeded);
        // One signal covers the whole batch: three effectors still count as 1, and a refused or
        // empty command sends none.
        EXPECT_EQ(c.joints.empty() ? 0 : 1, m_Bus->Count("jointEffectorsAttached"));
        EXPECT_EQ(c.noManagerWarnings, m_Bus->CountReports("No IK Manager found in the scene"));
        if (c.joints.empty()) {
            EXPECT_EQ("[]", reply.response);
            EXPECT_EQ(before, Nodes());
            continue;
        }
        const List effectors = Uuids(reply.response);
        // Fatal, because the loop below uses one index for both lists and would run past the
        // shorter one.
        ASSERT_EQ(c.joints.size(), effectors.size()) << reply.response;
        EXPECT_EQ('[', reply.response.front());
        EXPECT_EQ(']', reply.response.back());
        for (std::size_t i = 0; i < effectors.size(); ++i) {
            EXPECT_EQ("NumIKEffector", TypeOf(effectors[i]));
            // Pairs the effector at each position with the joint at the same position, which is
            // what proves the selection order was kept.
            EXPECT_EQ(c.joints[i], Value<std::string>(effectors[i], "AttachedJoint"));
        }
        // The new effectors become the selection.
        EXPECT_EQ(effectors, Selected());
    }
}

// A joint that a script has also given to the other character's manager has no one manager to attach to.
TEST_F(PoseMirrorCommandsTest, AJointUnderTwoManagersAttachesNothing)
{
    // The left elbow starts with exactly one manager. Connecting it to the second character's
    // manager as well makes the choice ambiguous.
    const std::string elbow = J("LeftElbow");
    const List own = ConnectedNodes(elbow, "Self", "ControlledJoints");
    ASSERT_EQ(1u, own.size());
    std::string other;
    // With two characters in the scene, the manager that is not the elbow's own is the one to
    // borrow.
    for (const std::string& manager : Scene::GetNodes(velk::scene::NodeTypes::NumIKManager)) {
        if (manager != own.front()) {
            other = manager;
        }
    }
    Run("scene",
        { { "connect",
            { { "sourceNodeUUID", elbow }, { "sourceAttName", "Self" }, { "destNodeUUID", other },
                { "destAttName", "ControlledJoints" } },
            "Connection Made", true } });
    // The right elbow comes first and has a single manager, yet it gets no effector either: the
    // ambiguous joint after it refuses the whole command. Selecting after the connection also
    // keeps the connection's own traffic out of the count.
    Select({ J("RightElbow"), elbow });
    const List before = Nodes();
    Run("scene", { { "attachNumIKEffector", {}, "[]", true } });
    EXPECT_EQ(1, m_Bus->CountReports("More than 1 NumIK Manager in the scene"));
    EXPECT_EQ(before, Nodes());
    // Nothing was made, so the selection stays on the two joints instead of moving to new
    // effectors.
    EXPECT_EQ((List { J("RightElbow"), elbow }), Selected());
}

// The reply reads "Done" with success in each row, so only the added nodes and the report tell a
// made foot from a refused one. Selection order matters: ankle then ball builds the foot, while
// the same joints reversed are refused. A null warning marks the row that must succeed.
TEST_F(PoseMirrorCommandsTest, SmartFootNeedsAnkleThenBallAndAnswersDoneEitherWay)
{
    struct Case {
        const char* name;
        List selection;
        const char* warning;
    };
    const Case cases[] = {
        { "one joint", { J("LeftAnkle") }, "Cannot create smart foot control." },
        { "ball before ankle", { J("LeftBall"), J("LeftAnkle") }, "ankle is deeper than ball" },
        { "ankle then ball", { J("LeftAnkle"), J("LeftBall") }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.selection);
        const List before = Nodes();
        Run("scene", { { "attachSmartFoot", {}, "Done", true } });
        const List added = Added(before, Nodes());
        bool foot = false;
        for (const std::string& node : added) {
            // Other nodes may appear along with the foot, so one node of the right type among the
            // added ones is enough. A refused row must add none.
            foot = foot || TypeOf(node) == "SmartFoot";
        }
        EXPECT_EQ(c.warning == nullptr, foot);
        if (c.warning != nullptr) {
            EXPECT_TRUE(added.empty());
            EXPECT_EQ(1, m_Bus->CountReports(c.warning));
        }
    }
}

// The steps go through the command layer, which clamps them, keeps the down influence while sketching and
// reports an empty selection.
TEST_F(PoseMirrorCommandsTest, InfluenceStepsMoveTheSelectedJointsByOne)
{
    // Both influences and the brush are set by hand so the steps below start from known values, up
    // 1 and down 0, with a brush that lets the down influence change.
    const std::string shoulder = J("LeftShoulder");
    SetValue(shoulder, "UpInfluence", 1);
    SetValue(shoulder, "DownInfluence", 0);
    SetValue(Scene::GetDefaultToolSettings(), "Brush", scene::Brush::TranslateIK);
    Select({ shoulder });
    struct Case {
        const char* command;
        const char* attribute;
        int value;
    };
    // The rows build on each other and must stay in this order. Up goes 1, 2, 1; down goes 0, 1,
    // 2, 2, 1. The repeated 2 is the upper limit: the third increase changes nothing and still
    // answers "Done".
    const Case cases[] = {
        { "increaseSelectedJointsAndEffectorsUpInfluence", "UpInfluence", 2 },
        { "decreaseSelectedJointsAndEffectorsUpInfluence", "UpInfluence", 1 },
        { "increaseSelectedJointsDefaultDownInfluence", "DownInfluence", 1 },
        { "increaseSelectedJointsDefaultDownInfluence", "DownInfluence", 2 },
        { "increaseSelectedJointsDefaultDownInfluence", "DownInfluence", 2 },
        { "decreaseSelectedJointsDefaultDownInfluence", "DownInfluence", 1 },
    };
    for (const Case& c : cases) {
        Run("scene", { { c.command, {}, "Done", true } });
        EXPECT_EQ(c.value, Value<int>(shoulder, c.attribute)) << c.command;
    }

    // While sketching the down influence stays.
    SetValue(Scene::GetDefaultToolSettings(), "Brush", scene::Brush::Sketch);
    // The last row left the down influence at 1, so a step that got through would show 2.
    Run("scene", { { "increaseSelectedJointsDefaultDownInfluence", {}, "Done", true } });
    EXPECT_EQ(1, Value<int>(shoulder, "DownInfluence"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot change down influence while sketching."));

    // Clears the bus along with the selection, so the two reports counted below come from these
    // two requests only.
    Select({});
    Run("scene",
        { { "increaseSelectedJointsAndEffectorsUpInfluence", {}, "Done", true },
            { "decreaseSelectedJointsDefaultDownInfluence", {}, "Done", true } });
    EXPECT_EQ(1, m_Bus->CountReports("Cannot change up influence because no joint or effector is selected"));
    EXPECT_EQ(1, m_Bus->CountReports("Cannot change down influence because no joint is selected"));
}

// Copy and paste answer the layer's text: "false" with two or more joints selected, which copies and pastes
// nothing. Reset brings the selected joints back to the default pose and answers "Done".
TEST_F(PoseMirrorCommandsTest, CopyPasteAndResetOfTheSelectedJoints)
{
    const std::string elbow = J("LeftElbow");
    // With nothing selected, copy still answers "true" and takes in the elbow at 0.4, as the paste
    // further down shows.
    Select({});
    Rotate(elbow, 0.4);
    Run("scene", { { "copySelectedJoints", {}, "true", true } });
    Rotate(elbow, -0.9);
    // Neither request may act with two joints selected. Had the copy gone through, the stored
    // angle would now be -0.9; had the paste gone through, the elbow would be back at 0.4.
    Select({ elbow, J("RightElbow") });
    Run("scene", { { "copySelectedJoints", {}, "false", true }, { "pasteSelectedJoints", {}, "false", true } });
    // A copy with a single joint selected is accepted. It must not move the left elbow, nor
    // replace the pose copied earlier with nothing selected.
    Select({ J("RightElbow") });
    Run("scene", { { "copySelectedJoints", {}, "true", true } });
    EXPECT_NEAR(-0.9, 2.0 * std::asin(Rotation(elbow).z), 1e-9);

    // Pasting with nothing selected brings the elbow from -0.9 back to 0.4, the angle it had at
    // the first copy.
    Select({});
    Run("scene", { { "pasteSelectedJoints", {}, "true", true } });
    EXPECT_NEAR(0.4, 2.0 * std::asin(Rotation(elbow).z), 1e-9);

    Select({ elbow });
    Run("scene", { { "resetSelectedJoints", {}, "Done", true } });
    // A quaternion and its negative are the same rotation, so the absolute value of w is compared:
    // 1 means no turn left, whichever sign it carries.
    EXPECT_NEAR(1.0, std::fabs(Rotation(elbow).w), 1e-12);
}

// Only the exact text "false" reads as false; the answer is the state asked for, changed or not.
TEST_F(PoseMirrorCommandsTest, CopyPastableListFollowsTheSwitch)
{
    const std::string settings = Scene::GetDefaultCopyPasteSettings();
    // Counts the name instead of only looking for it, so a switch that listed the attribute twice
    // would show as 2.
    const auto listed = [this, &settings] {
        const List names = Value<List>(settings, "Joint");
        return std::count(names.begin(), names.end(), "LocalScale");
    };
    struct Case {
        const char* copyPastable;
        const char* response;
        long count;
    };
    // The rows share one list. "False" and the empty text both leave the name listed once, the
    // first "false" takes it out, the second finds it gone and answers the same, and "0" puts it
    // back a single time.
    const Case cases[] = { { "False", "true", 1 }, { "", "true", 1 }, { "false", "false", 0 }, { "false", "false", 0 },
        { "0", "true", 1 } };
    for (const Case& c : cases) {
        Run("scene",
            { { "setCopyPastable",
                { { "nodeType", "Joint" }, { "attName", "LocalScale" }, { "copyPastable", c.copyPastable } },
                c.response, true } });
        EXPECT_EQ(c.count, listed()) << c.copyPastable;
    }
}

// Every mode is kept and answered "true"; a mode outside the enumeration is the command layer's business.
TEST_F(PoseMirrorCommandsTest, MirrorSettingsKeepTheModeSent)
{
    struct Case {
        const char* command;
        const char* mode;
        const char* signal;
        int stored;
    };
    // Each row sends a value other than the one stored, so a change signal is due each time; the
    // plane goes 0, 3, 7, 1. The text "1.9" is read up to the point and stored as 1.
    const Case cases[] = {
        { "mirrorDirection", "1", "mirrorSettingMirrorDirectionChanged", 1 },
        { "mirrorDirection", "2", "mirrorSettingMirrorDirectionChanged", 2 },
        { "mirrorOperation", "1", "mirrorSettingMirrorOperationChanged", 1 },
        { "mirrorReferencePlane", "3", "mirrorSettingMirrorReferencePlaneChanged", 3 },
        { "mirrorReferencePlane", "7", "mirrorSettingMirrorReferencePlaneChanged", 7 },
        { "mirrorReferencePlane", "1.9", "mirrorSettingMirrorReferencePlaneChanged", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.mode);
        // Two rows in a row may wait for the same signal, so the count has to restart for each.
        m_Bus->Clear();
        Run("scene", { { c.command, { { "mode", c.mode } }, "true", true } });
        EXPECT_EQ(1, m_Bus->Count(c.signal));
        // The three getters return different enumerations. Casting each to int gives the lambda
        // one return type, without which it would not compile.
        const int stored = CommandRunner::Query([&c] {
            const std::string word = c.command;
            if (word == "mirrorDirection") {
                return static_cast<int>(SceneImpl::GetMirrorDirection());
            }
            if (word == "mirrorOperation") {
                return static_cast<int>(SceneImpl::GetMirrorOperation());
            }
            return static_cast<int>(SceneImpl::GetMirrorReferencePlane());
        });
        EXPECT_EQ(c.stored, stored);
    }
}

// Poses join the default sequence after the current one; the steps and the index apply them.
TEST_F(PoseMirrorCommandsTest, PosesAreStoredAndWalked)
{
    // The elbow angle serves as the mark of each pose: 0.3 for the first and 0.5 for the second.
    const std::string elbow = J("LeftElbow");
    const auto angle = [this, &elbow] { return 2.0 * std::asin(Rotation(elbow).z); };
    Rotate(elbow, 0.3);
    Run("scene",
        { { "createPose", { { "poseName", "first" }, { "name", "ignored" } }, "Done", true },
            { "applyNextPoseInDefaultSequence", {}, "Done", true } });
    // A single pose: stepping leaves the joints alone.
    Rotate(elbow, 0.5);
    // The elbow was turned to 0.5 after "first" was stored at 0.3. With one pose in the sequence
    // there is nowhere to step, so 0.5 stays; applying the pose would bring back 0.3.
    Run("scene", { { "applyNextPoseInDefaultSequence", {}, "Done", true } });
    EXPECT_NEAR(0.5, angle(), 1e-9);

    Run("scene", { { "createPose", { { "poseName", "second" } }, "Done", true } });
    EXPECT_FALSE(Scene::GetNodeByName("StaticPose", "first").empty());
    EXPECT_FALSE(Scene::GetNodeByName("StaticPose", "second").empty());
    // No stored pose has the elbow at 0, so an angle found below must come from an applied pose
    // and not from what was there before.
    Rotate(elbow, 0.0);
    struct Case {
        const char* command;
        Keys keys;
        double angle;
    };
    // Creating "second" made it the current pose, so stepping back reaches 0.3 and stepping on
    // gives 0.5. The next step passes the end and wraps to 0.3. An index picks a pose directly,
    // and -1 wraps to the last one, 0.5. The rows depend on each other's order.
    const Case cases[] = {
        { "applyPreviousPoseInDefaultSequence", {}, 0.3 },
        { "applyNextPoseInDefaultSequence", {}, 0.5 },
        { "applyNextPoseInDefaultSequence", {}, 0.3 },
        { "setCurrentPoseInDefaultSequence", { { "poseIndex", "1" } }, 0.5 },
        { "setCurrentPoseInDefaultSequence", { { "poseIndex", "0" } }, 0.3 },
        { "setCurrentPoseInDefaultSequence", { { "poseIndex", "-1" } }, 0.5 },
    };
    for (const Case& c : cases) {
        Run("scene", { { c.command, c.keys, "Done", true } });
        EXPECT_NEAR(c.angle, angle(), 1e-9) << c.command;
    }
}

// With two IK managers the reference pose is refused with the layer's Error; the reply is "Done" all the same.
TEST_F(PoseMirrorCommandsTest, ReferencePoseWithSeveralManagersAnswersDoneAndReports)
{
    // No Select is called here, so the single report is counted from the clearing at the end of
    // SetUp.
    const List before = Nodes();
    Run("scene", { { "setCurrentPoseAsRefPose", {}, "Done", true } });
    EXPECT_EQ(1, m_Bus->CountReports("More than 1 NumIK Manager in the scene"));
    EXPECT_EQ(before, Nodes());
}

// The pose keeps joint names and rotations in two lists that run in step, so the elbow's place
// among the names picks its rotation. A turn of 0.6 about Z is stored with z = sin(0.3), about
// 0.2955.
TEST_F(OneCharacterPoseTest, ReferencePoseCapturesTheCurrentPose)
{
    Rotate(J("LeftElbow"), 0.6);
    Run("scene", { { "setCurrentPoseAsRefPose", {}, "Done", true } });
    const std::string pose = Scene::GetNodeByName("StaticPose", "RefPose");
    ASSERT_FALSE(pose.empty());
    const List names = Value<List>(pose, "JointNames");
    const auto rotations = Value<std::vector<maths::Quaternion>>(pose, "LocalRotations");
    const auto at = std::find(names.begin(), names.end(), "LeftElbow");
    // Both checks are fatal because the lookup below indexes the rotations with a position found
    // among the names.
    ASSERT_NE(names.end(), at);
    ASSERT_EQ(names.size(), rotations.size());
    EXPECT_NEAR(std::sin(0.3), rotations[static_cast<std::size_t>(at - names.begin())].z, 1e-9);
}

// "Set current as Preferred" answers what the user read: what it set, or, failing, why it set nothing.
TEST_F(OneCharacterPoseTest, PreferredBendsAnswerWhatTheySetOrWhyTheySetNothing)
{
    // Follows one knee through the outcomes: nothing selected, selected but straight, bent, then
    // straight again. An exponential map is the axis times the angle, so a bend of 0.6 about Z
    // reads back as z = 0.6.
    const std::string knee = J("LeftKnee");
    Run("scene", { { "setCurrentPoseAsPreferredPose", {}, "No joint is selected to keep its bend.", false } });
    // A straight knee shows no side to bend to. With no earlier bend to fall back on, the request
    // fails and the preferred rotation stays zero.
    Select({ knee });
    Run("scene",
        { { "setCurrentPoseAsPreferredPose", {}, "No preferred bend was set. Straight, so given no side: LeftKnee.",
            false } });
    EXPECT_EQ(maths::Real3(), Value<maths::QuatExpMap>(knee, "PreferredRotation").GetExpMap());
    Rotate(knee, 0.6);
    Run("scene",
        { { "setCurrentPoseAsPreferredPose", {}, "Preferred bend set from the pose on screen: LeftKnee.", true } });
    EXPECT_NEAR(0.6, Value<maths::QuatExpMap>(knee, "PreferredRotation").GetExpMap().z, 1e-9);
    // Straight again, with nothing selected: the knee is the joint keeping a side, and keeps it.
    Rotate(knee, 0.0);
    // The first request of this test had the same empty selection but got another answer: the knee
    // now has a stored bend, so it is named although it is not selected.
    Select({});
    Run("scene",
        { { "setCurrentPoseAsPreferredPose", {},
            "No preferred bend was set. Straight, so keeping the side it had: LeftKnee.", false } });
    EXPECT_NEAR(0.6, Value<maths::QuatExpMap>(knee, "PreferredRotation").GetExpMap().z, 1e-9);
}

// Through JSON alone: select, attach an effector, store a pose, mirror, go back to the pose; the command
// layer's undo takes the effector away again.
TEST_F(PoseMirrorCommandsTest, SelectAttachPoseMirrorAndUndoThroughJson)
{
    // Raising one arm makes the pose lopsided. In a symmetric pose a mirror that did nothing would
    // pass the checks below.
    Rotate(J("LeftShoulder"), 0.6);
    const maths::Real3 leftElbow = Position(J("LeftElbow"));
    const maths::Real3 rightElbow = Position(J("RightElbow"));

    // The pose is stored before the mirror so that there is something to go back to. Unlike
    // mirrorDirection, mirror takes a mode that is not a number and still answers "true"; only a
    // missing mode is refused.
    Run("scene",
        { { "createPose", { { "poseName", "raised" } }, "Done", true },
            { "mirror", { { "mode", "abc" } }, "true", true } });
    // Both arms are exchanged across x = 0, with y and z kept. An elbow at x = 0.3 is expected at
    // x = -0.3 on the other arm.
    ExpectNear(maths::Real3(-leftElbow.x, leftElbow.y, leftElbow.z), Position(J("RightElbow")));
    ExpectNear(maths::Real3(-rightElbow.x, rightElbow.y, rightElbow.z), Position(J("LeftElbow")));

    // Index 0 is the only pose stored, "raised", so both elbows must return to the places recorded
    // before the mirror.
    Run("scene", { { "setCurrentPoseInDefaultSequence", { { "poseIndex", "0" } }, "Done", true } });
    ExpectNear(leftElbow, Position(J("LeftElbow")));
    ExpectNear(rightElbow, Position(J("RightElbow")));

    Run("scene",
        { { "selectByUuid", { { "uuid", J("LeftWrist") }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } }, "Done",
            true } });
    const List effectors = Uuids(Send("scene", "attachNumIKEffector").response);
    ASSERT_EQ(1u, effectors.size());
    EXPECT_EQ(J("LeftWrist"), Value<std::string>(effectors.front(), "AttachedJoint"));

    // A single undo must remove the effector. The type of a node that is gone reads as an empty
    // text.
    ASSERT_TRUE(Scene::Undo());
    EXPECT_TRUE(TypeOf(effectors.front()).empty());
}

} // namespace velk::jsonengine::posemirrorcommandstest
