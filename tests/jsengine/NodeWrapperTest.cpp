/*
 * Exercises a node wrapper from two sides: built directly in C++ over a uuid, and reached from QML
 * through defaultCamera or currentScene. The tests change the scene with command::Scene and
 * command::Node, then read the wrapper's icon, name, rotation or selection and count the signals
 * it emitted. Some of them emit a GlobalSignals notification by hand, to see how the wrapper
 * reacts to the bus alone. Others set a mark in the log, make a call and compare the lines written
 * since then with the expected command text.
 */
#include "jsengine/BridgeFixture.h"

#include "command/Light.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperNode.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/QuatExpMap.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QSignalSpy>

#include <cmath>
#include <memory>

namespace velk::test {

namespace node_wrapper_test {

using NodeWrapperTest = BridgeFixture;

// The test owns the result, so the QML collector plays no part in its lifetime. Every call builds
// another wrapper, even for a uuid that already has one.
std::unique_ptr<jsengine::JSWrapperNode> WrapperFor(const std::string& uuid)
{
    return std::make_unique<jsengine::JSWrapperNode>(jsengine::JSEngine::GetInstance(), uuid);
}

TEST_F(NodeWrapperTest, IconsFollowTypeAndJointKind)
{
    struct Case {
        std::string name;
        const char* icon;
    };
    const Case cases[] = {
        { "Hips", "svRootJointDefault" },
        { "Spine", "svJointDefault" },
        { "LeftBall", "svEndJointDefault" },
    };
    for (const Case& c : cases) {
        const std::string uuid = UuidOf(c.name);
        // UuidOf answers an empty string for a name it does not find, so the test stops here
        // rather than wrap nothing.
        ASSERT_FALSE(uuid.empty()) << c.name;
        auto wrapper = WrapperFor(uuid);
        EXPECT_EQ(wrapper->GetIcon(), QString::fromLatin1(c.icon)) << c.name;
    }
    EXPECT_EQ(Qml("defaultCamera.icon").toString(), QStringLiteral("svCameraDefault"));
    const std::string light = command::Scene::CreateLight("Key light").second;
    // The icon ends in "Default", so creating a light must leave it unselected.
    EXPECT_EQ(WrapperFor(light)->GetIcon(), QStringLiteral("svLightDefault"));
}

TEST_F(NodeWrapperTest, EffectorIconsFollowThePinningMode)
{
    const std::string effector = command::Scene::CreateNode("NumIKEffector", "LeftHandEffector");
    ASSERT_FALSE(effector.empty());
    auto wrapper = WrapperFor(effector);
    // Modes 0 to 3 have an icon each; 7 stands for a value outside them and must give the fallback
    // icon, the same one a deleted node shows.
    const std::pair<const char*, const char*> cases[] = {
        { "0", "svEndEffectorNoneDefault" },
        { "1", "svEndEffectorTDefault" },
        { "2", "svEndEffectorRDefault" },
        { "3", "svEndEffectorTRDefault" },
        { "7", "emptyDotDefault" },
    };
    for (const auto& [mode, icon] : cases) {
        ASSERT_TRUE(command::Node::SetAttributeValue(effector, "PinningMode", mode)) << mode;
        // One wrapper lives through the whole loop, so after this signal it has to answer with the
        // icon of the new mode and not that of the previous pass.
        emit jsengine::GlobalSignals::GetInstance()->effectorPinningModeChanged(QString::fromStdString(effector));
        EXPECT_EQ(wrapper->GetIcon(), QString::fromLatin1(icon)) << mode;
    }
}

TEST_F(NodeWrapperTest, SelectionChangesEmitOnceAndOnlyForTheirNode)
{
    auto hips = WrapperFor(UuidOf("Hips"));
    auto spine = WrapperFor(UuidOf("Spine"));
    // A spy counts only what is emitted after its construction, so all three are connected before
    // the selection changes.
    QSignalSpy selected(hips.get(), &jsengine::JSWrapperNode::selectedChanged);
    QSignalSpy icon(hips.get(), &jsengine::JSWrapperNode::iconChanged);
    QSignalSpy spineSelected(spine.get(), &jsengine::JSWrapperNode::selectedChanged);

    command::Scene::SelectByUuid(hips->GetUuid(), true, false);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(icon.count(), 1);
    EXPECT_EQ(hips->GetIcon(), QStringLiteral("svRootJointSelected"));
    EXPECT_TRUE(hips->isSelected());
    EXPECT_EQ(spineSelected.count(), 0);

    // Nothing was selected or deselected since the last check. The wrapper must notice that its
    // own state is the same and stay silent, which keeps both counts at 1.
    emit jsengine::GlobalSignals::GetInstance()->sceneSelectionChanged();
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(icon.count(), 1);
}

TEST_F(NodeWrapperTest, RenamingEmitsOnTheRenamedNodeOnly)
{
    auto hips = WrapperFor(UuidOf("Hips"));
    auto spine = WrapperFor(UuidOf("Spine"));
    QSignalSpy hipsName(hips.get(), &jsengine::JSWrapperNode::nameChanged);
    QSignalSpy spineName(spine.get(), &jsengine::JSWrapperNode::nameChanged);
    command::Node::SetName(hips->GetUuid(), "Pelvis");
    EXPECT_EQ(hipsName.count(), 1);
    EXPECT_EQ(spineName.count(), 0);
}

TEST_F(NodeWrapperTest, AWrapperOfADeletedNodeFallsBackWithoutACrash)
{
    const std::string light = command::Scene::CreateLight("Fill").second;
    auto wrapper = WrapperFor(light);
    // Selected first so that the deletion changes something: the wrapper goes from selected to not
    // selected, which is the single selectedChanged expected below.
    command::Scene::SelectByUuid(light, true, false);
    ASSERT_EQ(wrapper->GetIcon(), QStringLiteral("svLightSelected"));
    QSignalSpy selected(wrapper.get(), &jsengine::JSWrapperNode::selectedChanged);

    command::Scene::DeleteNode(light);
    emit jsengine::GlobalSignals::GetInstance()->sceneSelectionChanged();

    EXPECT_FALSE(wrapper->exists());
    EXPECT_FALSE(wrapper->isSelected());
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(wrapper->GetIcon(), QStringLiteral("emptyDotDefault"));
    // Getters on a missing node still answer with the type their callers expect: an invalid
    // variant, an empty list, and a translation that keeps its three components so that it can be
    // indexed.
    EXPECT_FALSE(wrapper->getUpstreamTransformNode().isValid());
    EXPECT_TRUE(wrapper->getAnimCurves().isEmpty());
    EXPECT_EQ(wrapper->getTranslation().size(), 3);
}

TEST_F(NodeWrapperTest, RotationsReadInDegreesAndTravelInRadians)
{
    const std::string hips = UuidOf("Hips");
    // pi / 18 radians is 10 degrees, here about z, so the third component must read 10.
    command::Node::SetRotation(hips, maths::QuatExpMap(0.0, 0.0, M_PI / 18.0), 0);
    auto wrapper = WrapperFor(hips);
    const QVariantList degrees = wrapper->getRotation(0);
    ASSERT_EQ(degrees.size(), 3);
    EXPECT_NEAR(degrees[2].toDouble(), 10.0, 1e-6);

    const qint64 mark = LogMark();
    wrapper->setRotation(0.0, 0.0, 10.0, 0);
    const QStringList lines = LogLinesSince(mark);
    ASSERT_FALSE(lines.isEmpty());
    // 10 * pi / 180 = 0.17453292519943295, written in full. The spaces on both sides make the
    // match cover the whole number, since a longer one would not end there.
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" rz:0.17453292519943295 "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Executing node.setRotation rx:0 ry:0 rz:")));
}

TEST_F(NodeWrapperTest, QmlGetsANewWrapperOnEveryCall)
{
    // The !== operator compares object identity, so QML code that wants to know whether two
    // wrappers stand for one node must compare their uuids.
    EXPECT_TRUE(Qml("currentScene.getDefaultCamera() !== currentScene.getDefaultCamera()").toBool());
    EXPECT_TRUE(Qml("currentScene.getDefaultCamera().uuid === defaultCamera.uuid").toBool());
    EXPECT_EQ(Qml("defaultCamera.uuid.length").toInt(), 36);
}

TEST_F(NodeWrapperTest, WrappersReturnedToQmlBelongToItsCollector)
{
    // QPointer turns null when its object is destroyed, and it does not keep the object alive.
    QPointer<QObject> single = Qml("currentScene.getDefaultCamera()").value<QObject*>();
    const QVariantList curves = Qml("defaultCamera.getAnimCurves()").toList();
    ASSERT_FALSE(single.isNull());
    EXPECT_EQ(QQmlEngine::objectOwnership(single), QQmlEngine::JavaScriptOwnership);
    QPointer<QObject> published = Qml("defaultCamera").value<QObject*>();

    sQml->collectGarbage();
    // The collector disposes of the objects it owns through deleteLater, so they are gone only
    // once the DeferredDelete events have been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(single.isNull());
    EXPECT_FALSE(published.isNull());
    EXPECT_TRUE(curves.isEmpty());
}

TEST_F(NodeWrapperTest, SelectGoesThroughTheSceneObject)
{
    auto hips = WrapperFor(UuidOf("Hips"));
    const qint64 mark = LogMark();
    // The two arguments reach the command as eraseGroup:1 and toggleIfSelected:0.
    EXPECT_TRUE(hips->select(true, false));
    const QStringList lines = LogLinesSince(mark);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0],
        QStringLiteral("Executing scene.selectByUuid eraseGroup:1 toggleIfSelected:0 uuid:") + hips->getUUID()
            + QLatin1Char(' '));
}

} // namespace node_wrapper_test

} // namespace velk::test
