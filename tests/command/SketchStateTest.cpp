/*
 * Checks that a sketch can be saved to the QSettings store, loaded back and run again, and that
 * store files unfit to read are refused. Saving undoes the sketch and writes the camera, stroke,
 * selection and joint rotations; loading puts these back, and a further EndSketch poses the
 * character again. The refusal tests move the scene or damage the store first, then check that a
 * failed load leaves the scene as it was. The store outlives the process, so the fixture clears it
 * before and after each test. The SettingsFileCheck tests need no scene and look at the file or
 * its text alone.
 */
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/SettingsFileCheck.h"
#include "command/Sketch.h"
#include "command/SketchImpl.h"
#include "maths/MathsConstants.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/UnreadablePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace velk::command::sketchstatetest {

using Rotations = std::map<std::string, maths::Quaternion>;

// The keys a save writes, and a load fails when one of them is missing. They are not in
// alphabetical order, so they are sorted before being compared with StoredKeys().
const QStringList kKeys = { "camera", "stroke", "selected", "jointQuats" };

class SketchStateTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        // A run that was cut short may have left values behind, and some tests expect a store with
        // nothing in it.
        ClearStore();
        ImportCharacter();
        CommandRunner::Query([] {
            const std::string camera = SceneImpl::GetDefaultCamera();
            attributes::Write<unsigned>(camera, "Width", 800U);
            attributes::Write<unsigned>(camera, "Height", 600U);
            attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.4, 3.0));
            attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.4, 0.0));
            return attributes::Write<maths::Quaternion>(
                camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
        });
        // Closes the setup as a version of its own, so that undoing a sketch leaves the camera
        // where it was put.
        Scene::CreateVersion();
    }

    void TearDown() override
    {
        ClearStore();
        CommandHarness::TearDown();
    }

    static void ClearStore()
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        settings.clear();
        // Writes the cleared store out at once instead of leaving it to a later moment.
        settings.sync();
    }

    static QStringList StoredKeys()
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        QStringList keys = settings.allKeys();
        // Sorted so that a comparison does not hang on the order in which the keys are returned.
        keys.sort();
        return keys;
    }

    std::string Joint(const std::string& name)
    {
        return CommandRunner::Query([&name] { return SceneImpl::GetJointByName(name); });
    }

    // The diff the history's head points to; the tests compare it to see whether a save moved the
    // history.
    std::string Head()
    {
        return CommandRunner::Query(
            [this] { return attributes::Read<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", std::string()); });
    }

    static maths::Real3 CameraPosition()
    {
        return CommandRunner::Query(
            [] { return attributes::Read<maths::Real3>(SceneImpl::GetDefaultCamera(), "Position", maths::Real3()); });
    }

    static void SetCameraPosition(const maths::Real3& position)
    {
        CommandRunner::Query([&position] {
            return attributes::Write<maths::Real3>(SceneImpl::GetDefaultCamera(), "Position", position);
        });
    }

    static Rotations Pose()
    {
        return CommandRunner::Query([] {
            Rotations rotations;
            for (const std::string& joint : SceneImpl::GetJoints()) {
                rotations[joint] = JointImpl::GetLocalRotation(joint).GetQuaternion();
            }
            return rotations;
        });
    }

    // The store keeps single-precision values.
    static bool Same(const Rotations& a, const Rotations& b, double tolerance = 1e-5)
    {
        for (const auto& [joint, q] : a) {
            // Throws if the second pose lacks the joint, so both are expected to cover the same
            // scene.
            const maths::Quaternion& r = b.at(joint);
            // The default tolerance leaves room for rounding to single precision. Tests that
            // expect an untouched pose pass a much tighter one, such as 1e-12.
            if (std::fabs(q.x - r.x) > tolerance || std::fabs(q.y - r.y) > tolerance || std::fabs(q.z - r.z) > tolerance
                || std::fabs(q.w - r.w) > tolerance) {
                return false;
            }
        }
        return true;
    }

    // Limited to joints, so other selected nodes would not show up in the comparisons.
    static std::vector<std::string> Selected() { return Scene::GetSelectedNodes(scene::NodeTypes::Joint); }

    // An arc from the left wrist to the right one, with both wrists selected: both arms are posed.
    std::vector<maths::Real3> SketchArms()
    {
        const std::string left = Joint("LeftWrist");
        const std::string right = Joint("RightWrist");
        Scene::SelectByUuids({ left, right }, true, false);
        const maths::Real3 a
            = CommandRunner::Query([&left] { return PostureImpl::GetScreenPoint(left).screenPosition; });
        const maths::Real3 b
            = CommandRunner::Query([&right] { return PostureImpl::GetScreenPoint(right).screenPosition; });
        std::vector<maths::Real3> points;
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            const maths::Real3 p = a * (1.0 - t) + b * t + maths::Real3(0.0, 40.0 * std::sin(t * maths::Pi), 0.0);
            // Rounded down to whole pixels because Sketch takes integers: the points returned are
            // then the very ones drawn, and a test can pass the last one to EndSketch again.
            points.emplace_back(std::floor(p.x), std::floor(p.y), 0.0);
        }
        Sketch::StartSketch(static_cast<int>(points.front().x), static_cast<int>(points.front().y));
        // The first and last points go to StartSketch and EndSketch, which leaves 19 of the 21 for
        // AddLine.
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            Sketch::AddLine(static_cast<int>(points[i].x), static_cast<int>(points[i].y));
        }
        Sketch::EndSketch(static_cast<int>(points.back().x), static_cast<int>(points.back().y));
        return points;
    }

    // A recorded change made a version of its own.
    void VersionLaterWork()
    {
        const std::string hips = Joint("Hips");
        CommandRunner::Query([&hips] {
            // Moves the hips without turning them, so the rotations in Pose() stay as the sketch
            // left them.
            return attributes::Write<maths::Real3>(hips, "LocalTranslation", maths::Real3(0.0, 1.01, 0.0));
        });
        Scene::CreateVersion();
    }
};

TEST_F(SketchStateTest, SaveBeforeAnySketchLeavesTheStoreUntouched)
{
    {
        // A planted value shows whether a refused save clears or overwrites anything. The block
        // ends before the save, so that the QSettings object has written it out.
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        settings.setValue(QStringLiteral("stroke"), QStringLiteral("kept"));
    }
    const std::string head = Head();
    // No sketch has been made, so there is nothing to undo and nothing to write.
    EXPECT_EQ(Sketch::SaveState(), -1);
    EXPECT_EQ(StoredKeys(), QStringList { "stroke" });
    QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    EXPECT_EQ(settings.value(QStringLiteral("stroke")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(Head(), head);
    EXPECT_EQ(m_Bus->Count("sceneUndone"), 0);
}

TEST_F(SketchStateTest, SavedSketchLoadsBackAndRunsAgainToTheSamePose)
{
    const Rotations before = Pose();
    const std::string headBefore = Head();
    const std::vector<maths::Real3> points = SketchArms();
    const Rotations posed = Pose();
    // If the stroke posed nothing, the comparisons with the earlier pose further down would hold
    // without proving anything.
    ASSERT_FALSE(Same(posed, before));
    const std::vector<std::string> selection = Selected();
    ASSERT_EQ(selection.size(), 2U);

    ASSERT_EQ(Sketch::SaveState(), 0);
    // Saving undoes the sketch's version, so head and pose are those from before the stroke. The
    // pose comes from the history, not from the store, hence the tight tolerance.
    EXPECT_EQ(Head(), headBefore);
    EXPECT_TRUE(Same(Pose(), before, 1e-9));
    EXPECT_EQ(m_Bus->Count("sceneUndone"), 1);
    QStringList keys = kKeys;
    keys.sort();
    EXPECT_EQ(StoredKeys(), keys);
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        EXPECT_EQ(settings.value(QStringLiteral("stroke")).toList().size(), static_cast<int>(points.size()));
        // Names and rotations alternate in one flat list, which makes two entries for each joint.
        EXPECT_EQ(settings.value(QStringLiteral("jointQuats")).toList().size(), static_cast<int>(2 * before.size()));
    }
    // The undone sketch is no longer the head: a second save must not undo what came before it.
    EXPECT_EQ(Sketch::SaveState(), -1);
    EXPECT_EQ(Head(), headBefore);

    // Move away from everything that was saved.
    const maths::Real3 camera = CameraPosition();
    // Camera, selection and one joint are all changed, so that the load has to restore each of
    // them to pass.
    SetCameraPosition(maths::Real3(2.0, 0.5, 4.0));
    Scene::SelectByUuids({ Joint("Spine") }, true, false);
    CommandRunner::Query([shoulder = Joint("LeftShoulder")] {
        JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(0.3, 0.0, 0.0));
        return true;
    });
    // Drops the signals of the steps above; the count after the load then covers the load alone.
    m_Bus->Clear();

    ASSERT_EQ(Sketch::LoadState(), 0);
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    // The load brings back the pose from before the sketch, not the posed one, so that the stroke
    // can be applied to it afresh.
    EXPECT_TRUE(Same(Pose(), before));
    EXPECT_LT((CameraPosition() - camera).Length(), 1e-9);
    EXPECT_EQ(Selected(), selection);
    const std::size_t strokeLines = CommandRunner::Query([] { return SketchImpl::GetState().stroke.GetLineCount(); });
    // The 21 points of the stroke are joined by 20 lines.
    EXPECT_EQ(strokeLines, points.size() - 1);

    // No StartSketch here, as the stroke is already in place from the load. Ending it at its own
    // last point runs it, and the result is compared with the default tolerance because the
    // starting pose came from the store.
    Sketch::EndSketch(static_cast<int>(points.back().x), static_cast<int>(points.back().y));
    EXPECT_TRUE(Same(Pose(), posed));
}

TEST_F(SketchStateTest, SaveAfterLaterWorkRefusesWithoutUndoingIt)
{
    SketchArms();
    // A version now lies on top of the sketch, and an undo during the save would take back this
    // work instead of the sketch.
    VersionLaterWork();
    const Rotations pose = Pose();
    const std::string head = Head();
    // The bus has not been cleared, so the report is counted as one more than before.
    const int reports = m_Bus->CountReports("The last sketch can no longer be saved");

    EXPECT_EQ(Sketch::SaveState(), -1);
    EXPECT_EQ(m_Bus->CountReports("The last sketch can no longer be saved"), reports + 1);
    EXPECT_EQ(Head(), head);
    EXPECT_TRUE(Same(Pose(), pose, 1e-12));
    // The refusal comes before anything is written: the store is still as SetUp cleared it.
    EXPECT_TRUE(StoredKeys().isEmpty());
    EXPECT_EQ(m_Bus->Count("sceneUndone"), 0);

    // Once the later work is undone, the history stands on the sketch again.
    ASSERT_TRUE(Scene::Undo());
    EXPECT_EQ(Sketch::SaveState(), 0);
}

TEST_F(SketchStateTest, LoadRefusesAMissingKeyOrADamagedCameraAndChangesNothing)
{
    SketchArms();
    ASSERT_EQ(Sketch::SaveState(), 0);
    const maths::Real3 camera(2.0, 0.5, 4.0);
    // From here on the scene differs from the saved state in camera, selection and pose, so a load
    // that applied only some of its values would be noticed.
    SetCameraPosition(camera);
    Scene::SelectByUuids({ Joint("Spine") }, true, false);
    CommandRunner::Query([shoulder = Joint("LeftShoulder")] {
        JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(0.3, 0.0, 0.0));
        return true;
    });
    const Rotations pose = Pose();
    const std::vector<std::string> selection = Selected();
    std::map<QString, QVariant> saved;
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        for (const QString& key : kKeys) {
            saved[key] = settings.value(key);
        }
    }

    struct Case {
        QString key;
        // Invalid: the key is removed.
        QVariant value;
    };
    // Six cases: each key missing in turn, then a camera that is not JSON, and one that is valid
    // JSON but an array.
    const std::vector<Case> cases = { { "camera", QVariant() }, { "stroke", QVariant() }, { "selected", QVariant() },
        { "jointQuats", QVariant() }, { "camera", QByteArray("{ not json") }, { "camera", QByteArray("[1, 2]") } };
    for (const Case& c : cases) {
        {
            QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
            // All keys are put back first, so that each case has exactly one fault and not those
            // of the cases before it.
            for (const auto& [key, value] : saved) {
                settings.setValue(key, value);
            }
            if (c.value.isValid()) {
                settings.setValue(c.key, c.value);
            } else {
                settings.remove(c.key);
            }
        }
        m_Bus->Clear();
        EXPECT_EQ(Sketch::LoadState(), -1) << c.key.toStdString();
        EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);
        EXPECT_TRUE(Same(Pose(), pose, 1e-12)) << c.key.toStdString();
        EXPECT_LT((CameraPosition() - camera).Length(), 1e-12) << c.key.toStdString();
        EXPECT_EQ(Selected(), selection) << c.key.toStdString();
        // A refused load also leaves no stroke in the shared state, although the store may still
        // hold a readable one.
        EXPECT_EQ(CommandRunner::Query([] { return SketchImpl::GetState().stroke.GetLineCount(); }), 0U);
    }
}

// Settings values QSettings would stream into an allocation of gigabytes or a recursion a million deep, written
// as its files write them: escaped, quoted, in lists.
const std::vector<std::pair<const char*, QByteArray>>& HostileValues()
{
    // Each row pairs a label for the test trace with the value as it stands in the file. The
    // backslashes are doubled for C++, so the file holds the escape sequences as text and not the
    // bytes they stand for. Some rows spell the same value differently, which a plain search for
    // "@Variant(" in the raw text would miss.
    static const std::vector<std::pair<const char*, QByteArray>> values = {
        { "a list of 2^31-1 values", "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)" },
        { "the same, quoted", "\"@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\"" },
        { "the same, its @ escaped", "\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)" },
        { "the same, its words split by quotes", "@Var\"\"iant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)" },
        { "a text list of 2^31-1 texts, second in a list", "1, @Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)" },
        { "a map of 2^31-1 entries", "@Variant(\\0\\0\\0\\b\\x7f\\xff\\xff\\xff)" },
        { "a list in a list, 40 deep",
            "@Variant(" + QByteArray("\\0\\0\\0\\t\\0\\0\\0\\x1").repeated(40) + "\\0\\0\\0\\x2\\0\\0\\0\\x1)" },
        { "a picture", "@Variant(\\0\\0\\0\\x45\\0\\0\\0\\0)" },
        { "a date", "@DateTime(\\0\\0\\0\\x10\\0)" },
    };
    return values;
}

// A store file that is no file to read is refused before anything opens it: a FIFO would hold QSettings in its open
// for ever, a device would be read without end.
TEST(SettingsFileCheckTest, AStoreThatIsNoRegularFileIsRefusedWithItsReasonWithoutBeingOpened)
{
    // An organization name of its own keeps this test away from the store the other tests write.
    const QString organization = QStringLiteral("Velk Studio Store Check");
    const QString store = SettingsFileCheck::StoreFiles(organization, QStringLiteral("Quenvar")).front();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
    const std::vector<test::UnreadablePath> rows
        = test::MakeUnreadablePaths(QFile::encodeName(QFileInfo(store).path()).toStdString(), ".conf");
    // The watchdog is told of every path. Should the check open a FIFO and block, it can be freed
    // after twenty seconds and the test fails at the end instead of hanging.
    std::vector<std::string> fifos;
    for (const auto& row : rows) {
        fifos.push_back(row.path);
    }
    const test::FifoWatchdog watchdog(fifos, std::chrono::seconds(20));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // QFile::link does not replace an existing file, so the link from the previous row has to
        // go first. Removing it leaves its target alone.
        QFile::remove(store);
        ASSERT_TRUE(QFile::link(QFile::decodeName(QByteArray::fromStdString(row.path)), store));
        // The message names the store path, not the target of the link, followed by the reason for
        // that kind of file.
        EXPECT_EQ(SettingsFileCheck::CheckStore(organization, QStringLiteral("Quenvar")),
            store + QStringLiteral(": ") + QLatin1String(row.reason));
    }
    QFile::remove(store);
    EXPECT_FALSE(watchdog.HadToUnblock()) << "a store file was opened";
}

TEST(SettingsFileCheckTest, WhatQSettingsWritesPassesAndHostileValuesAreRefused)
{
    // Holds the forms a real store may contain: a byte array, a number, a text list, and encoded
    // values both bare and in quotes. The check must not refuse them just for being encoded.
    const QByteArray sound = "[General]\ncamera=@ByteArray({\\n})\nwidth=800\nselected=Hips, Spine\n"
                             "stroke=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x3\\0\\0\\0\\x87?\\x80\\0\\0\\0"
                             "\\0\\0\\x87\\0\\0\\0\\0\\0\\0\\0\\x87\\0\\0\\0\\0), "
                             "\"@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0k\\0\\0\\0\\x2\\0\\0\\0=)\"\n";
    // An empty text means that the check found nothing to refuse.
    EXPECT_EQ(SettingsFileCheck::CheckText(sound), QString());
    for (const auto& [what, value] : HostileValues()) {
        SCOPED_TRACE(what);
        // The value is added to text that has just passed, so the refusal can only come from the
        // added line.
        EXPECT_FALSE(SettingsFileCheck::CheckText(sound + "stroke=" + value + "\n").isEmpty());
    }
}

TEST_F(SketchStateTest, AStoreFileQSettingsCouldNotReadSafelyIsRefusedAndChangesNothing)
{
    SketchArms();
    ASSERT_EQ(Sketch::SaveState(), 0);
    QString path;
    QByteArray saved;
    {
        // Used only to learn where the store file lies; the test then reads and writes that file
        // itself.
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        path = settings.fileName();
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Kept byte for byte, both as the base of each damaged file and to put the store back at
        // the end.
        saved = file.readAll();
    }
    // What our own saves write passes.
    EXPECT_EQ(SettingsFileCheck::CheckText(saved), QString());
    const Rotations pose = Pose();
    const maths::Real3 camera = CameraPosition();
    for (const auto& [what, value] : HostileValues()) {
        SCOPED_TRACE(what);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The saved keys stay in front of the bad line, so nothing is missing and the load has
            // to refuse the file for that line alone. The file is closed at the end of the block,
            // before the load reads it.
            file.write(saved + "jointQuats=" + value + "\n");
        }
        // Cleared in each pass, so that exactly one report is expected every time.
        m_Bus->Clear();
        EXPECT_EQ(Sketch::LoadState(), -1);
        EXPECT_EQ(m_Bus->CountReports("The saved sketch state is not readable"), 1);
        EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);
        EXPECT_TRUE(Same(Pose(), pose, 1e-12));
        EXPECT_LT((CameraPosition() - camera).Length(), 1e-12);
    }
    // Put back whole, the store loads again.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(saved);
    }
    // The same bytes without the added line load, which shows that the refusals above came from
    // that line.
    EXPECT_EQ(Sketch::LoadState(), 0);
}

TEST_F(SketchStateTest, UnknownJointsAreSkippedAndUnreadableValuesReadAsZeros)
{
    SketchArms();
    ASSERT_EQ(Sketch::SaveState(), 0);
    const std::string shoulder = Joint("LeftShoulder");
    // The same rotation that is set below, kept as a quaternion to compare with after the load.
    const maths::Quaternion kept = maths::QuatExpMap(0.0, 0.4, 0.0).GetQuaternion();
    CommandRunner::Query([&shoulder] {
        JointImpl::SetLocalRotation(shoulder, maths::QuatExpMap(0.0, 0.4, 0.0));
        return true;
    });
    {
        QSettings settings(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        // The middle one of three points is text instead of a list of numbers; the load should go
        // on and take it as a point at zero.
        settings.setValue(QStringLiteral("stroke"),
            QVariantList {
                QVariantList { 10.0f, 20.0f, 0.0f }, QStringLiteral("junk"), QVariantList { 30.0f, 20.0f, 0.0f } });
        // Only a joint no scene has: the shoulder keeps its rotation.
        settings.setValue(QStringLiteral("jointQuats"),
            QVariantList { QStringLiteral("NoSuchJoint"), QVariantList { 0.0f, 0.0f, 0.0f, 1.0f } });
    }
    // Neither the unknown joint nor the unreadable point makes the load fail, unlike a missing key
    // or a damaged camera.
    ASSERT_EQ(Sketch::LoadState(), 0);
    const maths::Quaternion q = Pose().at(shoulder);
    EXPECT_NEAR(q.y, kept.y, 1e-12);
    EXPECT_NEAR(q.w, kept.w, 1e-12);
    const std::vector<scene::Line> lines
        = CommandRunner::Query([] { return SketchImpl::GetState().stroke.GetLines(); });
    // Three points give two lines, so the bad entry was kept as a point and not dropped: the first
    // line ends at (0, 0, 0) and the second goes on to (30, 20, 0).
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_LT((lines[0].GetEnd() - maths::Real3(0.0, 0.0, 0.0)).Length(), 1e-12);
    EXPECT_LT((lines[1].GetEnd() - maths::Real3(30.0, 20.0, 0.0)).Length(), 1e-12);
}

} // namespace velk::command::sketchstatetest
