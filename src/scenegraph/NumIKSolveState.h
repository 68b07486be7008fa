#pragma once

#include "maths/Real3.h"
#include "numik/IKManager.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velk::numik {
class Effector;
}

namespace velk::skeleton {
class Joint;
}

namespace velk::scenegraph {

class SGBaseNode;
class SGJoint;

// Everything a per-frame solve reads besides the joints' start: two solves with equal inputs from the same start
// find the same pose. Equal means equal to the bit, since a solve is skipped only when nothing it reads moved.
struct SolveSettings {
    double frame = 0.0;
    int maxIterations = 0;
    double maxDamping = 0.0;
    double relativeTolerance = 0.0;
    int ikMode = 0;
    int refPoseMode = 0;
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
    // The side each joint with a preferred bend is held on.
    std::vector<numik::BendSide> sides;

    bool operator==(const SolveSettings& other) const;
    bool operator!=(const SolveSettings& other) const { return !(*this == other); }
};

// One effector as a solve reads it.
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

// How far a node the solve reads had changed when it was read (SGBaseNode::InputRevision).
struct NodeRevision {
    const SGBaseNode* node = nullptr;
    std::uint32_t revision = 0;

    bool operator==(const NodeRevision& other) const { return node == other.node && revision == other.revision; }
};

struct SolveInputs {
    SolveSettings settings;
    std::vector<EffectorInputs> effectors;
    // The manager and every node it reads: whatever input of theirs moved (a weight, a bone's length, a scale, an
    // anatomical type, a start, a connection), even one no field above names, the frame is solved again.
    std::vector<NodeRevision> revisions;

    bool operator==(const SolveInputs& other) const
    {
        return settings == other.settings && effectors == other.effectors && revisions == other.revisions;
    }
    bool operator!=(const SolveInputs& other) const { return !(*this == other); }
};

// What an evaluation of the manager does.
enum class SolveStep {
    // Nothing the last solve read moved and every joint still holds what it wrote: the pose stays.
    Keep,
    // Solve the frame from its start: every joint from its start value, or its source's where it is driven.
    Solve,
};

// The state of one manager's per-frame solve, in one value: what its last solve read, which the joints' write-back
// then holds. Every solve starts from the frame's start, so that the pose at a frame is a function of the scene
// (start values, keys, targets, settings) and never of what was solved or shown before.
struct FrameSolveState {
    std::optional<SolveInputs> lastSolve;

    enum class Event {
        // The step was carried out with these inputs.
        Stepped,
        // The solver was set up again (a file opened, an undo, joints or effectors changed): the next evaluation
        // solves.
        SolverReset,
        // The solve's write-back has reached the nodes it read, which hold these revisions: what its own pose
        // changed in them (a child's parent transform) is no change of its inputs.
        Settled,
    };

    // The step an evaluation takes with these inputs, `holdLastSolve` telling whether every controlled joint still
    // holds the last solve's write-back.
    SolveStep Plan(const SolveInputs& inputs, bool holdLastSolve) const;
    // The state after `event`; `step` and `inputs` are those of a Stepped event, `inputs` the revisions of a Settled
    // one.
    FrameSolveState Advance(Event event, SolveStep step = SolveStep::Keep, const SolveInputs& inputs = {}) const;
};

} // namespace velk::scenegraph
