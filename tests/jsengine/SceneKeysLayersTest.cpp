/*
 * Keys, curve view and animation layers are exercised through calls on currentScene, first by the
 * command text they send and then by what they change. The toggles are compared with the
 * visibility the command layer holds, and the layer model is read from the QML context as a list
 * of wrapper objects. The two calls that end a drag are checked by their side effects: a signal
 * and a closed version for the timeline, a ghost update and a redraw for the curves.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/AnimCurvesView.h"
#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/JSWrapperAnimLayer.h"
#include "scenegraph/SceneGraph.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <mutex>

namespace velk::test {

namespace scene_keys_layers_test {

class SceneKeysLayersTest : public SceneCallFixture {
protected:
    // Returns the layers in the model's order. The optional list receives the wrappers at the same
    // positions, so a caller can compare the identity of the objects as well as their uuids.
    static std::vector<std::string> ModelUuids(std::vector<QObject*>* objects = nullptr)
    {
        std::vector<std::string> uuids;
        for (QObject* layer :
            sQml->rootContext()->contextProperty(QStringLiteral("internalAnimLayersModel")).value<QList<QObject*>>()) {
            auto* wrapper = qobject_cast<jsengine::JSWrapperAnimLayer*>(layer);
            // An entry of another type yields an empty uuid instead of being left out, so the
            // result keeps the length of the model.
            uuids.push_back(wrapper ? wrapper->GetUuid() : std::string());
            if (objects)
                objects->push_back(wrapper);
        }
        return uuids;
    }
};

TEST_F(SceneKeysLayersTest, CommandsSentCarryTheirKeys)
{
    // Values are written without quotes, so the name "New anim layer" keeps its spaces in the
    // text. The second opacity shows the precision of the way through: 12.345678 comes out as
    // 12.3456783, the leading digits of the nearest single-precision number, while 0.3 stays 0.3.
    // The prefix differs too: the layer call goes to animlayer and the leader call to key, while
    // the others go to scene.
    ExpectSends({
        { "currentScene.createNewAnimLayer('New anim layer')", "animlayer.createNew name:New anim layer " },
        { "currentScene.deleteSelectedKeys()", "scene.deleteSelectedKeys " },
        { "currentScene.deselectAllKeys()", "scene.deselectAllKeys " },
        { "currentScene.clearDefaultKeysInACVSelectionGroup()", "scene.clearDefaultKeysInACVSelectionGroup " },
        { "currentScene.manipulateSelectedKeysAndTangents(1.5, -2)",
            "scene.manipulateSelectedKeysAndTangents deltaX:1.5 deltaY:-2 " },
        { "currentScene.offsetAnimCurvesView(-3, 0.25)", "scene.offsetAnimCurvesView deltaX:-3 deltaY:0.25 " },
        { "currentScene.scaleAnimCurvesView(0.5, 2)", "scene.scaleAnimCurvesView deltaX:0.5 deltaY:2 " },
        { "currentScene.scalePlaybackInACV(1.1)", "scene.scalePlaybackInACV playbackZoom:1.1 " },
        { "currentScene.setPlaybackStartInACV(5)", "scene.setPlaybackStartInACV playbackStart:5 " },
        { "currentScene.setPlaybackEndInACV(50.5)", "scene.setPlaybackEndInACV playbackEnd:50.5 " },
        { "currentScene.setAcvLayerOpacity(0.3)", "scene.setAcvLayerOpacity layerOpacity:0.3 " },
        { "currentScene.setAcvLayerOpacity(12.345678)", "scene.setAcvLayerOpacity layerOpacity:12.3456783 " },
        { "currentScene.setTxVisibilityInACV(false)", "scene.setTxVisibilityInACV visibility:false " },
        { "currentScene.setTyVisibilityInACV(true)", "scene.setTyVisibilityInACV visibility:true " },
        { "currentScene.setTzVisibilityInACV(false)", "scene.setTzVisibilityInACV visibility:false " },
        { "currentScene.setRxVisibilityInACV(true)", "scene.setRxVisibilityInACV visibility:true " },
        { "currentScene.setRyVisibilityInACV(false)", "scene.setRyVisibilityInACV visibility:false " },
        { "currentScene.setRzVisibilityInACV(true)", "scene.setRzVisibilityInACV visibility:true " },
        { "currentScene.setSelectedKeysLeader('5EED')", "key.setSelectedKeysLeader leaderUuid:5EED " },
        { "currentScene.setSelectedKeysXTangentMode(2)", "scene.setSelectedKeysXTangentMode tangentMode:2 " },
        { "currentScene.setSelectedKeysYTangentMode(0)", "scene.setSelectedKeysYTangentMode tangentMode:0 " },
        { "currentScene.setSelectedKeysZTangentMode(1)", "scene.setSelectedKeysZTangentMode tangentMode:1 " },
    });
}

TEST_F(SceneKeysLayersTest, TogglesSendTheNegationOfTheChannelsVisibility)
{
    // visible points to the getter of the same channel, so each row checks its toggle against its
    // own state and a mix-up of two channels is noticed.
    struct Case {
        const char* toggle;
        const char* command;
        bool (*visible)();
    };
    const Case cases[] = {
        { "toggleTxVisibilityInACV", "setTxVisibilityInACV", &command::AnimCurvesView::GetTxVisibility },
        { "toggleTyVisibilityInACV", "setTyVisibilityInACV", &command::AnimCurvesView::GetTyVisibility },
        { "toggleTzVisibilityInACV", "setTzVisibilityInACV", &command::AnimCurvesView::GetTzVisibility },
        { "toggleRxVisibilityInACV", "setRxVisibilityInACV", &command::AnimCurvesView::GetRxVisibility },
        { "toggleRyVisibilityInACV", "setRyVisibilityInACV", &command::AnimCurvesView::GetRyVisibility },
        { "toggleRzVisibilityInACV", "setRzVisibilityInACV", &command::AnimCurvesView::GetRzVisibility },
    };
    for (const Case& c : cases) {
        // Two rounds cover both directions whatever the starting value is, and leave the channel
        // as it was. A visible channel sends visibility:false and then visibility:true.
        for (int round = 0; round < 2; ++round) {
            // Has to be read before the call, because the toggle changes the value from which the
            // expected text is made.
            const bool before = c.visible();
            const QString sent
                = QStringLiteral("scene.%1 visibility:%2 ")
                      .arg(QLatin1String(c.command), before ? QStringLiteral("false") : QStringLiteral("true"));
            EXPECT_EQ(SentBy(QStringLiteral("currentScene.%1()").arg(QLatin1String(c.toggle))), QStringList { sent });
            EXPECT_EQ(c.visible(), !before) << c.toggle;
        }
    }
}

TEST_F(SceneKeysLayersTest, LayerModelListsLayersByLevelAndIsRebuiltWithNewWrappers)
{
    const std::string upper = command::AnimLayer::CreateNew("Upper");
    const std::string lower = command::AnimLayer::CreateNew("Lower");
    // The layer made first gets the higher level, so a model in order of creation would put Upper
    // first and fail the comparison below.
    SetValue(upper, "Level", 2);
    SetValue(lower, "Level", 1);
    // The model is a list built on request, so it is rebuilt after the levels were set.
    Qml(QStringLiteral("currentScene.resetAnimLayersModel()"));
    std::vector<QObject*> first;
    const std::vector<std::string> uuids = ModelUuids(&first);
    const auto at = [&uuids](const std::string& uuid) { return std::find(uuids.begin(), uuids.end(), uuid); };
    // Both layers must be found before their positions are compared; end() would sort behind
    // everything and could make the order look right. The model may hold other layers as well, so
    // no fixed positions are expected.
    ASSERT_NE(at(upper), uuids.end());
    ASSERT_NE(at(lower), uuids.end());
    EXPECT_LT(at(lower), at(upper));
    // The same list is measured from the QML side, where it has to appear as an array with a
    // length.
    EXPECT_EQ(Qml(QStringLiteral("internalAnimLayersModel.length")).toInt(), static_cast<int>(uuids.size()));

    Qml(QStringLiteral("currentScene.resetAnimLayersModel()"));
    std::vector<QObject*> second;
    EXPECT_EQ(ModelUuids(&second), uuids);
    // The first wrappers are compared by address only and not used, since the rebuild has replaced
    // them. The uuids match while no object is shared.
    for (QObject* object : second)
        EXPECT_EQ(std::find(first.begin(), first.end(), object), first.end());
}

TEST_F(SceneKeysLayersTest, EndOfATimelineDragClosesAVersionAndAnnouncesTheRetiming)
{
    // The version the history's head points at.
    const auto head = [this] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string diff;
        m_Graph->GetAttributeValue<std::string>(m_Graph->GetHeadUuid(), "PointedDiff", diff);
        return diff;
    };
    const std::string first = head();
    // The signal goes out even when the drag changed nothing, but no empty version is added to the
    // history.
    Qml(QStringLiteral("currentScene.endKeysManipulation()"));
    EXPECT_EQ(m_Bus->Count("timelineKeysRetimingFinished"), 1);
    EXPECT_EQ(head(), first) << "nothing was pending";

    // A change recorded without a version (a new pose joins the next one) becomes the drag's version.
    command::Scene::CreatePose("Dragged");
    Qml(QStringLiteral("currentScene.endKeysManipulation()"));
    // The bus was not cleared in between, so 2 stands for one signal from each of the two calls.
    EXPECT_EQ(m_Bus->Count("timelineKeysRetimingFinished"), 2);
    EXPECT_NE(head(), first);
}

TEST_F(SceneKeysLayersTest, EndOfACurveDragAsksForNewGhostsAndARedraw)
{
    // Requests recorded before the call would spoil the exact count of one ghost update.
    m_Renderer->ClearCalls();
    Qml(QStringLiteral("currentScene.endManipulateSelectedKeysAndTangents()"));
    EXPECT_EQ(m_Renderer->CallsTo("RequestGhostsUpdate").size(), 1U);
    EXPECT_EQ(m_Bus->Count("glViewportChanged"), 1);
}

} // namespace scene_keys_layers_test

} // namespace velk::test
