/*
 * Declares the callbacks through which solver, reference-pose and influence requests are carried
 * out, one class per command. Each class adds a default constructor and an override of Execute to
 * Callback and no data member, so an object keeps nothing of its own between two requests. A
 * request enters as the Parameters map and leaves as the reply string that Execute returns. The
 * classes are final and do not refer to one another, so a change to one leaves the others as they
 * are.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that tune the IK solver, the per-frame solve and the reference pose, and those that change
// the selected joints' and effectors' influences, type, sketchability and pinning.
namespace velk::jsonengine::scene {

class SetNumIKMode final : public Callback {
public:
    SetNumIKMode();
    std::string Execute(const Parameters& parameters) override;
};

// Iterations, damping and translation tolerance are three separate commands, so a caller can send
// one without having to repeat the other two.
class SetNumIKMaxIters final : public Callback {
public:
    SetNumIKMaxIters();
    std::string Execute(const Parameters& parameters) override;
};

class SetNumIKMaxDamping final : public Callback {
public:
    SetNumIKMaxDamping();
    std::string Execute(const Parameters& parameters) override;
};

class SetNumIKRelTransTolerance final : public Callback {
public:
    SetNumIKRelTransTolerance();
    std::string Execute(const Parameters& parameters) override;
};

// The playblast settings have classes of their own beside the three above. No base is shared below
// Callback, so a change to how one of the pair reads or answers has to be made in its counterpart
// too if they are to stay alike.
class SetPlayblastNumIKMaxIters final : public Callback {
public:
    SetPlayblastNumIKMaxIters();
    std::string Execute(const Parameters& parameters) override;
};

class SetPlayblastNumIKMaxDamping final : public Callback {
public:
    SetPlayblastNumIKMaxDamping();
    std::string Execute(const Parameters& parameters) override;
};

class SetPlayblastNumIKRelTransTolerance final : public Callback {
public:
    SetPlayblastNumIKRelTransTolerance();
    std::string Execute(const Parameters& parameters) override;
};

class SetPFIKMode final : public Callback {
public:
    SetPFIKMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetPFIKGhostVis final : public Callback {
public:
    SetPFIKGhostVis();
    std::string Execute(const Parameters& parameters) override;
};

class SetRefPoseMode final : public Callback {
public:
    SetRefPoseMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetRefPoseVisibility final : public Callback {
public:
    SetRefPoseVisibility();
    std::string Execute(const Parameters& parameters) override;
};

// Carries no list of effectors in its interface: like the other commands on the selection, it gets
// nothing but the parameters.
class SetPinningModeSelectedEffectors final : public Callback {
public:
    SetPinningModeSelectedEffectors();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedJointsAnatomicalType final : public Callback {
public:
    SetSelectedJointsAnatomicalType();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedJointsSketchable final : public Callback {
public:
    SetSelectedJointsSketchable();
    std::string Execute(const Parameters& parameters) override;
};

// The reach of the upward influence is part of the command name: first branch here, root in the
// next class. They are two types rather than one with a switch.
class SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch final : public Callback {
public:
    SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedJointsAndEffectorsUpInfluenceToRoot final : public Callback {
public:
    SetSelectedJointsAndEffectorsUpInfluenceToRoot();
    std::string Execute(const Parameters& parameters) override;
};

// Downward influence is split in the same way, tip here and zero in the next class, and both names
// speak of joints alone, without effectors.
class SetSelectedJointsDownInfluenceToTip final : public Callback {
public:
    SetSelectedJointsDownInfluenceToTip();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedJointsDownInfluenceToZero final : public Callback {
public:
    SetSelectedJointsDownInfluenceToZero();
    std::string Execute(const Parameters& parameters) override;
};

class SnapSelectedNumIKEffectorsToJoint final : public Callback {
public:
    SnapSelectedNumIKEffectorsToJoint();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
