#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "jsonengine/Callback.h"
#include "jsonengine/JsonEngine.h"
#include "jsonengine/ReplyForms.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/Polyline.h"
#include "support/TestEnvironment.h"

#include "JsonTextSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk::jsonengine::outsideinputfaults {

using jsontext::Keys;
using jsontext::List;
using jsontext::Reply;

// Inputs that a script or a streaming peer can send and that once stopped the program, moved a character or
// flooded the user with messages; each must now be refused or bounded, with the scene left sound.
class OutsideInputFaultsTest : public jsontext::JsonTextHarness {
protected:
    std::string DefaultTime() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetDefaultTime();
    }

    void Select(const std::string& uuid)
    {
        ASSERT_TRUE(
            Send("scene", "selectByUuid", { { "uuid", uuid }, { "eraseGroup", "1" }, { "toggleIfSelected", "0" } })
                .succeeded);
    }

    // The scene's nodes without the undo history's versions, which every keying command adds.
    List SceneNodes() const
    {
        List nodes;
        for (const std::string& uuid : Nodes()) {
            if (TypeOf(uuid) != "Diff") {
                nodes.push_back(uuid);
            }
        }
        return nodes;
    }

    // The nodes of a type that a command added.
    List AddedOfType(const List& before, const std::string& type) const
    {
        List found;
        for (const std::string& uuid : Added(before, Nodes())) {
            if (TypeOf(uuid) == type) {
                found.push_back(uuid);
            }
        }
        return found;
    }
};

// A command that throws, as one that runs out of memory would.
class ThrowingCommand final : public Callback {
public:
    ThrowingCommand(const char* name, bool standard)
        : Callback("testing", name, {}, "void")
        , m_Standard(standard)
    {
    }
    std::string Execute(const Parameters& /*parameters*/) override
    {
        if (m_Standard) {
            throw std::bad_alloc();
        }
        throw 42;
    }

private:
    bool m_Standard;
};

TEST_F(OutsideInputFaultsTest, AnExceptionInACommandFailsItsReplyAndLeavesTheEngineUsable)
{
    ThrowingCommand standard("throwStandard", true);
    ThrowingCommand other("throwOther", false);
    JsonEngine::GetInstance()->RegisterCallback(standard);
    JsonEngine::GetInstance()->RegisterCallback(other);
    for (const char* name : { "throwStandard", "throwOther" }) {
        SCOPED_TRACE(name);
        m_Bus->Clear();
        const List nodes = Nodes();
        const Reply reply = Send("testing", name);
        EXPECT_FALSE(reply.succeeded);
        EXPECT_EQ("testing", reply.object);
        EXPECT_EQ(name, reply.command);
        EXPECT_NE(std::string::npos, reply.response.find("unexpected failure")) << reply.response;
        EXPECT_EQ(1, m_Bus->CountReports("unexpected failure"));
        EXPECT_EQ(nodes, Nodes());
        // The scene mutex was released by the unwinding: the next command runs.
        EXPECT_TRUE(command::gSceneMutex.try_lock());
        command::gSceneMutex.unlock();
    }
    EXPECT_TRUE(Send("scene", "getJointByName", { { "name", "Spine" } }).succeeded);
}

// With a trail shown, a slip in the end frame used to sample two billion frames and end the program.
TEST_F(OutsideInputFaultsTest, AHugePlaybackRangeKeepsItsEndButTrailsSampleABoundedPart)
{
    Select(J("LeftWrist"));
    const List before = Nodes();
    ASSERT_TRUE(Send("scene", "createTrails").succeeded);
    const List trails = AddedOfType(before, "Trail");
    ASSERT_EQ(1u, trails.size());
    m_Bus->Clear();

    const Reply reply = Send("scene", "setPlaybackEndFrame", { { "playbackEndFrame", "99999999999" } });
    EXPECT_TRUE(reply.succeeded) << reply.response;
    EXPECT_EQ(99999999999.0, Value<double>(DefaultTime(), "PlaybackEndFrame"));
    const int limit = command::SceneImpl::kMaxPosesCacheFrames;
    EXPECT_EQ(1, m_Bus->CountReports("first " + std::to_string(limit) + " frames"));
    const scene::Polyline polyline = Value<scene::Polyline>(trails.front(), "Polyline");
    EXPECT_EQ(static_cast<std::size_t>(limit), polyline.GetPoints().size());

    // Ends moved about past the limit leave the sampled frames as they are: nothing is sampled again (each
    // sampling of a cut range warns). A change of step samples the new frames once.
    for (const char* end : { "1e300", "99999999998", "99999999999" }) {
        EXPECT_TRUE(Send("scene", "setPlaybackEndFrame", { { "playbackEndFrame", end } }).succeeded) << end;
    }
    EXPECT_EQ(1, m_Bus->CountReports("first " + std::to_string(limit) + " frames"));
    EXPECT_FALSE(command::CommandRunner::Query([] { return command::SceneImpl::IsPosesCacheStale(); }));
    EXPECT_TRUE(Send("scene", "setSnapping", { { "snapping", "2" } }).succeeded);
    EXPECT_EQ(2, m_Bus->CountReports("first " + std::to_string(limit) + " frames"));
    EXPECT_EQ(2.0, Value<scene::Polyline>(trails.front(), "Polyline").GetPoints()[1].GetTime());
}

// A change of range or step keeps the frames the trails already sampled and samples only the others: the trail
// must be the one a whole new sampling gives, an unkeyed joint moved since included.
TEST_F(OutsideInputFaultsTest, ARangeOrStepChangeGivesTheTrailAWholeSamplingWouldGive)
{
    const std::string elbow = J("LeftElbow");
    const std::string wrist = J("LeftWrist");
    // Only the elbow is keyed: the shoulder above it stays free.
    for (const char* influence : { "setUpInfluence", "setDownInfluence" }) {
        const std::string key = influence == std::string("setUpInfluence") ? "upInfluence" : "downInfluence";
        ASSERT_TRUE(Send("joint", influence, { { "uuid", elbow }, { key, "0" } }).succeeded);
    }
    Select(elbow);
    for (const auto& [frame, angle] : { std::make_pair("0", "0"), std::make_pair("10", "60") }) {
        ASSERT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", frame } }).succeeded);
        ASSERT_TRUE(Send("node", "setRotation",
            { { "uuid", elbow }, { "rx", "0" }, { "ry", "0" }, { "rz", angle }, { "space", "5" } })
                        .succeeded);
        ASSERT_TRUE(Send("scene", "keySelected").succeeded);
    }
    ASSERT_TRUE(Send("scene", "setPlaybackEndFrame", { { "playbackEndFrame", "20" } }).succeeded);
    Select(wrist);
    const List before = Nodes();
    ASSERT_TRUE(Send("scene", "createTrails").succeeded);
    const List trails = AddedOfType(before, "Trail");
    ASSERT_EQ(1u, trails.size());

    // Each a setter and its value; with `moveShoulder`, an unkeyed joint of the chain turns just before.
    struct Change {
        const char* command;
        const char* key;
        const char* value;
        bool moveShoulder;
    };
    const Change changes[] = {
        { "setPlaybackStartFrame", "playbackStartFrame", "5", false },
        { "setPlaybackEndFrame", "playbackEndFrame", "30", false },
        { "setSnapping", "snapping", "2", false },
        { "setPlaybackStartFrame", "playbackStartFrame", "3", false },
        { "setSnapping", "snapping", "0.5", false },
        { "setSnapping", "snapping", "1", true },
        { "setPlaybackStartFrame", "playbackStartFrame", "0", false },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(std::string(change.command) + " " + change.value);
        if (change.moveShoulder) {
            ASSERT_TRUE(Send("node", "setRotation",
                { { "uuid", J("LeftShoulder") }, { "rx", "0" }, { "ry", "40" }, { "rz", "0" }, { "space", "5" } })
                            .succeeded);
        }
        ASSERT_TRUE(Send("scene", change.command, { { change.key, change.value } }).succeeded);
        const std::vector<scene::Point> shown = Value<scene::Polyline>(trails.front(), "Polyline").GetPoints();
        const std::vector<scene::Point> whole = command::CommandRunner::Query([&wrist] {
            command::SceneImpl::MarkPosesCacheStale();
            return command::SceneImpl::ComputeTrailPolyline(wrist).GetPoints();
        });
        ASSERT_EQ(whole.size(), shown.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(whole[i].GetTime(), shown[i].GetTime()) << i;
            EXPECT_LT((whole[i].GetPosition() - shown[i].GetPosition()).Length(), 1e-12) << i;
        }
    }
}

// Every frame a trail samples evaluates what drives its chain: with many layers keyed on the chain, a long
// range took minutes. The trail shows the frames a named amount of evaluation allows, each as a whole sampling
// gives it, and says what it left out; a range of that length is shown whole without a word.
TEST_F(OutsideInputFaultsTest, TrailsOfAChainManyLayersDriveSampleABoundedPartAndSayWhy)
{
    const std::vector<std::string> chain = { J("LeftShoulder"), J("LeftElbow"), J("LeftWrist") };
    for (int layer = 0; layer < 24; ++layer) {
        ASSERT_TRUE(Send("animlayer", "createNew", { { "name", "Layer" + std::to_string(layer) } }).succeeded);
        for (const std::string& joint : chain) {
            Select(joint);
            for (const char* frame : { "0", "40" }) {
                ASSERT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", frame } }).succeeded);
                ASSERT_TRUE(Send("node", "setRotation",
                    { { "uuid", joint }, { "rx", std::to_string(layer) }, { "ry", frame }, { "rz", "5" },
                        { "space", "5" } })
                                .succeeded);
                ASSERT_TRUE(Send("scene", "keySelected").succeeded);
            }
        }
    }
    ASSERT_TRUE(Send("scene", "setPlaybackEndFrame", { { "playbackEndFrame", "9999" } }).succeeded);
    Select(chain.back());
    const List before = Nodes();
    m_Bus->Clear();
    ASSERT_TRUE(Send("scene", "createTrails").succeeded);
    const List trails = AddedOfType(before, "Trail");
    ASSERT_EQ(1u, trails.size());
    const std::vector<scene::Point> cut = Value<scene::Polyline>(trails.front(), "Polyline").GetPoints();
    ASSERT_GT(cut.size(), 1u);
    ASSERT_LT(cut.size(), 10000u);
    const std::string shown = "Trails show only the first " + std::to_string(cut.size()) + " frames";
    EXPECT_EQ(1, m_Bus->CountReports(shown));
    EXPECT_EQ(1, m_Bus->CountReports("node inputs, outputs and connections"));
    EXPECT_EQ(99.0, cut[99].GetTime());

    m_Bus->Clear();
    const std::string end = std::to_string(cut.size() - 1);
    ASSERT_TRUE(Send("scene", "setPlaybackEndFrame", { { "playbackEndFrame", end } }).succeeded);
    const std::vector<scene::Point> whole = command::CommandRunner::Query([&chain] {
        command::SceneImpl::MarkPosesCacheStale();
        return command::SceneImpl::ComputeTrailPolyline(chain.back()).GetPoints();
    });
    EXPECT_EQ(0, m_Bus->CountReports("Trails show only"));
    ASSERT_EQ(cut.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); i += 97) {
        EXPECT_EQ(whole[i].GetTime(), cut[i].GetTime()) << i;
        EXPECT_LT((whole[i].GetPosition() - cut[i].GetPosition()).Length(), 1e-12) << i;
    }
}

// A key's transform carries the key's value and a pivot's transform its position: deleting either alone would
// leave a key that the next keying at its frame cannot use, or a foot with a pivot short.
TEST_F(OutsideInputFaultsTest, TransformsThatCarryAKeyOrAPivotAreNotDeletedAlone)
{
    struct Carrier {
        const char* name;
        const char* carried;
        // What the carried nodes hang from: the transform's output feeding their input.
        const char* input;
        const char* output;
        std::vector<std::string> joints;
        const char* create;
        // A command that uses what the transforms carry, and its reply.
        const char* object;
        const char* use;
        const char* used;
    };
    const Carrier carriers[] = {
        { "key", nullptr, "ParentTransform", "WorldTransform", { "LeftWrist" }, "keySelected", "scene", "keySelected",
            "0" },
        { "pivot", "Pivot", "LocalTranslation", "LocalTranslationOut", { "LeftAnkle", "LeftBall" }, "attachSmartFoot",
            "smartFoot", "setHeelPivotTranslation", "[0.00, 0.00, 0.20]" },
    };
    for (const Carrier& carrier : carriers) {
        SCOPED_TRACE(carrier.name);
        bool first = true;
        for (const std::string& joint : carrier.joints) {
            ASSERT_TRUE(Send("scene", "selectByUuid",
                { { "uuid", J(joint) }, { "eraseGroup", first ? "1" : "0" }, { "toggleIfSelected", "0" } })
                            .succeeded);
            first = false;
        }
        const List before = Nodes();
        ASSERT_TRUE(Send("scene", carrier.create).succeeded);
        List transforms;
        if (carrier.carried == nullptr) {
            transforms = AddedOfType(before, "Transform");
        } else {
            for (const std::string& carried : AddedOfType(before, carrier.carried)) {
                for (const std::string& transform : ConnectedNodes(carried, carrier.input, carrier.output)) {
                    transforms.push_back(transform);
                }
            }
        }
        ASSERT_FALSE(transforms.empty());
        const List made = SceneNodes();
        for (const std::string& transform : transforms) {
            ASSERT_EQ("Transform", TypeOf(transform));
            m_Bus->Clear();
            EXPECT_EQ("Done", Send("scene", "deleteNode", { { "uuid", transform } }).response);
            EXPECT_EQ(1, m_Bus->CountReports("Cannot delete transform"));
            EXPECT_EQ(made, SceneNodes());
        }
        Keys use;
        if (carrier.carried != nullptr) {
            const List feet = AddedOfType(before, "SmartFoot");
            ASSERT_EQ(1u, feet.size());
            use = { { "uuid", feet.front() }, { "tx", "0" }, { "ty", "0" }, { "tz", "0.2" } };
        }
        EXPECT_EQ(carrier.used, Send(carrier.object, carrier.use, use).response);
        EXPECT_EQ(made, SceneNodes());
    }
}

// The undo history's versions, its head and the current layer's pointer are no node of the user's: deleting one
// from outside would cut the history or lose the current layer, and undo could not bring it back.
TEST_F(OutsideInputFaultsTest, TheHistoryAndTheLayerPointerAreNotDeleted)
{
    Select(J("LeftWrist"));
    const List start = SceneNodes();
    ASSERT_NE("0", Send("scene", "keySelected").response);
    std::string head;
    std::string version;
    std::string pointer;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        head = m_Graph->GetHeadUuid();
        m_Graph->GetAttributeValue<std::string>(head, "PointedDiff", version);
        pointer = m_Graph->GetCurrentAnimLayerPointerUuid();
    }
    const List keyed = Nodes();
    for (const std::string& uuid : { head, version, pointer }) {
        SCOPED_TRACE(TypeOf(uuid));
        m_Bus->Clear();
        EXPECT_EQ("Done", Send("scene", "deleteNode", { { "uuid", uuid } }).response);
        EXPECT_EQ(1, m_Bus->CountReports("Cannot delete " + TypeOf(uuid)));
        EXPECT_EQ(keyed, Nodes());
    }
    EXPECT_EQ("Undone", Send("scene", "undo").response);
    EXPECT_EQ(start, SceneNodes());
}

// The curve holds keys from frame 0 on: a key before it was dropped by the curve, and the joint, now driven by
// a curve without keys, fell back to the origin and no rotation.
TEST_F(OutsideInputFaultsTest, KeyingBeforeFrameZeroIsRefusedAndMovesNothing)
{
    const std::string wrist = J("LeftWrist");
    Select(wrist);
    const maths::QuatExpMap turned(maths::Real3(0.3, 0.2, 0.1));
    ASSERT_TRUE(Send("scene", "setStartFrame", { { "startFrame", "-10" } }).succeeded);
    ASSERT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", "-5" } }).succeeded);
    ASSERT_EQ(-5.0, Value<double>(DefaultTime(), "CurrentFrame"));
    SetValue(wrist, "LocalRotation", turned);
    const maths::Real3 translation = Value<maths::Real3>(wrist, "LocalTranslation");
    const List nodes = SceneNodes();
    m_Bus->Clear();

    const Reply reply = Send("scene", "keySelected");
    EXPECT_TRUE(reply.succeeded);
    EXPECT_EQ("0", reply.response);
    EXPECT_EQ(1, m_Bus->CountReports("Cannot key at frame -5"));
    EXPECT_EQ(nodes, SceneNodes());
    const maths::QuatExpMap rotation = Value<maths::QuatExpMap>(wrist, "LocalRotation");
    EXPECT_NEAR(0.0, (rotation.GetQuaternion() - turned.GetQuaternion()).Norm(), 1e-9);
    EXPECT_EQ(translation, Value<maths::Real3>(wrist, "LocalTranslation"));
}

// The scene's time node can be deleted like any other; keying then has no frame and nothing to drive a new
// curve. It stopped the program; it must be refused once, whatever is selected, and leave nothing behind.
TEST_F(OutsideInputFaultsTest, KeyingWithoutTheScenesTimeIsRefusedAndUndoBringsTheTimeBack)
{
    const std::string time = DefaultTime();
    Select(J("LeftWrist"));
    ASSERT_NE("0", Send("scene", "keySelected").response);
    const List start = SceneNodes();
    ASSERT_EQ("Done", Send("scene", "deleteNode", { { "uuid", time } }).response);
    const List deleted = SceneNodes();
    ASSERT_EQ(start.size(), deleted.size() + 1);

    // A keyed joint, one that needs a new curve, and every joint of both characters.
    for (const std::string& selected : { J("LeftWrist"), J("LeftElbow"), std::string() }) {
        SCOPED_TRACE(selected);
        Select(selected);
        m_Bus->Clear();
        const Reply reply = Send("scene", "keySelected");
        EXPECT_TRUE(reply.succeeded);
        EXPECT_EQ("0", reply.response);
        EXPECT_EQ(1, m_Bus->CountReports("Cannot key because the scene's time node was deleted."));
        EXPECT_EQ(deleted, SceneNodes());
    }

    EXPECT_EQ("Undone", Send("scene", "undo").response);
    EXPECT_EQ(start, SceneNodes());
    EXPECT_EQ(time, DefaultTime());
    ASSERT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", "5" } }).succeeded);
    Select(J("LeftWrist"));
    m_Bus->Clear();
    EXPECT_NE("0", Send("scene", "keySelected").response);
    EXPECT_EQ(0, m_Bus->CountReports("Cannot key"));
}

// Two characters, two IK managers: the refreshes that follow every frame change, undo and redo say nothing,
// and a command that needs the one manager still says why it cannot run.
TEST_F(OutsideInputFaultsTest, TwoManagersAreReportedByCommandsOnly)
{
    ASSERT_TRUE(Send("scene", "setRefPoseMode", { { "refPoseMode", "2" } }).succeeded);
    Select(J("LeftWrist"));
    ASSERT_TRUE(Send("scene", "keySelected").succeeded);
    m_Bus->Clear();
    for (const char* frame : { "1", "2", "3" }) {
        EXPECT_TRUE(Send("scene", "setCurrentFrame", { { "currentFrame", frame } }).succeeded);
    }
    Send("scene", "undo");
    Send("scene", "redo");
    EXPECT_EQ(0, m_Bus->CountReports("More than 1 NumIK Manager"));

    Send("scene", "setRefPoseMode", { { "refPoseMode", "0" } });
    EXPECT_EQ(1, m_Bus->CountReports("More than 1 NumIK Manager"));
}

// The zoom a playback-zoom step answers is the one it stored, also when the window could not follow.
TEST_F(OutsideInputFaultsTest, APlaybackZoomStepAnswersTheZoomItStored)
{
    // The second step would narrow the window past one frame: the window stays, the zoom is stored.
    for (const char* delta : { "0.25", "-40", "4", "-0.5" }) {
        SCOPED_TRACE(delta);
        const Reply reply = Send("scene", "scalePlaybackInACV", { { "playbackZoom", delta } });
        EXPECT_TRUE(reply.succeeded);
        std::string settings;
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            settings = command::SceneImpl::GetDefaultAnimCurvesViewSettings();
        }
        EXPECT_EQ(SixSignificant(Value<double>(settings, "AcvPlaybackZoom")), reply.response);
    }
}

// A motion file whose joint offset is not a finite number is refused as a bad channel value is, and the scene
// keeps what it had.
TEST_F(OutsideInputFaultsTest, AMotionFileWithAnInfiniteOffsetIsRefused)
{
    const std::string folder = test::MakeTempDir("infinite-offset");
    for (const char* offset : { "OFFSET 0 1e400 0", "OFFSET -1e999 0 0" }) {
        SCOPED_TRACE(offset);
        const std::string text = std::string("HIERARCHY\nROOT Hips\n{\n  ") + offset
            + "\n  CHANNELS 3 Zrotation Xrotation Yrotation\n  End Site\n  {\n    OFFSET 0 1 0\n  }\n}\n"
              "MOTION\nFrames: 1\nFrame Time: 0.04\n1 2 3\n";
        const std::string path = folder + "/take.bvh";
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.c_str());
        file.close();
        const List nodes = Nodes();
        const Reply reply = Send("scene", "importFile", { { "URL", path } });
        EXPECT_EQ("false", reply.response);
        EXPECT_EQ(nodes, Nodes());
    }
}

// A sketch state file whose stored list claims 2^31-1 values made QSettings reserve them and throw out of the
// load; the load now refuses the file before QSettings reads it, and the scene keeps what it had.
TEST_F(OutsideInputFaultsTest, ASketchStateFileClaimingBillionsOfValuesIsRefused)
{
    QString path;
    {
        QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        path = store.fileName();
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\ncamera=@ByteArray({})\nselected=@Invalid()\njointQuats=@Invalid()\n"
                   "stroke=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    }
    const List nodes = Nodes();
    EXPECT_TRUE(Send("scene", "loadState").succeeded);
    EXPECT_EQ(nodes, Nodes());
    EXPECT_TRUE(QFile::remove(path));
}

// A scene file of 70 KB stating a 70 MiB text is refused before it is inflated.
TEST_F(OutsideInputFaultsTest, ASceneFileThatWouldInflateAThousandfoldIsRefused)
{
    QByteArray noise(70 * 1024, '\0');
    quint32 state = 7;
    for (char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    QByteArray block = qCompress(noise);
    block[0] = char(0x04);
    block[1] = char(0x60);
    block[2] = block[3] = char(0);
    const std::string path = test::MakeTempDir("scene-bomb") + "/bomb.qnvr";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(block);
    file.close();
    const List nodes = Nodes();
    EXPECT_EQ("false", Send("scene", "openFile", { { "URL", path } }).response);
    EXPECT_EQ(nodes, Nodes());
}

} // namespace velk::jsonengine::outsideinputfaults
