#pragma once

#include "command/CommandStatus.h"
#include "maths/Real3.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the smart-foot commands; the caller holds the scene mutex. A setter compares with the value
// in effect first (within 1e-05), then checks the range; a uuid that names no smart foot gives NothingDone.
class SmartFootImpl {
public:
    static maths::Real3 SetBallPivotTranslation(
        const std::string& uuid, const maths::Real3& translation, CommandStatus& status);
    static maths::Real3 SetHeelPivotTranslation(
        const std::string& uuid, const maths::Real3& translation, CommandStatus& status);
    static maths::Real3 SetToePivotTranslation(
        const std::string& uuid, const maths::Real3& translation, CommandStatus& status);
    static double SetFootprintScale(const std::string& uuid, double scale, CommandStatus& status);
    static double SetHeelStraightAngle(const std::string& uuid, double angle, CommandStatus& status);
    static double SetToeStraightAngle(const std::string& uuid, double angle, CommandStatus& status);
    static double SetMaxBendAngle(const std::string& uuid, double angle, CommandStatus& status);
    static double SetRoll(const std::string& uuid, double roll, CommandStatus& status);

    static maths::Real3 GetBallPivotTranslation(const std::string& uuid);
    static maths::Real3 GetHeelPivotTranslation(const std::string& uuid);
    static maths::Real3 GetToePivotTranslation(const std::string& uuid);
    static double GetFootprintScale(const std::string& uuid);
    static double GetHeelStraightAngle(const std::string& uuid);
    static double GetToeStraightAngle(const std::string& uuid);
    static double GetMaxBendAngle(const std::string& uuid);
    static double GetRoll(const std::string& uuid);

    static bool IsSmartFoot(const std::string& uuid);
    // The keys of the carrier's translation and rotation, the pinning mode and the roll, in that order.
    static std::vector<std::string> GetKeys(const std::string& uuid);
    // The heel, ball and toe pivots hung under the smart foot.
    static std::vector<std::string> GetPivots(const std::string& uuid);
};

} // namespace velk::command
