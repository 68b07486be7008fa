// Where a joint's solve starts, and the state of a manager's per-frame solve: each one value moved by one function,
// checked as a table of transitions.

#include "scenegraph/JointStart.h"
#include "scenegraph/NumIKSolveState.h"

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velk::scenegraph::test {
namespace {

using Event = JointStart::Event;

const JointValues kFile { maths::QuatExpMap(maths::Real3(0.3, 0.0, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kSolved { maths::QuatExpMap(maths::Real3(0.7, 0.1, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kSolvedAgain { maths::QuatExpMap(maths::Real3(0.8, 0.1, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kCommand { maths::QuatExpMap(maths::Real3(0.0, 0.5, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
// The solved rotation with another translation: a six-degree joint moved by a command.
const JointValues kMoved { kSolved.rotation, maths::Real3(0.1, 0.0, 0.0) };

TEST(JointStartTest, EachEventMovesTheStartOnlyWhereTheJointWasSetByAnythingButTheSolve)
{
    const JointStart atFile { kFile, std::nullopt };
    const JointStart solved { kFile, kSolved };
    const struct {
        const char* what;
        JointStart state;
        Event event;
        JointValues inputs;
        JointStart next;
    } cases[] = {
        { "the file's values read", atFile, Event::Read, kFile, atFile },
        { "a command's value read", atFile, Event::Read, kCommand, { kCommand, std::nullopt } },
        { "a solve writes back", atFile, Event::WrittenBack, kSolved, solved },
        { "its write-back read back", solved, Event::Read, kSolved, solved },
        { "a command over the write-back", solved, Event::Read, kCommand, { kCommand, std::nullopt } },
        { "an undo giving the file's values back", solved, Event::Read, kFile, atFile },
        { "a translation set over the write-back", solved, Event::Read, kMoved, { kMoved, std::nullopt } },
        { "the next solve writes back", solved, Event::WrittenBack, kSolvedAgain, { kFile, kSolvedAgain } },
        { "the frame's start given back", solved, Event::Kept, kFile, atFile },
        { "a released drag's pose kept", solved, Event::Kept, kSolved, { kSolved, std::nullopt } },
    };
    for (const auto& row : cases) {
        EXPECT_TRUE(JointStart::Next(row.state, row.event, row.inputs) == row.next) << row.what;
    }
}

TEST(JointStartTest, InputsHoldAWriteBackOnlyWhileTheyReadIt)
{
    const JointStart solved { kFile, kSolved };
    EXPECT_TRUE(solved.HoldsWriteBack(kSolved));
    EXPECT_FALSE(solved.HoldsWriteBack(kFile));
    EXPECT_FALSE((JointStart { kFile, std::nullopt }).HoldsWriteBack(kFile));
}

SolveInputs Inputs(double frame, double cameraX, double targetX)
{
    SolveInputs inputs;
    inputs.settings.frame = frame;
    inputs.settings.camera = maths::Real3(cameraX, 1.0, 5.0);
    EffectorInputs effector;
    effector.target = EffectorInputs::Target::Position;
    effector.values[0] = targetX;
    inputs.effectors.push_back(effector);
    return inputs;
}

TEST(FrameSolveStateTest, AnEvaluationSolvesFromTheFrameStartUnlessNothingItReadsMoved)
{
    const SolveInputs read = Inputs(23.0, 0.0, 0.5);
    SolveInputs sided = read;
    sided.settings.sides.push_back(numik::BendSide { 3, maths::Real3(1.0, 0.0, 0.0) });
    const FrameSolveState fresh;
    const FrameSolveState solved = fresh.Advance(FrameSolveState::Event::Stepped, SolveStep::Solve, read);
    const struct {
        const char* what;
        FrameSolveState state;
        SolveInputs inputs;
        bool holdLastSolve;
        SolveStep step;
    } cases[] = {
        { "nothing solved yet", fresh, read, true, SolveStep::Solve },
        { "a redraw with nothing moved", solved, read, true, SolveStep::Keep },
        { "a joint set since (a command, an undo)", solved, read, false, SolveStep::Solve },
        { "another frame", solved, Inputs(24.0, 0.0, 0.5), true, SolveStep::Solve },
        { "the camera moved", solved, Inputs(23.0, 0.1, 0.5), true, SolveStep::Solve },
        { "a target moved (a drag)", solved, Inputs(23.0, 0.0, 0.6), true, SolveStep::Solve },
        { "a preferred bend set", solved, sided, true, SolveStep::Solve },
        { "after the solver was set up again", solved.Advance(FrameSolveState::Event::SolverReset), read, true,
            SolveStep::Solve },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.state.Plan(row.inputs, row.holdLastSolve), row.step) << row.what;
    }
    // What a kept pose was solved with stays; a solve remembers what it read.
    EXPECT_EQ(solved.Advance(FrameSolveState::Event::Stepped, SolveStep::Keep, Inputs(24.0, 0.0, 0.5)).lastSolve,
        std::optional<SolveInputs>(read));
    EXPECT_EQ(solved.Advance(FrameSolveState::Event::Stepped, SolveStep::Solve, sided).lastSolve,
        std::optional<SolveInputs>(sided));
}

} // namespace
} // namespace velk::scenegraph::test
