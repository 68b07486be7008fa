#pragma once

#include <string>

namespace velk::command {

// The public effector commands: each locks the scene mutex around its worker of EffectorImpl, then takes its
// follow-up steps outside the mutex. They apply to smart feet too, which are effectors.
class Effector {
public:
    // The mode in effect after the call. A change rebuilds the solvers and makes a version.
    static int SetPinningMode(const std::string& uuid, int pinningMode);
    static int SetPriority(const std::string& uuid, int priority);
    // The value asked for; clamped to [0, depth of the attached joint].
    static int SetUpInfluence(const std::string& uuid, int upInfluence);
    // The selected effectors (smart feet excluded); returns the mode asked for.
    static int SetPinningModeSelectedEffectors(int pinningMode);
    static void SnapSelectedNumIKEffectorsToJoint();
    // TR (3) when the uuid names no effector.
    static int GetPinningMode(const std::string& uuid);
    // -1 when the uuid names no effector.
    static int GetUpInfluence(const std::string& uuid);
};

} // namespace velk::command
