// Each drag of the interface, press to release as its QML sends it, is taken back by one undo and brought back
// by one redo, however many moves it made.

#include "jsengine/SceneCallFixture.h"
#include "support/TestEnvironment.h"

#include "command/AnimLayer.h"
#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/JSWrapperKeyframe.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/SceneEnumerations.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>

namespace velk::test {

namespace one_drag_one_undo_test {

// The using declarations make the inherited helpers public, because the lambdas in kDrags call
// them from outside the class.
class OneDragOneUndoTest : public SceneCallFixture {
public:
    using SceneCallFixture::Qml;
    using SceneCallFixture::SetValue;
    using SceneCallFixture::UuidOf;

    // A translation key of the root joint at the frame, in a step of its own.
    std::string KeyHipsAt(double frame)
    {
        const std::string hips = UuidOf("Hips");
        {
            // AnimLayerImpl sits beneath the command layer, so the scene lock is taken by hand
            // here. The inner scope gives it back before the command calls that follow.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            EXPECT_TRUE(command::AnimLayerImpl::AddTKey(hips, "LocalTranslation", frame, maths::Real3(0.0, 1.0, 0.0)));
        }
        command::Scene::CreateVersion();
        // Takes the first key at that frame, which is the new one as long as the frame held no
        // other.
        return command::AnimLayer::GetKeyframes().at(frame).keys.front();
    }

    // Each time is followed by a space, so keys at 4 and 9 read "4 9 " and a lone key at 4 reads
    // "4 ". Being text, the result compares like the other readers' results.
    static std::string KeyframeTimes()
    {
        std::string times;
        for (const auto& entry : command::AnimLayer::GetKeyframes())
            times += QString::number(entry.first).toStdString() + " ";
        return times;
    }

    // Twelve significant digits are kept, so noise in the last bits does not count as a change:
    // 0.30000000000000004 reads "0.3".
    static std::string Text(const maths::Real3& v)
    {
        return QStringLiteral("%1 %2 %3").arg(v.x, 0, 'g', 12).arg(v.y, 0, 'g', 12).arg(v.z, 0, 'g', 12).toStdString();
    }

    std::string Translation(const std::string& uuid) { return Text(Value<maths::Real3>(uuid, "LocalTranslation")); }
    std::string Rotation(const std::string& uuid)
    {
        return Text(Value<maths::QuatExpMap>(uuid, "LocalRotation").GetExpMap());
    }

    // The gizmo calls pass only amounts, so the brush and the axis have to be chosen beforehand.
    static void UseTool(scene::Brush brush, scene::ManipulationMode mode)
    {
        command::Scene::SetBrush(static_cast<unsigned>(brush));
        command::Scene::SetManipulationMode(static_cast<unsigned>(mode));
    }

    static QString Undo() { return Qml(QStringLiteral("currentScene.undo()")).toString(); }
    static QString Redo() { return Qml(QStringLiteral("currentScene.redo()")).toString(); }
};

// The rows are built at static initialisation, before a test has a scene. That is why prepare is a
// function: it runs inside the test, and the reader it returns is bound to the nodes found or made
// there.
struct Drag {
    const char* name;
    // Makes what the drag acts on, as one undo step, and answers how to read what it changes.
    std::function<std::function<std::string()>(OneDragOneUndoTest&)> prepare;
    const char* press; // empty when the press sends nothing
    const char* move;
    const char* release;
};

// GoogleTest finds this overload by argument lookup and prints the drag's name instead of the
// bytes of the struct.
void PrintTo(const Drag& drag, std::ostream* out)
{
    *out << drag.name;
}

class EveryDrag : public OneDragOneUndoTest, public ::testing::WithParamInterface<Drag> { };

TEST_P(EveryDrag, IsOneUndoStepClosedAtTheRelease)
{
    const Drag& drag = GetParam();
    const std::function<std::string()> state = drag.prepare(*this);
    // Read once the preparation is done, so it is the state that a single undo must bring back.
    const std::string before = state();
    if (*drag.press != '\0')
        Qml(QString::fromLatin1(drag.press));
    for (int move = 0; move < 6; ++move)
        Qml(QString::fromLatin1(drag.move));
    Qml(QString::fromLatin1(drag.release));
    const std::string after = state();
    // If the drag changed nothing, the comparisons after undo and redo would hold without proving
    // anything.
    ASSERT_NE(after, before) << "the drag moved nothing";

    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    // Had each of the six moves been a step of its own, this undo would take back only the last
    // one and the state would still differ from before.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(Redo(), QStringLiteral("Redone"));
    EXPECT_EQ(state(), after);
    // A second undo shows that the redo put the step back whole.
    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    EXPECT_EQ(state(), before);
}

// A save asked in the middle of the drag (by a key, a peer or a script) would let events run, and the release the
// user makes meanwhile would stand back, leaving the drag's step open for the next command to join. The release
// posted before the save runs inside it if the save lets events run. Whatever the save does, the drag ends as one
// step of its own: the next command is another.
TEST_P(EveryDrag, IsAStepOfItsOwnWhenASaveIsAskedBeforeItsRelease)
{
    const Drag& drag = GetParam();
    const std::function<std::string()> state = drag.prepare(*this);
    const std::string before = state();
    if (*drag.press != '\0')
        Qml(QString::fromLatin1(drag.press));
    for (int move = 0; move < 3; ++move)
        Qml(QString::fromLatin1(drag.move));
    const std::string moved = state();
    ASSERT_NE(moved, before) << "the drag moved nothing";
    bool released = false;
    // Queued although the target is on this thread: a direct call would send the release before
    // the save is even asked.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&drag, &released] {
            Qml(QString::fromLatin1(drag.release));
            released = true;
        },
        Qt::QueuedConnection);
    const QString path = QString::fromStdString(MakeTempDir("drag-then-save")) + QStringLiteral("/saved.qnvr");
    Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(path).toString()));
    // If the save already ran the release, the loop does not turn at all. The limit of 100 turns
    // makes a release that never comes fail the assertion below instead of hanging the test.
    for (int spin = 0; spin < 100 && !released; ++spin)
        QCoreApplication::processEvents();
    ASSERT_TRUE(released);
    // Neither the save nor the release may alter what the three moves produced.
    EXPECT_EQ(state(), moved);
    EXPECT_EQ(m_Bus->CountReports("is open in the view"), 1) << "the save waits for the release";

    Qml(QStringLiteral("currentScene.createNode('Transform', 'AfterTheDrag')"));
    ASSERT_FALSE(UuidOf("AfterTheDrag").empty());
    // Two steps are expected, taken back in reverse order: first the node alone, with the moves
    // still in place, then the drag. If the drag's step had stayed open, this undo would remove
    // the node and the moves together.
    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    EXPECT_TRUE(UuidOf("AfterTheDrag").empty());
    EXPECT_EQ(state(), moved) << "the drag's moves joined the next step";
    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    EXPECT_EQ(state(), before);
}

const Drag kDrags[] = {
    { "KeyframeOnTheTimeline",
        [](OneDragOneUndoTest& t) -> std::function<std::string()> {
            t.KeyHipsAt(4.0);
            // The key was added from C++, so the model is rebuilt before its first entry is
            // addressed.
            OneDragOneUndoTest::Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
            OneDragOneUndoTest::Qml(QStringLiteral("internalKeyframesModel[0].selectAllKeys(true, false)"));
            return &OneDragOneUndoTest::KeyframeTimes;
        },
        "currentScene.startKeysManipulation()", "currentScene.offsetSelectedKeyframes(1)",
        "currentScene.endKeysManipulation()" },
    { "KeyInTheCurveView",
        [](OneDragOneUndoTest& t) -> std::function<std::string()> {
            const std::string key = t.KeyHipsAt(4.0);
            t.SetValue(key, "KeyManipulationMode", scene::KeyManipulationMode::Y);
            // Writing the group's node list directly leaves this key as its only member, so the
            // drag acts on nothing else.
            t.SetValue(
                command::SceneImpl::GetDefaultKeysInACVSelectionGroup(), "Nodes", std::vector<std::string> { key });
            // Closes the two writes above as a step, so that undoing the drag does not take them
            // back too.
            command::Scene::CreateVersion();
            // The effect is read on the transform that the key drives, not on the key. NodeImpl is
            // reached through CommandRunner::Query here instead of under a lock taken by hand.
            const std::string transform
                = command::CommandRunner::Query([&key] { return command::NodeImpl::GetUpstreamTransformNode(key); });
            // The uuid is captured by value because the reader outlives this lambda; the fixture
            // lives as long as the test, so a reference is enough.
            return [&t, transform] { return t.Translation(transform); };
        },
        "currentScene.startManipulateSelectedKeysAndTangents()",
        "currentScene.manipulateSelectedKeysAndTangents(0, -10)",
        "currentScene.endManipulateSelectedKeysAndTangents()" },
    { "RotationGizmo",
        [](OneDragOneUndoTest& t) -> std::function<std::string()> {
            const std::string elbow = OneDragOneUndoTest::UuidOf("LeftElbow");
            command::Scene::SelectByUuid(elbow, true, false);
            OneDragOneUndoTest::UseTool(scene::Brush::RotateFK, scene::ManipulationMode::Z);
            // Closes the step after the selection and the tool are set, so that the drag starts a
            // new one.
            command::Scene::CreateVersion();
            return [&t, elbow] { return t.Rotation(elbow); };
        },
        "currentScene.startNodesManipulation()", "currentScene.rotateSelectedNodes(6, 0)",
        "currentScene.endNodesManipulation()" },
    { "TranslationGizmo",
        [](OneDragOneUndoTest& t) -> std::function<std::string()> {
            const std::string hips = OneDragOneUndoTest::UuidOf("Hips");
            command::Scene::SelectByUuid(hips, true, false);
            OneDragOneUndoTest::UseTool(scene::Brush::TranslateFK, scene::ManipulationMode::X);
            command::Scene::CreateVersion();
            return [&t, hips] { return t.Translation(hips); };
        },
        "currentScene.startNodesManipulation()", "currentScene.translateSelectedNodes(8, 0)",
        "currentScene.endNodesManipulation()" },
};

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Drags, EveryDrag, ::testing::ValuesIn(kDrags),
    [](const ::testing::TestParamInfo<Drag>& info) { return std::string(info.param.name); });

TEST_F(OneDragOneUndoTest, AKeyframeTimeWrittenOutsideADragIsAStepOfItsOwn)
{
    KeyHipsAt(4.0);
    Qml(QStringLiteral("currentScene.resetKeyframesModel()"));
    // No start or end call surrounds these writes, so each must close its own step. The key goes
    // from 4 to 7 to 9, and the two undos must pass through 7 on the way back to 4.
    Qml(QStringLiteral("internalKeyframesModel[0].time = 7"));
    Qml(QStringLiteral("internalKeyframesModel[0].time = 9"));
    EXPECT_EQ(KeyframeTimes(), "9 ");
    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    EXPECT_EQ(KeyframeTimes(), "7 ");
    EXPECT_EQ(Undo(), QStringLiteral("Undone"));
    EXPECT_EQ(KeyframeTimes(), "4 ");
}

} // namespace one_drag_one_undo_test

} // namespace velk::test
