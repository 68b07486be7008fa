/*
 * Declares the smart foot settings as Callback subclasses sharing one interface: construction
 * without arguments, then Execute with the parameters of a request. Each request names its foot by
 * "uuid", so one instance can serve several feet, and the objects declare no data of their own.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The settings of one smart foot: its pivots, angles, roll and footprint, and its effector settings.
namespace velk::jsonengine::smartfoot {

// Needs "tx", "ty" and "tz" besides "uuid"; a successful reply repeats the numbers sent, as for
// the heel and toe pivots.
class SetBallPivotTranslation final : public Callback {
public:
    SetBallPivotTranslation();
    std::string Execute(const Parameters& parameters) override;
};

class SetFootprintScale final : public Callback {
public:
    SetFootprintScale();
    std::string Execute(const Parameters& parameters) override;
};

class SetHeelPivotTranslation final : public Callback {
public:
    SetHeelPivotTranslation();
    std::string Execute(const Parameters& parameters) override;
};

class SetHeelStraightAngle final : public Callback {
public:
    SetHeelStraightAngle();
    std::string Execute(const Parameters& parameters) override;
};

class SetMaxBendAngle final : public Callback {
public:
    SetMaxBendAngle();
    std::string Execute(const Parameters& parameters) override;
};

class SetPinningMode final : public Callback {
public:
    SetPinningMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetRoll final : public Callback {
public:
    SetRoll();
    std::string Execute(const Parameters& parameters) override;
};

class SetToePivotTranslation final : public Callback {
public:
    SetToePivotTranslation();
    std::string Execute(const Parameters& parameters) override;
};

class SetToeStraightAngle final : public Callback {
public:
    SetToeStraightAngle();
    std::string Execute(const Parameters& parameters) override;
};

// The reply gives the number sent, which can differ from the clamped one the foot keeps.
class SetUpInfluence final : public Callback {
public:
    SetUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::smartfoot
