/*
 * Scripts call the solver, effector and influence methods of the current scene, and the tests
 * check what leaves the script side and what comes back from it. The first test compares the
 * command text sent for a table of calls, without looking at the effect on the scene. The second
 * selects joints, attaches effectors through a script and checks that the returned wrappers match
 * the nodes made in the scene. Both lean on the shared fixture for running a script and for
 * finding a node's uuid by its name.
 */
#include "jsengine/SceneCallFixture.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "jsengine/JSWrapperEffector.h"

namespace velk::test {

namespace scene_solver_settings_test {

using SceneSolverSettingsTest = SceneCallFixture;

// The keys are spelled unevenly, so they are compared literally: numikmode and pfikmode are all
// lower case, pfikGhostVis is not, and the playblast setters send maxIterations where the
// interactive one sends numikMaxIters. A key changed on the sending side alone would show up here.
TEST_F(SceneSolverSettingsTest, CommandsSentCarryTheirKeys)
{
    // The expected text is object.command, a blank, then key:value with a closing blank, so a call
    // without parameters still ends in one. Numbers travel in short form: 0.00005 becomes 5e-05,
    // while 0.0002 stays 0.0002. Booleans travel as the words true and false.
    ExpectSends({
        { "currentScene.attachNumIKEffector()", "scene.attachNumIKEffector " },
        { "currentScene.attachSmartFoot()", "scene.attachSmartFoot " },
        { "currentScene.snapSelectedNumIKEffectorsToJoint()", "scene.snapSelectedNumIKEffectorsToJoint " },
        { "currentScene.setNumIKMode(1)", "scene.setNumIKMode numikmode:1 " },
        { "currentScene.setNumIKMaxIters(25)", "scene.setNumIKMaxIters numikMaxIters:25 " },
        { "currentScene.setNumIKMaxDamping(0.25)", "scene.setNumIKMaxDamping numikMaxDamping:0.25 " },
        { "currentScene.setNumIKMaxDamping(0.00005)", "scene.setNumIKMaxDamping numikMaxDamping:5e-05 " },
        { "currentScene.setNumIKRelTransTolerance(0.001)",
            "scene.setNumIKRelTransTolerance numIKRelTransTolerance:0.001 " },
        { "currentScene.setPFIKMode(1)", "scene.setPFIKMode pfikmode:1 " },
        { "currentScene.setPFIKGhostVis(0)", "scene.setPFIKGhostVis pfikGhostVis:0 " },
        { "currentScene.setPlayblastNumIKMaxIters(300)", "scene.setPlayblastNumIKMaxIters maxIterations:300 " },
        { "currentScene.setPlayblastNumIKMaxDamping(0.5)", "scene.setPlayblastNumIKMaxDamping maxDamping:0.5 " },
        { "currentScene.setPlayblastNumIKRelTransTolerance(0.0002)",
            "scene.setPlayblastNumIKRelTransTolerance relTransTolerance:0.0002 " },
        { "currentScene.setPinningModeSelectedEffectors(3)", "scene.setPinningModeSelectedEffectors pinningMode:3 " },
        { "currentScene.decreaseSelectedJointsAndEffectorsUpInfluence()",
            "scene.decreaseSelectedJointsAndEffectorsUpInfluence " },
        { "currentScene.increaseSelectedJointsAndEffectorsUpInfluence()",
            "scene.increaseSelectedJointsAndEffectorsUpInfluence " },
        { "currentScene.setSelectedJointsAndEffectorsUpInfluenceToFirstBranch()",
            "scene.setSelectedJointsAndEffectorsUpInfluenceToFirstBranch " },
        { "currentScene.setSelectedJointsAndEffectorsUpInfluenceToRoot()",
            "scene.setSelectedJointsAndEffectorsUpInfluenceToRoot " },
        { "currentScene.decreaseSelectedJointsDefaultDownInfluence()",
            "scene.decreaseSelectedJointsDefaultDownInfluence " },
        { "currentScene.increaseSelectedJointsDefaultDownInfluence()",
            "scene.increaseSelectedJointsDefaultDownInfluence " },
        { "currentScene.setSelectedJointsDownInfluenceToZero()", "scene.setSelectedJointsDownInfluenceToZero " },
        { "currentScene.setSelectedJointsDownInfluenceToTip()", "scene.setSelectedJointsDownInfluenceToTip " },
        { "currentScene.setSelectedJointsSketchable(false)", "scene.setSelectedJointsSketchable sketchable:false " },
        { "currentScene.setSelectedJointsAnatomicalType(5)",
            "scene.setSelectedJointsAnatomicalType anatomicalType:5 " },
    });
}

// The answer is a list of wrapper objects in the order in which the joints were selected, one for
// each effector made by the call. It is empty when the call makes none.
TEST_F(SceneSolverSettingsTest, AttachNumIKEffectorWrapsEachNewEffectorInOrder)
{
    const std::string wrist = UuidOf("LeftWrist");
    const std::string elbow = UuidOf("RightElbow");
    // The wrist goes first, and the expected table below relies on that order.
    command::Scene::SelectByUuids({ wrist, elbow }, true, false);
    const QVariantList effectors = Qml(QStringLiteral("currentScene.attachNumIKEffector()")).toList();
    // This must stop the test on a wrong size, because the loop below indexes entries 0 and 1.
    ASSERT_EQ(effectors.size(), 2);
    // An effector is found by the joint's name followed by _NumIKEffector, so LeftWrist gives
    // LeftWrist_NumIKEffector.
    const std::pair<int, const char*> expected[]
        = { { 0, "LeftWrist_NumIKEffector" }, { 1, "RightElbow_NumIKEffector" } };
    for (const auto& [index, name] : expected) {
        // The cast gives null when the entry is no object or wraps another kind of node, and the
        // check that follows keeps the uuid from being read through it.
        auto* effector = qobject_cast<jsengine::JSWrapperEffector*>(effectors[index].value<QObject*>());
        ASSERT_NE(effector, nullptr) << name;
        EXPECT_EQ(effector->GetUuid(), UuidOf(name));
    }
    // The joints carry effectors now: the command makes none and answers "]".
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.attachNumIKEffector().length === 0")).toBool());
    // With nothing selected the answer is again an empty list, not null or undefined: reading
    // length from either would throw in the script.
    command::Scene::DeselectAll();
    EXPECT_TRUE(Qml(QStringLiteral("currentScene.attachNumIKEffector().length === 0")).toBool());
}

} // namespace scene_solver_settings_test

} // namespace velk::test
