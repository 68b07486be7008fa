/*
 * Drives the camera, joint, effector, light, annotation and smart foot wrappers through QML
 * expressions and checks what comes out at the other end. SentBy gives the command lines that an
 * expression wrote, and Call gives the value it returned. Tests get their uuids from the skeleton
 * or from commands that create or attach nodes, build wrappers over them, then compare the command
 * text, the stored attribute, the value read back or the number of signals. Attaching an effector
 * or a smart foot works on the current selection, so the helpers for it select the joints first.
 */
#include "jsengine/BridgeFixture.h"

#include "command/AnimLayer.h"
#include "command/Camera.h"
#include "command/Effector.h"
#include "command/Joint.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "command/SmartFoot.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperAnnotation.h"
#include "jsengine/JSWrapperCamera.h"
#include "jsengine/JSWrapperEffector.h"
#include "jsengine/JSWrapperJoint.h"
#include "jsengine/JSWrapperLight.h"
#include "jsengine/JSWrapperSmartFoot.h"
#include "maths/Quaternion.h"
#include "support/SmallCharacter.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <memory>

namespace velk::test {

namespace rig_wrappers_test {

// The wrappers as QML sees them: each call is a QML expression on the wrapper published as "w".
class RigWrappersTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        // An override replaces the base method, so the bridge's own setup has to be called
        // explicitly.
        BridgeFixture::SetUp();
        // Qt.vector3d, as the interface uses it, comes with the Qt Quick module.
        QQmlComponent quick(sQml);
        // Only the import matters: it loads the module into the engine that the tests use. The
        // object it creates is deleted at once, and deleting null does nothing if the creation
        // failed.
        quick.setData("import QtQuick 2.15\nQtObject {}\n", QUrl());
        delete quick.create();
    }

    static QString AttributeText(const std::string& uuid, const char* attribute)
    {
        // The value goes from JSON through QVariant to text, so 35.5 reads "35.5" and a boolean
        // reads "true" or "false". A missing "value" entry gives an empty string.
        return command::Node::GetAttributeInfos(uuid, attribute).value(QStringLiteral("value")).toVariant().toString();
    }

    static jsengine::JSEngine* Host() { return jsengine::JSEngine::GetInstance(); }
};

// The attach command takes no joint, so the joint is made the sole selection first, and it is not
// restored afterwards. Only the first effector is returned; an empty string means none was
// attached, and callers have to check for it.
std::string AttachedEffector(const std::string& joint)
{
    command::Scene::SelectByUuids({ joint }, true, false);
    const std::vector<std::string> effectors = command::Joint::AttachNumIKEffector();
    return effectors.empty() ? std::string() : effectors.front();
}

// Left unselected, so that its icon ends in "Default".
std::string AttachedSmartFoot(const std::string& ankle, const std::string& ball)
{
    // Ankle and ball are selected together, in place of whatever was selected, because the attach
    // command takes no arguments.
    command::Scene::SelectByUuids({ ankle, ball }, true, false);
    const std::string foot = command::Joint::AttachSmartFoot();
    // An empty list that replaces the group leaves nothing selected.
    command::Scene::SelectByUuids({}, true, false);
    return foot;
}

// Every forwarding method, called from QML: the command line it writes (parameters in key order, "U" standing
// for the wrapper's uuid) and, where the command stores it, the attribute value that results.
TEST_F(RigWrappersTest, MethodsCalledFromQmlSendTheirCommandsWithTheirKeys)
{
    const std::string camera = command::Scene::GetDefaultCamera();
    const std::string joint = UuidOf("LeftElbow");
    const std::string effector = AttachedEffector(UuidOf("LeftWrist"));
    const std::string light = command::Scene::CreateLight("Key").second;
    const std::string annotation = command::Scene::CreateNewAnnotation();
    // With an empty uuid the rows below would compare against command lines that name no node, so
    // the test stops here.
    ASSERT_FALSE(effector.empty());
    ASSERT_FALSE(light.empty());
    ASSERT_FALSE(annotation.empty());
    // Must keep the same order as uuids below: the wrapper number in each row indexes both arrays.
    // The element type is QObject because the wrappers share a table but not a class.
    const std::unique_ptr<QObject> wrappers[] = {
        std::make_unique<jsengine::JSWrapperCamera>(Host(), camera),
        std::make_unique<jsengine::JSWrapperJoint>(Host(), joint),
        std::make_unique<jsengine::JSWrapperEffector>(Host(), effector),
        std::make_unique<jsengine::JSWrapperLight>(Host(), light),
        std::make_unique<jsengine::JSWrapperAnnotation>(Host(), annotation),
    };
    const std::string uuids[] = { camera, joint, effector, light, annotation };
    struct Case {
        int wrapper;
        const char* expression;
        const char* line;
        // Null when only the command line is checked; value is then unused.
        const char* attribute;
        const char* value;
    };
    // Rows run in order on the same wrappers, so one may rely on what an earlier one stored.
    // setFoV(NaN) comes right after setFoV(35.5): its command is still sent, with fov:nan, but the
    // attribute must keep 35.5. Key order is not argument order, so setColor(1, 0.5, 0.25) is
    // written b:0.25 g:0.5 r:1. Booleans are written as false and true by the light commands, but
    // as 0 and 1 by the annotation ones.
    const Case cases[] = {
        { 0, "w.snap('Left')", "camera.snap direction:Left uuid:U", nullptr, nullptr },
        { 0, "w.orbit(1.5, -2)", "camera.orbit deltaX:1.5 deltaY:-2 uuid:U", nullptr, nullptr },
        { 0, "w.pan(3, 4)", "camera.pan deltaX:3 deltaY:4 uuid:U", nullptr, nullptr },
        { 0, "w.zoom(0, 12.25)", "camera.zoom deltaX:0 deltaY:12.25 uuid:U", nullptr, nullptr },
        { 0, "w.setPosition(1, 2, 3)", "camera.setPosition uuid:U x:1 y:2 z:3", nullptr, nullptr },
        { 0, "w.setLookAt(0, 1, 0)", "camera.setLookAt uuid:U x:0 y:1 z:0", nullptr, nullptr },
        { 0, "w.setOrientation(0, 0, 0)", "camera.setOrientation rx:0 ry:0 rz:0 uuid:U", nullptr, nullptr },
        { 0, "w.setProjection(0)", "camera.setProjection projection:0 uuid:U", nullptr, nullptr },
        { 0, "w.setFoV(35.5)", "camera.setFoV fov:35.5 uuid:U", "FoV", "35.5" },
        { 0, "w.setFoV(NaN)", "camera.setFoV fov:nan uuid:U", "FoV", "35.5" },
        { 0, "w.setOrthoWidth(12)", "camera.setOrthoWidth orthoWidth:12 uuid:U", "OrthoWidth", "12" },
        { 0, "w.setZNear(0.25)", "camera.setZNear uuid:U znear:0.25", "ZNear", "0.25" },
        { 0, "w.setZFar(900)", "camera.setZFar uuid:U zfar:900", "ZFar", "900" },
        { 1, "w.setUpInfluence(2)", "joint.setUpInfluence upInfluence:2 uuid:U", nullptr, nullptr },
        { 1, "w.increaseUpInfluence()", "joint.increaseUpInfluence uuid:U", nullptr, nullptr },
        { 1, "w.decreaseUpInfluence()", "joint.decreaseUpInfluence uuid:U", nullptr, nullptr },
        { 1, "w.setDownInfluence(1)", "joint.setDownInfluence downInfluence:1 uuid:U", nullptr, nullptr },
        { 1, "w.increaseDownInfluence()", "joint.increaseDownInfluence uuid:U", nullptr, nullptr },
        { 1, "w.decreaseDownInfluence()", "joint.decreaseDownInfluence uuid:U", nullptr, nullptr },
        { 1, "w.setDownPinningMode(1)", "joint.setDownPinningMode downPinningMode:1 uuid:U", nullptr, nullptr },
        { 1, "w.setRotWeight(0.5)", "joint.setRotWeight RotWeight:0.5 uuid:U", "RotWeight", "0.5" },
        { 1, "w.setTransWeight(0.75)", "joint.setTransWeight TransWeight:0.75 uuid:U", "TransWeight", "0.75" },
        { 1, "w.setAnatomicalType(5)", "joint.setAnatomicalType anatomicalType:5 uuid:U", "AnatomicalType", "5" },
        { 2, "w.setPinningMode(1)", "effector.setPinningMode pinningMode:1 uuid:U", "PinningMode", "1" },
        { 2, "w.setUpInfluence(1)", "effector.setUpInfluence upInfluence:1 uuid:U", nullptr, nullptr },
        { 2, "w.setPriority(3)", "effector.setPriority priority:3 uuid:U", "Priority", "3" },
        { 3, "w.setType(1)", "light.setType lightType:1 uuid:U", nullptr, nullptr },
        { 3, "w.setColor(1, 0.5, 0.25)", "light.setColor b:0.25 g:0.5 r:1 uuid:U", nullptr, nullptr },
        { 3, "w.setCastShadows(false)", "light.setCastShadows castShadows:false uuid:U", "CastShadows", "false" },
        { 3, "w.setCastLight(true)", "light.setCastLight castLight:true uuid:U", "CastLight", "true" },
        { 4, "w.showAnnotationPlane(false)", "annotation.showAnnotationPlane planeVisibility:0 uuid:U",
            "PlaneVisibility", "false" },
        { 4, "w.showAnnotationPlane(true)", "annotation.showAnnotationPlane planeVisibility:1 uuid:U",
            "PlaneVisibility", "true" },
        { 4, "w.showAnnotationStrokes(false)", "annotation.showAnnotationStrokes strokesVisibility:0 uuid:U",
            "StrokesVisibility", "false" },
        { 4, "w.saveCameraPosition()", "annotation.saveCameraPosition uuid:U", nullptr, nullptr },
        { 4, "w.clearStrokes()", "annotation.clearStrokes uuid:U", nullptr, nullptr },
    };
    for (const Case& c : cases) {
        // All rows fail on the same few source lines, so the trace tells which expression was at
        // work.
        SCOPED_TRACE(c.expression);
        const QString uuid = QString::fromStdString(uuids[c.wrapper]);
        // Puts the real uuid in place of the "U" and adds the space that ends every command line,
        // since each "key:value" is followed by one.
        const QString expected
            = QString::fromLatin1(c.line).replace(QStringLiteral("uuid:U"), QStringLiteral("uuid:") + uuid)
            + QLatin1Char(' ');
        // value(0) gives an empty string when nothing was sent, so a silent method fails the
        // comparison instead of indexing past the end.
        EXPECT_EQ(SentBy(wrappers[c.wrapper].get(), QString::fromLatin1(c.expression)).value(0), expected);
        if (c.attribute) {
            EXPECT_EQ(AttributeText(uuids[c.wrapper], c.attribute), QString::fromLatin1(c.value));
        }
    }
}

TEST_F(RigWrappersTest, CameraOrientationReadsInDegreesAndIsSentInRadians)
{
    const std::string uuid = command::Scene::GetDefaultCamera();
    jsengine::JSWrapperCamera camera(Host(), uuid);
    // Starts from the identity rotation, so the first reading is zero on each axis wherever the
    // default camera was pointing.
    command::Camera::SetOrientation(uuid, maths::Quaternion());
    QVariantList degrees = Call(&camera, QStringLiteral("w.getOrientation()")).toList();
    ASSERT_EQ(degrees.size(), 3);
    for (const QVariant& component : degrees)
        EXPECT_NEAR(component.toDouble(), 0.0, 1e-9);

    // 90 * pi / 180 = 1.5707963267948966, so the conversion to radians happens before the command
    // is written.
    EXPECT_EQ(SentBy(&camera, QStringLiteral("w.setOrientation(0, 90, 0)")).value(0),
        QStringLiteral("camera.setOrientation rx:0 ry:1.5707963267948966 rz:0 uuid:") + QString::fromStdString(uuid)
            + QLatin1Char(' '));
    // Reads back what the command stored, which must be degrees again. The tolerance is wider than
    // for the identity because the angle has been through both conversions.
    degrees = Call(&camera, QStringLiteral("w.getOrientation()")).toList();
    ASSERT_EQ(degrees.size(), 3);
    EXPECT_NEAR(degrees[0].toDouble(), 0.0, 1e-6);
    EXPECT_NEAR(degrees[1].toDouble(), 90.0, 1e-6);
    EXPECT_NEAR(degrees[2].toDouble(), 0.0, 1e-6);
}

TEST_F(RigWrappersTest, CameraNameComesFromItsOwnCommandAndAnUnboundCameraHasNoUuid)
{
    jsengine::JSWrapperCamera camera(Host(), command::Scene::GetDefaultCamera());
    const QString name = QString::fromStdString(command::Node::GetName(camera.GetUuid()));
    // The camera sends camera.getName, and even a plain read like this one leaves a command line.
    EXPECT_EQ(SentBy(&camera, QStringLiteral("w.getName()")).value(0),
        QStringLiteral("camera.getName uuid:") + camera.getUUID() + QLatin1Char(' '));
    // The method and the property must both agree with the name that the node command gives for
    // the same uuid.
    EXPECT_EQ(Call(&camera, QStringLiteral("w.getName()")).toString(), name);
    EXPECT_EQ(Call(&camera, QStringLiteral("w.name")).toString(), name);

    // Built without engine or uuid, so it stands for no node; QML must still be able to read its
    // uuid and get an empty string.
    jsengine::JSWrapperCamera unbound;
    EXPECT_EQ(Call(&unbound, QStringLiteral("w.uuid")).toString(), QString());
}

TEST_F(RigWrappersTest, OnlyTheRootJointIsRootAndOnlyASixDegreeJointIsSixDoFs)
{
    // Walks the whole skeleton, so the negative cases are covered as well: isRoot must be true
    // just for a joint whose parent name is empty, and is6DoFs just for anatomicalType 7.
    for (const SmallCharacter::JointSpec& spec : SmallCharacter::Skeleton()) {
        SCOPED_TRACE(spec.name);
        jsengine::JSWrapperJoint joint(Host(), UuidOf(spec.name));
        EXPECT_EQ(Call(&joint, QStringLiteral("w.isRoot()")).toBool(), std::string(spec.parent).empty());
        EXPECT_EQ(Call(&joint, QStringLiteral("w.is6DoFs()")).toBool(), spec.anatomicalType == 7);
    }
}

TEST_F(RigWrappersTest, JointKeysArePlainNodeWrappers)
{
    const std::string wrist = UuidOf("LeftWrist");
    jsengine::JSWrapperJoint joint(Host(), wrist);
    // The joint has no keys at first, so those counted later come from the keying below.
    EXPECT_EQ(Call(&joint, QStringLiteral("w.getKeys().length")).toInt(), 0);

    command::Scene::SelectByUuids({ wrist }, true, false);
    // Keys whatever is selected, which is why the wrist is selected just before. The result must
    // be above zero, or there would be no key to look at.
    ASSERT_GT(command::AnimLayer::KeySelected(), 0);
    // The expected number comes from the command instead of being written here, so the test does
    // not depend on how many keys one keying makes.
    const int count = static_cast<int>(command::Joint::GetKeys(wrist).size());
    ASSERT_GT(count, 0);
    EXPECT_EQ(Call(&joint, QStringLiteral("w.getKeys().length")).toInt(), count);
    // A key wrapper would have the tension property.
    EXPECT_TRUE(Call(&joint, QStringLiteral("w.getKeys()[0].tension === undefined")).toBool());
    // The first wrapper must match the first uuid of the command's list, so the order is checked
    // along with the content.
    EXPECT_EQ(Call(&joint, QStringLiteral("w.getKeys()[0].uuid")).toString(),
        QString::fromStdString(command::Joint::GetKeys(wrist).front()));
}

TEST_F(RigWrappersTest, EffectorPinningModeIsReadFromTheNodeAtOnce)
{
    const std::string uuid = AttachedEffector(UuidOf("RightWrist"));
    ASSERT_FALSE(uuid.empty());
    jsengine::JSWrapperEffector effector(Host(), uuid);
    // Each mode differs from the one before it, so an answer left over from the previous pass
    // would fail. No events are processed between the write and the read.
    for (int mode : { 0, 2, 1, 3 }) {
        Call(&effector, QStringLiteral("w.setPinningMode(%1)").arg(mode));
        EXPECT_EQ(Call(&effector, QStringLiteral("w.getPinningMode()")).toInt(), mode);
    }
}

// Writes go through the command and notifications come back from the bus: every live wrapper of the foot
// hears a change, and a write of the value in force notifies nobody.
TEST_F(RigWrappersTest, SmartFootPropertiesNotifyEveryWrapperOfTheirFootOnly)
{
    const std::string left = AttachedSmartFoot(UuidOf("LeftAnkle"), UuidOf("LeftBall"));
    const std::string right = AttachedSmartFoot(UuidOf("RightAnkle"), UuidOf("RightBall"));
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    // Two wrappers share the left foot and one stands for the right, so a change written through
    // the first must reach the second and leave the third silent.
    jsengine::JSWrapperSmartFoot written(Host(), left);
    jsengine::JSWrapperSmartFoot other(Host(), left);
    jsengine::JSWrapperSmartFoot elsewhere(Host(), right);

    struct Case {
        const char* property;
        const char* value;
        // SIGNAL() turns the signature into text that QSignalSpy accepts, which lets the table
        // hold it as a plain string. A wrong name would show only at run time, as a spy that
        // counts nothing.
        const char* signal;
    };
    // The values are QML source, pasted into both the assignment and the comparison. Each must
    // differ from the value the foot already has, or the first write would notify nobody. The
    // fractions used, such as 12.5, -0.25 and 0.125, are exact in binary, so they survive being
    // held in single precision.
    const Case cases[] = {
        { "roll", "12.5", SIGNAL(rollChanged()) },
        { "maxBendAngle", "40", SIGNAL(maxBendAngleChanged()) },
        { "heelStraightAngle", "20", SIGNAL(heelStraightAngleChanged()) },
        { "toeStraightAngle", "25", SIGNAL(toeStraightAngleChanged()) },
        { "footprintScale", "1.5", SIGNAL(footprintScaleChanged()) },
        { "heelPivotTranslation", "Qt.vector3d(0.5, -0.25, 1)", SIGNAL(heelPivotTranslationChanged()) },
        { "ballPivotTranslation", "Qt.vector3d(0.125, 0, 2)", SIGNAL(ballPivotTranslationChanged()) },
        { "toePivotTranslation", "Qt.vector3d(-1, 0.75, 0)", SIGNAL(toePivotTranslationChanged()) },
        { "pinningMode", "1", SIGNAL(pinningModeChanged()) },
        { "upInfluence", "1", SIGNAL(upInfluenceChanged()) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // New spies for every property, so that each count starts at zero.
        QSignalSpy writtenSpy(&written, c.signal);
        QSignalSpy otherSpy(&other, c.signal);
        QSignalSpy elsewhereSpy(&elsewhere, c.signal);
        const QString property = QString::fromLatin1(c.property);
        const QString value = QString::fromLatin1(c.value);
        Call(&written, QStringLiteral("w.%1 = %2").arg(property, value));
        EXPECT_EQ(writtenSpy.count(), 1);
        EXPECT_EQ(otherSpy.count(), 1);
        EXPECT_EQ(elsewhereSpy.count(), 0);
        // Read through the wrapper that was not written to. The comparison is made in QML so that
        // one expression serves both numbers and vectors, whose components are compared there.
        EXPECT_TRUE(Call(&other, QStringLiteral("w.%1 == %2").arg(property, value)).toBool())
            << Call(&other, QStringLiteral("w.%1").arg(property)).toString().toStdString();

        // Writes the same value again: the counts cover both writes and must stay at 1.
        Call(&written, QStringLiteral("w.%1 = %2").arg(property, value));
        EXPECT_EQ(writtenSpy.count(), 1);
        EXPECT_EQ(otherSpy.count(), 1);
    }
}

TEST_F(RigWrappersTest, SmartFootPinningModeChangeAlsoRedrawsItsIcon)
{
    const std::string uuid = AttachedSmartFoot(UuidOf("LeftAnkle"), UuidOf("LeftBall"));
    ASSERT_FALSE(uuid.empty());
    jsengine::JSWrapperSmartFoot foot(Host(), uuid);
    // Gives the foot a known mode before the spies exist, so it does not matter whether this write
    // notifies.
    Call(&foot, QStringLiteral("w.pinningMode = 0"));
    EXPECT_EQ(Call(&foot, QStringLiteral("w.icon")).toString(), QStringLiteral("svSmartFootNoneDefault"));
    QSignalSpy icon(&foot, &jsengine::JSWrapperNode::iconChanged);
    QSignalSpy mode(&foot, &jsengine::JSWrapperSmartFoot::pinningModeChanged);
    Call(&foot, QStringLiteral("w.pinningMode = 2"));
    EXPECT_EQ(mode.count(), 1);
    // The icon depends on the mode, here going from the "None" one to the "R" one, so a mode
    // change has to emit iconChanged too or the interface would keep showing the old icon.
    EXPECT_EQ(icon.count(), 1);
    EXPECT_EQ(Call(&foot, QStringLiteral("w.icon")).toString(), QStringLiteral("svSmartFootRDefault"));
}

TEST_F(RigWrappersTest, StrokesFromQmlTravelAsArraysOfTheirValues)
{
    const std::string uuid = command::Scene::CreateNewAnnotation();
    ASSERT_FALSE(uuid.empty());
    jsengine::JSWrapperAnnotation annotation(Host(), uuid);
    // Each pair is a QML argument and the text it must become, without spaces. An element that is
    // not an array keeps its place as an empty one, so [5, [1, 2, 3, 4]] gives [[],[1,2,3,4]].
    // Numbers are written by value, so 1e3 becomes 1000, while fractions and negative numbers are
    // kept.
    const std::pair<const char*, const char*> cases[] = {
        { "[[10, 20, 14, 25]]", "[[10,20,14,25]]" },
        { "[[10, 20, 14, 25], [14, 25, 19, 31]]", "[[10,20,14,25],[14,25,19,31]]" },
        { "[]", "[]" },
        { "[5, [1, 2, 3, 4]]", "[[],[1,2,3,4]]" },
        { "[[12.5, -3, 0, 1e3]]", "[[12.5,-3,0,1000]]" },
    };
    for (const auto& [stroke, text] : cases) {
        SCOPED_TRACE(stroke);
        // The stroke comes before the uuid because parameters are written in key order.
        EXPECT_EQ(SentBy(&annotation, QStringLiteral("w.addStroke(%1)").arg(QLatin1String(stroke))).value(0),
            QStringLiteral("annotation.addStroke stroke:") + QLatin1String(text) + QStringLiteral(" uuid:")
                + annotation.getUUID() + QLatin1Char(' '));
    }
}

} // namespace rig_wrappers_test

} // namespace velk::test
