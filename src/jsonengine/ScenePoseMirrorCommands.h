/*
 * Declares the callback classes for work on the selected joints, for mirroring and for poses. All
 * of them follow one pattern: the constructor describes the command to the Callback base, and
 * Execute takes the parameters and returns the reply as text. They declare no fields, so
 * selection, mirror settings and the place in the pose sequence are kept by the command layer, and
 * one command affects the next only through it.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that act on the rig through the selection (effectors, smart feet, influences, copy, paste
// and reset), mirror the pose and walk the stored poses.
namespace velk::jsonengine::scene {

// The only class here whose reply is a list of uuids, put together by a helper in the source file.
class AttachNumIKEffector final : public Callback {
public:
    AttachNumIKEffector();
    std::string Execute(const Parameters& parameters) override;
};

class AttachSmartFoot final : public Callback {
public:
    AttachSmartFoot();
    std::string Execute(const Parameters& parameters) override;
};

// The four influence classes form two pairs of increase and decrease; none of them reads a
// parameter.
class IncreaseSelectedJointsAndEffectorsUpInfluence final : public Callback {
public:
    IncreaseSelectedJointsAndEffectorsUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class DecreaseSelectedJointsAndEffectorsUpInfluence final : public Callback {
public:
    DecreaseSelectedJointsAndEffectorsUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class IncreaseSelectedJointsDefaultDownInfluence final : public Callback {
public:
    IncreaseSelectedJointsDefaultDownInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class DecreaseSelectedJointsDefaultDownInfluence final : public Callback {
public:
    DecreaseSelectedJointsDefaultDownInfluence();
    std::string Execute(const Parameters& parameters) override;
};

// Copy and paste are separate objects that share nothing directly; what was copied is kept behind
// command::Scene.
class CopySelectedJoints final : public Callback {
public:
    CopySelectedJoints();
    std::string Execute(const Parameters& parameters) override;
};

class PasteSelectedJoints final : public Callback {
public:
    PasteSelectedJoints();
    std::string Execute(const Parameters& parameters) override;
};

class ResetSelectedJoints final : public Callback {
public:
    ResetSelectedJoints();
    std::string Execute(const Parameters& parameters) override;
};

// Reads three keys in a fixed order, which decides the one reported when several are missing.
class SetCopyPastable final : public Callback {
public:
    SetCopyPastable();
    std::string Execute(const Parameters& parameters) override;
};

// Triggers the mirroring, while the three classes after it only change how it is set up.
class Mirror final : public Callback {
public:
    Mirror();
    std::string Execute(const Parameters& parameters) override;
};

class MirrorDirection final : public Callback {
public:
    MirrorDirection();
    std::string Execute(const Parameters& parameters) override;
};

class MirrorOperation final : public Callback {
public:
    MirrorOperation();
    std::string Execute(const Parameters& parameters) override;
};

class MirrorReferencePlane final : public Callback {
public:
    MirrorReferencePlane();
    std::string Execute(const Parameters& parameters) override;
};

class CreatePose final : public Callback {
public:
    CreatePose();
    std::string Execute(const Parameters& parameters) override;
};

class SetCurrentPoseAsRefPose final : public Callback {
public:
    SetCurrentPoseAsRefPose();
    std::string Execute(const Parameters& parameters) override;
};

// Its reply can be a failure that carries the reason, so a caller should look at the flag and not
// only at the text.
class SetCurrentPoseAsPreferredPose final : public Callback {
public:
    SetCurrentPoseAsPreferredPose();
    std::string Execute(const Parameters& parameters) override;
};

class SetCurrentPoseInDefaultSequence final : public Callback {
public:
    SetCurrentPoseInDefaultSequence();
    std::string Execute(const Parameters& parameters) override;
};

// Moves relative to a place it does not hold itself, so the outcome depends on the pose commands
// run before it.
class ApplyNextPoseInDefaultSequence final : public Callback {
public:
    ApplyNextPoseInDefaultSequence();
    std::string Execute(const Parameters& parameters) override;
};

class ApplyPreviousPoseInDefaultSequence final : public Callback {
public:
    ApplyPreviousPoseInDefaultSequence();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
