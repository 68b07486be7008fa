/*
 * Turns script calls about IK solving, pinning and joint influence into named scene commands. Each
 * method hands ForwardScene a command name and a map from argument names to text, and no state is
 * changed here. Whole numbers and flags go through scene_answers, fractional values through
 * ForwardedNumber. Nothing is range-checked on the way, and apart from attachNumIKEffector the
 * methods drop whatever the command answers.
 */
#include "jsengine/JSWrapperScene.h"

#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperEffector.h"
#include "jsengine/JSWrapperSceneAnswers.h"

namespace velk::jsengine {

QVariantList JSWrapperScene::attachNumIKEffector()
{
    // "[]" and "]" alike name no effector.
    return scene_answers::Answers<JSWrapperEffector>(
        m_engine, scene_answers::UuidsIn(ForwardScene(QStringLiteral("attachNumIKEffector"), {})));
}

// Unlike attachNumIKEffector this gives the script nothing back; the outliner picks up a new foot
// from GlobalSignals::jointSmartFootAttached.
void JSWrapperScene::attachSmartFoot()
{
    ForwardScene(QStringLiteral("attachSmartFoot"), {});
}

void JSWrapperScene::snapSelectedNumIKEffectorsToJoint()
{
    ForwardScene(QStringLiteral("snapSelectedNumIKEffectorsToJoint"), {});
}

void JSWrapperScene::setNumIKMode(int numikMode)
{
    // The key is "numikmode", all in lower case, unlike the parameter. Keys are plain text that
    // the compiler cannot check, so renaming a parameter must leave its key alone.
    ForwardScene(
        QStringLiteral("setNumIKMode"), { { QStringLiteral("numikmode"), scene_answers::Integer(numikMode) } });
}

void JSWrapperScene::setNumIKMaxIters(int numikMaxIters)
{
    ForwardScene(QStringLiteral("setNumIKMaxIters"),
        { { QStringLiteral("numikMaxIters"), scene_answers::Integer(numikMaxIters) } });
}

void JSWrapperScene::setNumIKMaxDamping(double numikMaxDamping)
{
    // Damping can be a fraction such as 0.25, so it goes through ForwardedNumber and not through
    // the Integer helper used for counts and modes.
    ForwardScene(QStringLiteral("setNumIKMaxDamping"),
        { { QStringLiteral("numikMaxDamping"), ForwardedNumber(numikMaxDamping) } });
}

void JSWrapperScene::setNumIKRelTransTolerance(double numIKRelTransTolerance)
{
    ForwardScene(QStringLiteral("setNumIKRelTransTolerance"),
        { { QStringLiteral("numIKRelTransTolerance"), ForwardedNumber(numIKRelTransTolerance) } });
}

void JSWrapperScene::setPFIKMode(int PFIKMode)
{
    ForwardScene(QStringLiteral("setPFIKMode"), { { QStringLiteral("pfikmode"), scene_answers::Integer(PFIKMode) } });
}

void JSWrapperScene::setPFIKGhostVis(int PFIKGhostVis)
{
    ForwardScene(QStringLiteral("setPFIKGhostVis"),
        { { QStringLiteral("pfikGhostVis"), scene_answers::Integer(PFIKGhostVis) } });
}

void JSWrapperScene::setPlayblastNumIKMaxIters(int maxIterations)
{
    // The playblast setters use command names and keys of their own: the limit is "maxIterations"
    // here but "numikMaxIters" in setNumIKMaxIters, so the argument maps cannot be swapped.
    ForwardScene(QStringLiteral("setPlayblastNumIKMaxIters"),
        { { QStringLiteral("maxIterations"), scene_answers::Integer(maxIterations) } });
}

void JSWrapperScene::setPlayblastNumIKMaxDamping(double maxDamping)
{
    ForwardScene(QStringLiteral("setPlayblastNumIKMaxDamping"),
        { { QStringLiteral("maxDamping"), ForwardedNumber(maxDamping) } });
}

void JSWrapperScene::setPlayblastNumIKRelTransTolerance(double relTransTolerance)
{
    ForwardScene(QStringLiteral("setPlayblastNumIKRelTransTolerance"),
        { { QStringLiteral("relTransTolerance"), ForwardedNumber(relTransTolerance) } });
}

void JSWrapperScene::setPinningModeSelectedEffectors(int newPinningMode)
{
    ForwardScene(QStringLiteral("setPinningModeSelectedEffectors"),
        { { QStringLiteral("pinningMode"), scene_answers::Integer(newPinningMode) } });
}

void JSWrapperScene::decreaseSelectedJointsAndEffectorsUpInfluence()
{
    // No argument says which nodes to change or by how much; both are settled where the command
    // runs, from the selection at that time.
    ForwardScene(QStringLiteral("decreaseSelectedJointsAndEffectorsUpInfluence"), {});
}

void JSWrapperScene::increaseSelectedJointsAndEffectorsUpInfluence()
{
    ForwardScene(QStringLiteral("increaseSelectedJointsAndEffectorsUpInfluence"), {});
}

void JSWrapperScene::setSelectedJointsAndEffectorsUpInfluenceToFirstBranch()
{
    ForwardScene(QStringLiteral("setSelectedJointsAndEffectorsUpInfluenceToFirstBranch"), {});
}

void JSWrapperScene::setSelectedJointsAndEffectorsUpInfluenceToRoot()
{
    ForwardScene(QStringLiteral("setSelectedJointsAndEffectorsUpInfluenceToRoot"), {});
}

// The down-influence commands name joints alone, while the up-influence ones above cover selected
// effectors as well.
void JSWrapperScene::decreaseSelectedJointsDefaultDownInfluence()
{
    ForwardScene(QStringLiteral("decreaseSelectedJointsDefaultDownInfluence"), {});
}

void JSWrapperScene::increaseSelectedJointsDefaultDownInfluence()
{
    ForwardScene(QStringLiteral("increaseSelectedJointsDefaultDownInfluence"), {});
}

void JSWrapperScene::setSelectedJointsDownInfluenceToZero()
{
    ForwardScene(QStringLiteral("setSelectedJointsDownInfluenceToZero"), {});
}

void JSWrapperScene::setSelectedJointsDownInfluenceToTip()
{
    ForwardScene(QStringLiteral("setSelectedJointsDownInfluenceToTip"), {});
}

void JSWrapperScene::setSelectedJointsSketchable(bool sketchable)
{
    ForwardScene(QStringLiteral("setSelectedJointsSketchable"),
        { { QStringLiteral("sketchable"), scene_answers::Flag(sketchable) } });
}

void JSWrapperScene::setSelectedJointsAnatomicalType(int type)
{
    // The key is "anatomicalType" although the parameter is just type, and the number is passed on
    // without a check that it names a known type.
    ForwardScene(QStringLiteral("setSelectedJointsAnatomicalType"),
        { { QStringLiteral("anatomicalType"), scene_answers::Integer(type) } });
}

} // namespace velk::jsengine
