#include "scenegraph/NumIKSolveState.h"

#include "scenegraph/SGExactEquality.h"

#include <algorithm>
#include <utility>

namespace velk::scenegraph {

namespace {

bool ExactlyEqualValues(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return ExactlyEqual(x, y); });
}

} // namespace

bool SolveSettings::operator==(const SolveSettings& other) const
{
    return ExactlyEqual(frame, other.frame) && maxIterations == other.maxIterations
        && ExactlyEqual(maxDamping, other.maxDamping) && ExactlyEqual(relativeTolerance, other.relativeTolerance)
        && ikMode == other.ikMode && refPoseMode == other.refPoseMode && ExactlyEqual(camera, other.camera)
        && referenceRows == other.referenceRows && referenceColumns == other.referenceColumns
        && ExactlyEqualValues(reference, other.reference) && joints == other.joints;
}

bool EffectorInputs::operator==(const EffectorInputs& other) const
{
    return effector == other.effector && joint == other.joint && ExactlyEqual(weight, other.weight)
        && priority == other.priority && upInfluence == other.upInfluence && target == other.target
        && std::equal(
            values.begin(), values.end(), other.values.begin(), [](double x, double y) { return ExactlyEqual(x, y); });
}

FrameSolveState FrameSolveState::AtFrame(double frame)
{
    FrameSolveState state;
    state.frame = frame;
    return state;
}

void FrameSolveState::ForgetSolves()
{
    loop = LoopState();
    lastSolve.reset();
    solveStart.reset();
}

void FrameSolveState::Release()
{
    frameStartBeforeRelease = frameStart;
    frameStartInputsBeforeRelease = frameStartInputs;
}

SolveStep FrameSolveState::Plan(const SolveInputs& inputs, const JointFacts& joints) const
{
    const bool sameEffectors = lastSolve.has_value() && lastSolve->effectors == inputs.effectors;
    const bool sameSettings = lastSolve.has_value() && lastSolve->settings == inputs.settings;
    if (joints.holdLastSolve && sameEffectors && sameSettings) {
        return SolveStep::Keep;
    }
    // After an undo past a released edit, the frame's pose is the one from before the release.
    const bool beforeRelease = joints.backBeforeRelease && frameStartBeforeRelease.has_value();
    const std::optional<SolveStart>& start = beforeRelease ? frameStartBeforeRelease : frameStart;
    const std::optional<SolveInputs>& startInputs = beforeRelease ? frameStartInputsBeforeRelease : frameStartInputs;
    if (start.has_value() && startInputs.has_value() && start->joints.size() == joints.count && *startInputs == inputs
        && joints.holdFramePose) {
        return SolveStep::KeepFramePose;
    }
    if (!joints.holdLastSolve) {
        return SolveStep::Restart;
    }
    if (sameEffectors && solveStart.has_value() && solveStart->joints.size() == joints.count) {
        return SolveStep::Resume;
    }
    return SolveStep::GoOn;
}

void FrameSolveState::Advance(
    SolveStep step, const SolveInputs& inputs, const JointFacts& joints, const SolveStart& taken)
{
    switch (step) {
    case SolveStep::Keep:
        return;
    case SolveStep::KeepFramePose:
        if (joints.backBeforeRelease && frameStartBeforeRelease.has_value()) {
            frameStart = std::move(frameStartBeforeRelease);
            frameStartInputs = std::move(frameStartInputsBeforeRelease);
            frameStartBeforeRelease.reset();
            frameStartInputsBeforeRelease.reset();
        }
        solveStart = frameStart;
        break;
    case SolveStep::Restart:
        loop = LoopState();
        solveStart = SolveStart { taken.joints, loop, true };
        frameStart = solveStart;
        frameStartInputs = inputs;
        break;
    case SolveStep::Resume:
        loop = solveStart->loop;
        if (solveStart->frameStart) {
            frameStartInputs = inputs;
        }
        break;
    case SolveStep::GoOn:
        solveStart = SolveStart { taken.joints, loop, false };
        break;
    }
    lastSolve = inputs;
}

} // namespace velk::scenegraph
