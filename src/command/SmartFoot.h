#pragma once

#include "maths/Real3.h"

#include <string>

namespace velk::command {

// The public smart-foot commands. The setters return the value in effect after the call; a uuid that names
// no smart foot changes nothing and announces nothing. The getters give DBL_MAX, or a zero translation, for
// a missing smart foot.
class SmartFoot {
public:
    static maths::Real3 SetBallPivotTranslation(const std::string& uuid, const maths::Real3& translation);
    static maths::Real3 SetHeelPivotTranslation(const std::string& uuid, const maths::Real3& translation);
    static maths::Real3 SetToePivotTranslation(const std::string& uuid, const maths::Real3& translation);
    static double SetFootprintScale(const std::string& uuid, double scale);
    static double SetHeelStraightAngle(const std::string& uuid, double angle);
    static double SetToeStraightAngle(const std::string& uuid, double angle);
    static double SetMaxBendAngle(const std::string& uuid, double angle);
    static double SetRoll(const std::string& uuid, double roll);

    // The effector commands, which apply to the smart foot.
    static int SetPinningMode(const std::string& uuid, int pinningMode);
    static int SetUpInfluence(const std::string& uuid, int upInfluence);
    static int GetPinningMode(const std::string& uuid);

    static maths::Real3 GetBallPivotTranslation(const std::string& uuid);
    static maths::Real3 GetHeelPivotTranslation(const std::string& uuid);
    static maths::Real3 GetToePivotTranslation(const std::string& uuid);
    static double GetFootprintScale(const std::string& uuid);
    static double GetHeelStraightAngle(const std::string& uuid);
    static double GetToeStraightAngle(const std::string& uuid);
    static double GetMaxBendAngle(const std::string& uuid);
    static double GetRoll(const std::string& uuid);
};

} // namespace velk::command
