#pragma once

#include "command/CommandStatus.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the key-property commands: a key's time, its TCB parameters and its tangent modes, and the
// node a key animates. A worker takes no lock: its caller holds the scene mutex. A uuid that names no key finds
// no attribute: the getters give their missing value and the setters store nothing.
class KeyImpl {
public:
    // The largest finite double when the node or the attribute is missing.
    static double GetTension(const std::string& keyUuid);
    static double GetContinuity(const std::string& keyUuid);
    static double GetBias(const std::string& keyUuid);
    // A value in [-1, 1] is stored (Changed); anything else is refused with a Warning (Rejected). The value
    // stored afterwards.
    static double SetTension(const std::string& keyUuid, double value, CommandStatus& status);
    static double SetContinuity(const std::string& keyUuid, double value, CommandStatus& status);
    static double SetBias(const std::string& keyUuid, double value, CommandStatus& status);

    // -1 when the node or the attribute is missing.
    static int GetXTangentMode(const std::string& keyUuid);
    static int GetYTangentMode(const std::string& keyUuid);
    static int GetZTangentMode(const std::string& keyUuid);
    // Modes 0 to 4; others are refused with a Warning. The mode stored afterwards.
    static int SetXTangentMode(const std::string& keyUuid, int mode, CommandStatus& status);
    static int SetYTangentMode(const std::string& keyUuid, int mode, CommandStatus& status);
    static int SetZTangentMode(const std::string& keyUuid, int mode, CommandStatus& status);
    // Each key on its own; Changed when at least one key changed. The mode given.
    static int SetSelectedKeysXTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status);
    static int SetSelectedKeysYTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status);
    static int SetSelectedKeysZTangentMode(const std::vector<std::string>& keyUuids, int mode, CommandStatus& status);

    // The curve view's key shown in the properties panel, whether or not it is selected or exists.
    static void SetSelectedKeysLeader(const std::string& keyUuid);

    // Moves every key that stands farther than 1e-5 from the frame onto it (Changed); NothingDone when all
    // stand there already. A frame that is not a finite number or is negative, or that another key of a
    // moved key's curve already holds, is refused with a Warning for the whole list (Rejected).
    static void SetTime(const std::vector<std::string>& keyUuids, double frame, CommandStatus& status);

    // The node whose LocalTranslation or LocalRotation the stack of the key's curve drives, or "".
    static std::string GetAnimatedNode(const std::string& keyUuid);
};

} // namespace velk::command
