/*
 * Compares a fixed table of the protocol's command names with the commands registered in the
 * engine, in both directions. AllNames flattens the table into pairs of object word and command
 * name. One test checks the table itself, the next looks up each name and runs the command found,
 * and the last goes from the registered objects back to the table and compares the totals. Names
 * on the pending list are expected to be absent, and both registry tests allow for them, so a new
 * command means changing the table and the count together.
 */
#include "jsonengine/JsonEngine.h"
#include "support/CommandHarness.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine {
namespace {

// Every command of the protocol, by object word, exactly as it is registered.
const std::vector<std::pair<const char*, std::vector<const char*>>> kCommandNames = {
    { "camera",
        { "getName", "orbit", "pan", "setFoV", "setLookAt", "setOrientation", "setOrthoWidth", "setPosition",
            "setProjection", "setZFar", "setZNear", "snap", "zoom" } },
    { "node",
        { "exists", "getAttributeInfos", "getConnectedNodes", "getInfos", "getName", "getType", "setActive",
            "setAttributeValue", "setName", "setRotation", "setRotationOrder", "setTranslation", "setVisible" } },
    { "scene",
        { "addLine", "addLineCurveEdit", "addSceneLine", "applyNextPoseInDefaultSequence",
            "applyPreviousPoseInDefaultSequence", "attachNumIKEffector", "attachSmartFoot", "checkSGNodesStatus",
            "clearDefaultKeysInACVSelectionGroup", "clearDefaultNodesSelectionGroup", "clearSceneLines", "clearStroke",
            "clicked", "connect", "copySelectedJoints", "createNew", "createNewAnnotation", "createNode", "createPose",
            "createSelectionGroup", "createTrails", "createVersion", "decreaseSelectedJointsAndEffectorsUpInfluence",
            "decreaseSelectedJointsDefaultDownInfluence", "deleteNode", "deleteSelectedKeys", "deleteSelectedNodes",
            "deselectAllKeys", "deselectByUUID", "draw3DLine", "endCurveEdit", "endSelectByRect", "endSketch",
            "exportAnimation", "getAnnotationByName", "getAnnotations", "getCameraByName", "getCameras",
            "getDefaultAnimCurvesViewSettings", "getDefaultCamera", "getDefaultCopyPasteSettings",
            "getDefaultDisplaySettings", "getDefaultFbxOptionsSettings", "getDefaultGhostsSettings",
            "getDefaultMirrorSettings", "getDefaultSceneSettings", "getDefaultSketchSettings", "getDefaultTime",
            "getDefaultToolSettings", "getJointByName", "getJoints", "getNodeByName", "getNodes", "getNumIKMaxIters",
            "goToNextFrame", "goToNextFrameInACV", "goToPlaybackEndFrame", "goToPlaybackEndFrameInACV",
            "goToPlaybackStartFrame", "goToPlaybackStartFrameInACV", "goToPreviousFrame", "goToPreviousFrameInACV",
            "importFile", "increaseSelectedJointsAndEffectorsUpInfluence", "increaseSelectedJointsDefaultDownInfluence",
            "keySelected", "loadState", "manipulateSelectedKeysAndTangents", "manipulateSelectedNodes", "mergeFile",
            "mirror", "mirrorDirection", "mirrorOperation", "mirrorReferencePlane", "moveCameraToStoredPosition",
            "moveDefaultNodesSelectionGroup", "offsetAnimCurvesView", "openFile", "pasteSelectedJoints", "redo",
            "resetSelectedJoints", "rotateSelectedNodes", "save", "saveState", "scaleAnimCurvesView",
            "scalePlaybackInACV", "selectByClick", "selectByRect", "selectByUuid", "setAcvLayerOpacity",
            "setAmbientColor", "setBackgroundDownColor", "setBackgroundUpColor", "setBrush", "setBrushThreshold",
            "setCopyPastable", "setCurrentFrame", "setCurrentPoseAsPreferredPose", "setCurrentPoseAsRefPose",
            "setCurrentPoseInDefaultSequence", "setDefaultSelectedNodesLeader", "setEffTripodsVisibility",
            "setEffectorsVisibility", "setEndFrame", "setFPS", "setFbxExportBakeMode", "setFbxExportFileFormat",
            "setFbxExportFramesRangeMode", "setFbxFileVersion", "setFbxImportCameras", "setFbxImportLights",
            "setFbxImportScaling", "setFlashlightVisibility", "setGhostsEndFrame", "setGhostsFollowingEndColor",
            "setGhostsFollowingStartColor", "setGhostsIntensity", "setGhostsPrecedingEndColor",
            "setGhostsPrecedingStartColor", "setGhostsSnapping", "setGhostsStartFrame", "setGhostsViewMode",
            "setGhostsVisibility", "setGizmosSensitivity", "setGizmosSize", "setGridVisibility", "setGroundVisibility",
            "setJointsSize", "setJointsVisibility", "setLightsVisibility", "setManipulationMode",
            "setManipulationSpace", "setMeshesVisibility", "setNumIKMaxDamping", "setNumIKMaxIters", "setNumIKMode",
            "setNumIKRelTransTolerance", "setPFIKGhostVis", "setPFIKMode", "setPartialCurveEdit",
            "setPinningModeSelectedEffectors", "setPlaybackEndFrame", "setPlaybackEndInACV", "setPlaybackSpeedFactor",
            "setPlaybackStartFrame", "setPlaybackStartInACV", "setPlayblastNumIKMaxDamping",
            "setPlayblastNumIKMaxIters", "setPlayblastNumIKRelTransTolerance", "setRefPoseMode", "setRefPoseVisibility",
            "setRxVisibilityInACV", "setRyVisibilityInACV", "setRzVisibilityInACV", "setSceneMode",
            "setSelectedJointsAnatomicalType", "setSelectedJointsAndEffectorsUpInfluenceToFirstBranch",
            "setSelectedJointsAndEffectorsUpInfluenceToRoot", "setSelectedJointsDownInfluenceToTip",
            "setSelectedJointsDownInfluenceToZero", "setSelectedJointsSketchable", "setSelectedKeysXTangentMode",
            "setSelectedKeysYTangentMode", "setSelectedKeysZTangentMode", "setSelectionFontSize", "setSendInactive",
            "setShadowsVisibility", "setSketchColor", "setSketchSketchingMode", "setSketchTrackingMode",
            "setSketchWidth", "setSkinWeightsVisibility", "setSnapping", "setStartFrame", "setStreamInactive",
            "setStreamingFPS", "setStreamingJointOrientMode", "setStreamingJointSpace", "setStreamingMode",
            "setTexturesVisibility", "setTrajectoryVisibility", "setTxVisibilityInACV", "setTyVisibilityInACV",
            "setTzVisibilityInACV", "setWireframeVisibility", "snapSelectedNumIKEffectorsToJoint", "startCurveEdit",
            "startSelectByRect", "startSketch", "switchToNextBrush", "switchToNextManipulationMode",
            "switchToNextManipulationSpace", "switchToPreviousBrush", "switchToPreviousManipulationMode",
            "switchToPreviousManipulationSpace", "toggleAutoBranch", "toggleCameraNormal", "toggleRenormalization",
            "toggleRootSelectionGroup", "toggleSelectionGroup", "toggleTwist", "toggleWindow", "translateSelectedNodes",
            "undo", "updateManipulationMode", "updateSceneGhosts", "verboseSketch", "visualizeSketch",
            "whiteBackground" } },
    { "annotation",
        { "addStroke", "clearStrokes", "saveCameraPosition", "showAnnotationPlane", "showAnnotationStrokes" } },
    { "joint",
        { "decreaseDownInfluence", "decreaseUpInfluence", "increaseDownInfluence", "increaseUpInfluence",
            "setAnatomicalType", "setDownInfluence", "setDownPinningMode", "setRotWeight", "setSketchable",
            "setTransWeight", "setUpInfluence" } },
    { "light", { "setCastLight", "setCastShadows", "setColor", "setType" } },
    { "effector", { "setPinningMode", "setPriority", "setUpInfluence" } },
    { "animlayer", { "createNew", "select" } },
    { "animLayer", { "getAll", "getCurrent" } },
    { "key",
        { "setBias", "setContinuity", "setSelectedKeysLeader", "setTension", "setXTangentMode", "setYTangentMode",
            "setZTangentMode" } },
    { "smartFoot",
        { "setBallPivotTranslation", "setFootprintScale", "setHeelPivotTranslation", "setHeelStraightAngle",
            "setMaxBendAngle", "setPinningMode", "setRoll", "setToePivotTranslation", "setToeStraightAngle",
            "setUpInfluence" } },
};

// The commands whose classes have not been built yet. Each command issue empties its share of this list.
// clang-format off
const std::set<std::string> kPending = {
};
// clang-format on

std::vector<std::pair<std::string, std::string>> AllNames()
{
    // Pairs are used because a command name alone is not unique: "createNew" belongs to both
    // "scene" and "animlayer", and "setPinningMode" to both "effector" and "smartFoot". Case
    // counts as well, since "animlayer" and "animLayer" are two object words with different
    // commands.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [word, commands] : kCommandNames) {
        for (const char* command : commands) {
            // Builds std::string copies from the table's character pointers, so later comparisons
            // go by text and not by address.
            names.emplace_back(word, command);
        }
    }
    return names;
}

// Adds nothing to the harness; it only gives these tests a suite name of their own.
class RegistryTest : public test::CommandHarness { };

// The count is written out so that a name lost from the table, or slipped into it, is noticed.
// Adding a command to the protocol means a new table entry, a new number here and a matching test
// name.
TEST_F(RegistryTest, TheNamesAreTheProtocolsTwoHundredAndSeventyNine)
{
    const auto names = AllNames();
    EXPECT_EQ(279u, names.size());
    // A set keeps one copy of each pair, so the sizes agree only if no pair is listed twice.
    const std::set<std::pair<std::string, std::string>> distinct(names.begin(), names.end());
    EXPECT_EQ(names.size(), distinct.size());
    // Joins each pair with a point, as in "camera.getName", the form in which the pending list is
    // searched.
    std::set<std::string> joined;
    for (const auto& [word, command] : names) {
        joined.insert(word + "." + command);
    }
    // A misspelt pending entry would exempt no command yet still lower the total expected by the
    // last test, so each one must match a real name. With an empty list this loop checks nothing.
    for (const std::string& pending : kPending) {
        EXPECT_EQ(1u, joined.count(pending)) << pending << " is not a command name";
    }
}

// A built command is found under its name and answers under it; a pending one is not registered.
TEST_F(RegistryTest, EveryBuiltCommandIsRegisteredAndAnswersUnderItsOwnName)
{
    JsonEngine* engine = JsonEngine::GetInstance();
    // The commands run one after another in table order within a single test, so whatever state
    // one leaves behind is there for the next.
    for (const auto& [word, command] : AllNames()) {
        const std::string name = word + "." + command;
        SCOPED_TRACE(name);
        Callback* callback = engine->FindCallback(word, command);
        // Pending names are settled before the fatal check below, which would otherwise stop the
        // test at the first command not yet built.
        if (kPending.count(name) != 0) {
            // Finding a command here means it has been built while its name is still listed as
            // pending; the message says what to change.
            EXPECT_EQ(nullptr, callback) << "registered: take it off the pending list";
            continue;
        }
        // Fatal because the callback is used right after. It ends the whole test, so the names
        // that follow a missing one are not looked at in that run.
        ASSERT_NE(nullptr, callback) << "missing from the registry";
        // The object must carry the same two words it was found under.
        EXPECT_EQ(word, callback->GetObjectWord());
        EXPECT_EQ(command, callback->GetCommandName());
        // Runs the command with no parameters at all. Many will refuse, which is fine here: the
        // success flag and the response text are not looked at. A new command must therefore cope
        // with empty parameters and still answer with a JSON object.
        const QJsonObject reply
            = QJsonDocument::fromJson(QByteArray::fromStdString(callback->Execute(Parameters()))).object();
        // Text that does not parse gives an empty object, whose missing values read as empty
        // strings, so a malformed reply fails these comparisons instead of stopping the run.
        EXPECT_EQ(QString::fromStdString(word), reply.value("object").toString());
        EXPECT_EQ(QString::fromStdString(command), reply.value("command").toString());
    }
}

// Each command object of the engine has a name of the protocol and is the one found under it, so no two share
// a name.
TEST_F(RegistryTest, EveryCommandObjectIsTheOneFoundUnderItsName)
{
    JsonEngine* engine = JsonEngine::GetInstance();
    const auto names = AllNames();
    // Kept as a set of pairs for lookup by both words at once.
    const std::set<std::pair<std::string, std::string>> known(names.begin(), names.end());
    // Starts from the registered objects, which catches what the test by name cannot: a command
    // registered under a word or name that the table does not have.
    for (Callback* callback : engine->GetCallbacks()) {
        const std::string word = callback->GetObjectWord();
        const std::string command = callback->GetCommandName();
        SCOPED_TRACE(word + "." + command);
        EXPECT_EQ(1u, known.count({ word, command })) << "not a command of the protocol";
        // Compares addresses, not names. If two objects shared a name, the lookup could return
        // only one of them and the other would fail here.
        EXPECT_EQ(callback, engine->FindCallback(word, command)) << "registered twice";
    }
    // Closes the comparison. Each object has a known name and no two share one, so equal totals
    // mean that no name is left without an object. With nothing pending the engine must hold 279 -
    // 0 = 279 objects.
    EXPECT_EQ(names.size() - kPending.size(), engine->GetCallbacks().size());
}

} // namespace
} // namespace velk::jsonengine
