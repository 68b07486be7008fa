#pragma once

#include "command/CommandStatus.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the effector commands; the caller holds the scene mutex. A uuid that names no effector
// attached to an existing joint is warned about and changes nothing.
class EffectorImpl {
public:
    static int SetPinningMode(const std::string& uuid, int pinningMode, CommandStatus& status);
    static int SetPriority(const std::string& uuid, int priority, CommandStatus& status);
    // Clamps to [0, depth of the attached joint]: ClampedChanged when a clamped value was written, Rejected
    // when the clamped value is the one in effect.
    static int SetUpInfluence(const std::string& uuid, int value, CommandStatus& status);
    static int IncreaseUpInfluence(const std::string& uuid, CommandStatus& status);
    static int DecreaseUpInfluence(const std::string& uuid, CommandStatus& status);
    static int SetUpInfluenceToFirstBranch(const std::string& uuid, CommandStatus& status);
    static int SetUpInfluenceToRoot(const std::string& uuid, CommandStatus& status);
    // Changed when at least one selected effector's mode changed; NothingDone otherwise.
    static void SetPinningModeSelectedEffectors(int pinningMode, CommandStatus& status);
    static void SnapSelectedNumIKEffectorsToJoint(CommandStatus& status);
    static int GetPinningMode(const std::string& uuid);
    static int GetUpInfluence(const std::string& uuid);
    // True for an effector or a smart foot.
    static bool IsEffector(const std::string& uuid);
    // The attached joint's uuid, "" when the effector has none or it names no joint.
    static std::string GetAttachedJoint(const std::string& uuid);
    // The effector's keys in the order translation, rotation, pinning mode.
    static std::vector<std::string> GetKeys(const std::string& uuid);
    static const std::vector<std::string>& GetKeyableAttributes();
};

} // namespace velk::command
