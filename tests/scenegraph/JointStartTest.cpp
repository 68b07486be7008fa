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
using Which = JointStart::Inputs;

const JointValues kFile { maths::QuatExpMap(maths::Real3(0.3, 0.0, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kSolved { maths::QuatExpMap(maths::Real3(0.7, 0.1, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kSolvedAgain { maths::QuatExpMap(maths::Real3(0.8, 0.1, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
const JointValues kCommand { maths::QuatExpMap(maths::Real3(0.0, 0.5, 0.0)), maths::Real3(0.0, 0.0, 0.0) };
// The solved rotation with another translation: a six-degree joint moved by a command.
const JointValues kMoved { kSolved.rotation, maths::Real3(0.1, 0.0, 0.0) };
// A six-degree joint's solve, which moved both.
const JointValues kSolvedSix { kSolved.rotation, maths::Real3(0.4, -0.9, 0.0) };

JointStart At(const JointValues& start)
{
    return JointStart { start, std::nullopt, std::nullopt };
}

JointStart Over(const JointValues& start, const JointValues& written)
{
    return JointStart { start, written.rotation, written.translation };
}

TEST(JointStartTest, EachEventMovesTheStartOnlyWhereTheJointWasSetByAnythingButTheSolve)
{
    const JointStart atFile = At(kFile);
    const JointStart solved = Over(kFile, kSolved);
    const JointStart solvedSix = Over(kFile, kSolvedSix);
    const struct {
        const char* what;
        JointStart state;
        Event event;
        Which which;
        JointValues inputs;
        JointStart next;
    } cases[] = {
        { "the file's values read", atFile, Event::Read, Which::Both, kFile, atFile },
        { "a command's value read", atFile, Event::Read, Which::Both, kCommand, At(kCommand) },
        { "a solve writes back", atFile, Event::WrittenBack, Which::Both, kSolved, solved },
        { "its write-back read back", solved, Event::Read, Which::Both, kSolved, solved },
        { "a command's rotation over the write-back", solved, Event::Read, Which::Both, kCommand,
            { { kCommand.rotation, kFile.translation }, std::nullopt, kSolved.translation } },
        { "an undo giving the file's rotation back", solved, Event::Read, Which::Both, kFile,
            { kFile, std::nullopt, kSolved.translation } },
        // The rotation was never set: its start stays the file's, not the solve's.
        { "a translation set over the write-back", solved, Event::Read, Which::Both, kMoved,
            { { kFile.rotation, kMoved.translation }, kSolved.rotation, std::nullopt } },
        { "the next solve writes back", solved, Event::WrittenBack, Which::Both, kSolvedAgain,
            Over(kFile, kSolvedAgain) },
        { "the frame's start given back", solved, Event::Kept, Which::Both, kFile, atFile },
        { "a released drag's pose kept", solved, Event::Kept, Which::Both, kSolved, At(kSolved) },
        // A write of the value the input holds: the pose baked.
        { "the rotation shown written to the joint", solved, Event::Kept, Which::Rotation, kSolved,
            { { kSolved.rotation, kFile.translation }, std::nullopt, kSolved.translation } },
        { "the translation shown written to the joint", solvedSix, Event::Kept, Which::Translation, kSolvedSix,
            { { kFile.rotation, kSolvedSix.translation }, kSolvedSix.rotation, std::nullopt } },
        // An undo of a turn writes the rotation alone: the translation a solve moved is still no start.
        { "an undo writes the rotation of a six-degree joint", solvedSix, Event::Kept, Which::Rotation,
            { kFile.rotation, kSolvedSix.translation }, { kFile, std::nullopt, kSolvedSix.translation } },
    };
    for (const auto& row : cases) {
        EXPECT_TRUE(JointStart::Next(row.state, row.event, row.inputs, row.which) == row.next) << row.what;
    }
}

TEST(JointStartTest, InputsHoldAWriteBackOnlyWhileTheyReadIt)
{
    const JointStart solved = Over(kFile, kSolvedSix);
    EXPECT_TRUE(solved.HoldsWriteBack(kSolvedSix));
    EXPECT_FALSE(solved.HoldsWriteBack(kFile));
    EXPECT_FALSE(At(kFile).HoldsWriteBack(kFile));
    // One input set since: the joint no longer shows the solve, yet still shows something other than its start.
    EXPECT_FALSE(solved.HoldsWriteBack(kMoved));
    EXPECT_TRUE(solved.HoldsAnyWriteBack(kMoved));
    EXPECT_FALSE(solved.HoldsAnyWriteBack(kFile));
}

SolveInputs Inputs(double frame, double targetX)
{
    SolveInputs inputs;
    inputs.settings.frame = frame;
    EffectorInputs effector;
    effector.target = EffectorInputs::Target::Position;
    effector.values[0] = targetX;
    inputs.effectors.push_back(effector);
    return inputs;
}

TEST(FrameSolveStateTest, AnEvaluationSolvesFromTheFrameStartUnlessNothingItReadsMoved)
{
    SolveInputs read = Inputs(23.0, 0.5);
    // A node read, as the manager names it; only its revision counts here.
    const SGBaseNode* node = nullptr;
    read.revisions = { { node, 7 } };
    SolveInputs sided = read;
    sided.settings.sides.push_back(numik::BendSide { 3, maths::Real3(1.0, 0.0, 0.0) });
    SolveInputs revised = read;
    revised.revisions = { { node, 8 } };
    const FrameSolveState fresh;
    const FrameSolveState solved = fresh.Advance(FrameSolveState::Event::Stepped, SolveStep::Solve, read);
    // Its own write-back moved what the nodes read of one another: that is where the frame stands now.
    const FrameSolveState settled = solved.Advance(FrameSolveState::Event::Settled, SolveStep::Keep, revised);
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
        { "another frame", solved, Inputs(24.0, 0.5), true, SolveStep::Solve },
        { "a target moved (a drag)", solved, Inputs(23.0, 0.6), true, SolveStep::Solve },
        { "a preferred bend set", solved, sided, true, SolveStep::Solve },
        // A weight, a bone's length, an anatomical type: an input no field above names.
        { "an input of a joint it reads changed", solved, revised, true, SolveStep::Solve },
        { "a redraw after its write-back settled", settled, revised, true, SolveStep::Keep },
        { "a change after its write-back settled", settled, read, true, SolveStep::Solve },
        { "after the solver was set up again", solved.Advance(FrameSolveState::Event::SolverReset), read, true,
            SolveStep::Solve },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.state.Plan(row.inputs, row.holdLastSolve), row.step) << row.what;
    }
    // What a kept pose was solved with stays; a solve remembers what it read.
    EXPECT_EQ(solved.Advance(FrameSolveState::Event::Stepped, SolveStep::Keep, Inputs(24.0, 0.5)).lastSolve,
        std::optional<SolveInputs>(read));
    EXPECT_EQ(solved.Advance(FrameSolveState::Event::Stepped, SolveStep::Solve, sided).lastSolve,
        std::optional<SolveInputs>(sided));
}

} // namespace
} // namespace velk::scenegraph::test
