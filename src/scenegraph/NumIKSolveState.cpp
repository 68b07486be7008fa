/*
 * Decides whether an evaluation may keep the pose of the last solve or must solve the frame again.
 * Plan compares the inputs of the coming solve with the stored ones and changes nothing; Advance
 * then gives the state that follows as a new value, which the caller has to store. The equality
 * operators underneath compare doubles exactly, so that even a tiny change of an input leads to a
 * new solve.
 */
#include "scenegraph/NumIKSolveState.h"

#include "scenegraph/SGExactEquality.h"

#include <algorithm>

namespace velk::scenegraph {

namespace {

bool ExactlyEqualValues(const std::vector<double>& a, const std::vector<double>& b)
{
    // The sizes are compared first because this form of std::equal reads as many elements of b as
    // a holds, and would run past the end of a shorter b.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return ExactlyEqual(x, y); });
}

bool SameSide(const numik::BendSide& a, const numik::BendSide& b)
{
    return a.node == b.node && ExactlyEqual(a.normal, b.normal);
}

} // namespace

bool SolveSettings::operator==(const SolveSettings& other) const
{
    return ExactlyEqual(frame, other.frame) && maxIterations == other.maxIterations
        && ExactlyEqual(maxDamping, other.maxDamping) && ExactlyEqual(relativeTolerance, other.relativeTolerance)
        && ikMode == other.ikMode && refPoseMode == other.refPoseMode && referenceRows == other.referenceRows
        && referenceColumns == other.referenceColumns && ExactlyEqualValues(reference, other.reference)
        && joints == other.joints
        && std::equal(sides.begin(), sides.end(), other.sides.begin(), other.sides.end(), SameSide);
}

bool EffectorInputs::operator==(const EffectorInputs& other) const
{
    // All nine values count whatever the target kind is, so a difference in one that the kind does
    // not use also leads to a new solve.
    return effector == other.effector && joint == other.joint && ExactlyEqual(weight, other.weight)
        && priority == other.priority && upInfluence == other.upInfluence && target == other.target
        && std::equal(
            values.begin(), values.end(), other.values.begin(), [](double x, double y) { return ExactlyEqual(x, y); });
}

SolveStep FrameSolveState::Plan(const SolveInputs& inputs, bool holdLastSolve) const
{
    return holdLastSolve && lastSolve.has_value() && *lastSolve == inputs ? SolveStep::Keep : SolveStep::Solve;
}

FrameSolveState FrameSolveState::Advance(Event event, SolveStep step, const SolveInputs& inputs) const
{
    switch (event) {
    case Event::Stepped:
        // A kept step leaves the stored inputs alone: they must stay those of the solve that
        // produced the pose.
        return step == SolveStep::Solve ? FrameSolveState { inputs } : *this;
    case Event::SolverReset:
        return FrameSolveState {};
    case Event::Settled: {
        FrameSolveState settled = *this;
        if (settled.lastSolve.has_value()) {
            // Only the revisions are replaced. The settings and effectors stay as the solve read
            // them, so a change to them since then still shows up in the next Plan.
            settled.lastSolve->revisions = inputs.revisions;
        }
        return settled;
    }
    }
    return *this;
}

} // namespace velk::scenegraph
