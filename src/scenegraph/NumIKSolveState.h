#pragma once

#include "maths/Real3.h"
#include "scenegraph/SGJoint.h"

#include <array>
#include <cfloat>
#include <optional>
#include <vector>

namespace velk::numik {
class Effector;
}

namespace velk::skeleton {
class Joint;
}

namespace velk::scenegraph {

// Everything a per-frame solve reads besides the joints: two solves with equal inputs from joints that still hold
// the first one's result would find the same pose. Equal means equal to the bit, since a solve is skipped only
// when nothing it reads moved at all. The effectors apart: a change of theirs is the user's own move of a target,
// a change of the rest (camera, settings) is not.
struct SolveSettings {
    double frame = 0.0;
    int maxIterations = 0;
    double maxDamping = 0.0;
    double relativeTolerance = 0.0;
    int ikMode = 0;
    int refPoseMode = 0;
    maths::Real3 camera;
    unsigned referenceRows = 0;
    unsigned referenceColumns = 0;
    std::vector<double> reference;
    // Each controlled joint and whether the solve weighs it (its "UpInfluencedByEffector").
    struct Joint {
        const SGJoint* node = nullptr;
        bool weighted = false;
        bool operator==(const Joint& other) const { return node == other.node && weighted == other.weighted; }
    };
    std::vector<Joint> joints;

    bool operator==(const SolveSettings& other) const;
    bool operator!=(const SolveSettings& other) const { return !(*this == other); }
};

// One effector as a solve reads it. Not its gain: a solve sets that from the errors it leaves, so it would tell a
// redraw that a target moved.
struct EffectorInputs {
    enum class Target { None, Position, Orientation };
    const numik::Effector* effector = nullptr;
    const skeleton::Joint* joint = nullptr;
    double weight = 0.0;
    int priority = 0;
    int upInfluence = 0;
    Target target = Target::None;
    // A position's target and offset, or an orientation's three rows.
    std::array<double, 9> values {};

    bool operator==(const EffectorInputs& other) const;
    bool operator!=(const EffectorInputs& other) const { return !(*this == other); }
};

struct SolveInputs {
    SolveSettings settings;
    std::vector<EffectorInputs> effectors;

    bool operator==(const SolveInputs& other) const
    {
        return settings == other.settings && effectors == other.effectors;
    }
    bool operator!=(const SolveInputs& other) const { return !(*this == other); }
};

// Convergence values the per-frame solve carries from one solve to the next while the frame stays, so that a drag
// goes on from where the last solve stopped; a new frame starts them afresh.
struct LoopState {
    double lastPositionError = DBL_MAX;
    float referenceDistance = 1.0f;
    float previousReferenceDistance = 0.0f;
    // Summed position and orientation error over the frames after the last multi-frame solve.
    double summedFrameError = 0.0;
    bool summedFrameErrorKnown = false;
};

// Where a solve started from: every controlled joint's start and the loop values then.
struct SolveStart {
    std::vector<SGJoint::SolveStart> joints;
    LoopState loop;
    // Taken from joints that held no solve's values: the frame's own start.
    bool frameStart = false;
};

// What the joints show of the frame's solve, read before each one.
struct JointFacts {
    std::size_t count = 0;
    // Nothing but the last solve set them since it wrote them.
    bool holdLastSolve = false;
    // They hold what the frame's first solve from the start values wrote (an undo of a drag gives it back).
    bool holdFramePose = false;
    // An undo gave back the frame's pose from before the last released edit.
    bool backBeforeRelease = false;
};

// How a per-frame solve goes on from the state it finds.
enum class SolveStep {
    // Nothing it reads moved and the joints hold the last solve's result: the pose stays.
    Keep,
    // The joints hold the frame's first result again with its inputs: the pose stays, and it is the start of the
    // next camera's solve again.
    KeepFramePose,
    // Values set at the frame (a command, an undo, a released edit): the frame's solve starts anew from them.
    Restart,
    // Only the camera or a setting moved: again from where the last solve of the user's own change started, so
    // that the pose never drifts with an orbit.
    Resume,
    // Targets moved (a drag): on from the current pose.
    GoOn,
};

// The state of one manager's solve at the frame, in one value: the frame, the solve's and the frame's start, what
// the last solve read and the loop values. Nothing else a solve reads outlives the frame.
struct FrameSolveState {
    std::optional<double> frame;
    std::optional<SolveInputs> lastSolve;
    std::optional<SolveStart> solveStart;
    std::optional<SolveStart> frameStart;
    // The inputs the frame's start was last solved with.
    std::optional<SolveInputs> frameStartInputs;
    // The frame's start and its inputs before the last released edit, for an undo back past it.
    std::optional<SolveStart> frameStartBeforeRelease;
    std::optional<SolveInputs> frameStartInputsBeforeRelease;
    LoopState loop;

    // The state of a frame just reached.
    static FrameSolveState AtFrame(double frame);
    // The pose an open or an undo gives starts a solve of its own, as a new frame does, unless it is the pose the
    // frame's solve reached, which the joints recognise; the frame's start stays for that.
    void ForgetSolves();

    // An edit is released: its pose is the frame's start from now on (the next step restarts the frame), and the
    // frame's start before it is kept for an undo back past it.
    void Release();

    // The step from this state with these inputs and joints.
    SolveStep Plan(const SolveInputs& inputs, const JointFacts& joints) const;
    // The state after `step`, which the caller has carried out on the joints: `taken` is where the solve starts
    // (for Restart and GoOn, taken from the joints once the step set them; ignored otherwise).
    void Advance(SolveStep step, const SolveInputs& inputs, const JointFacts& joints, const SolveStart& taken);
};

} // namespace velk::scenegraph
