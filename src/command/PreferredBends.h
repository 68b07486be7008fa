#pragma once

#include "maths/QuatExpMap.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::command {

// The side each knee and elbow bends to, which every solve holds it on (a joint's "PreferredRotation"). A character
// made by the sample writer or brought in by the user may stand with straight legs and arms, from which a solve
// would bend either way; these workers give it a side. The caller holds the scene mutex.
class PreferredBends {
public:
    // The bend, off the line of the limb's upper bone, that a knee or elbow given a side takes in its preferred
    // rotation (radians): past the least bend a solve holds it at (numik::kBendSideMargin), so that the preferred
    // pose itself is one the solve keeps.
    static constexpr double kDefaultBend = 0.15;

    // Gives every knee and elbow among `joints` that has no preferred bend yet one on the side a body bends it:
    // a knee so that the ankle goes back, an elbow so that the hand comes forward, "forward" being where the feet
    // point, whatever the limb's own bend as it stands (straight, locked past straight, rolled about its bone).
    // Knees are the joints between two long bones going down, below the hips (where the chains of the limbs hanging
    // down meet); elbows between two long bones going sideways or hanging down, above the hips. Forward is where the
    // toes point, a toe being an ankle's child reached by its longest level bone, whatever heel or roll helpers the
    // ankle has beside it; a skeleton whose feet point nowhere (no toe below an ankle) gets none. Works on
    // any skeleton standing in the scene at its current pose, a character's just imported or a take's. The number
    // of joints given one.
    static int DeriveDefaults(const std::vector<std::string>& joints);

    // Whether the joint is a straight knee or elbow without a side: a solve may bend it either way.
    static bool IsStraightWithoutSide(const std::string& joint);

    // What taking the pose on screen as a joint's preferred bend did to it.
    enum class Take {
        // Its rotation now is its preferred one: bent that way, on the side it had or given its first.
        Set,
        // As Set, the child bone now on the other side of the parent bone from the side it had.
        SetOtherWay,
        // Straight now, so it keeps the side it had: a straight limb says nothing of its side.
        StraightKeptSide,
        // Straight now and without a side before: it still has none.
        StraightNoSide,
        // No bone above it (a root) or none below it (an end): nothing to bend between.
        NoBones,
    };
    struct Taken {
        std::string joint;
        std::string name;
        Take take = Take::Set;
        // Its preferred rotation was written (a Set joint may hold the pose on screen already).
        bool written = false;
    };
    // The joints' preferred rotations become their rotations now, any joint between two bones (a knee, a joint of
    // a spine or of a tail); a straight one keeps the side it had. The outcome for each joint, in order.
    static std::vector<Taken> SetFromCurrentPose(const std::vector<std::string>& joints);

    // What the user reads of "Set current as Preferred": what it set, or why it set nothing.
    struct Report {
        // Some joint took the pose on screen.
        bool taken = false;
        std::string what;
        std::string todo;
        // A Logger level: Success when every joint took the pose on the side it had.
        int level = 0;
    };
    static Report Describe(const std::vector<Taken>& outcome);

    // How the joint was turned by hand: by one command (a script's setRotation, a field of the panel) or by a move
    // of a drag of the rotate tool, which tells what it did once, as it ends (SideMoved).
    enum class Turn { ByCommand, ByDrag };
    // A joint turned by hand (a rotation of the joint itself, not an IK drag nor a sketch) that keeps a side takes
    // its preferred rotation along: the user bent it, and bends it that way from now on. Turned straight, it keeps
    // the side it had. A command that moves the side more than a few degrees says so with a Warning: turned past
    // straight to the other side, or sideways. A joint an effector or a smart foot holds keeps its side through a turn
    // that would move it more than a few degrees from `before` (the side it had when a drag began; its own by
    // default), as the IK turns it back there; a command says so.
    static void FollowRotation(const std::string& joint, Turn turn = Turn::ByCommand,
        const std::optional<maths::QuatExpMap>& before = std::nullopt);

    // What the user reads of a Warning.
    struct Words {
        std::string what;
        std::string todo;
    };
    // What moving the joint's side from where the preferred rotation `before` gave it to where its own gives it now
    // is to tell: nothing for a move of a few degrees at most.
    static std::optional<Words> SideMoved(const std::string& joint, const maths::QuatExpMap& before);

    // Whether the joint's preferred rotation is set and swings its child bone off its parent bone's line far enough
    // to give it a side (numik::kSmallestSide).
    static bool HasSide(const std::string& joint);
};

} // namespace velk::command
