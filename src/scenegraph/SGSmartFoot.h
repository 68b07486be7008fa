#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scenegraph/SGNumIKEffector.h"

#include <string>

namespace velk::scenegraph {

// An effector for a foot that rolls. Roll walks the ankle's rest transform through three phases: from
// −100 to 0 about the heel pivot, from 0 to 100 about the ball pivot (bending the ball joint), and from 100
// to 200 about the toe tip while the ball straightens again. The effector targets are where the ankle must
// be; BallLocalRotationOut is the rotation the ball joint must take.
class SGSmartFoot : public SGNumIKEffector {
public:
    static constexpr double kMinRoll = -100.0;
    static constexpr double kMaxRoll = 200.0;

    explicit SGSmartFoot(const std::string& name);
    ~SGSmartFoot() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

private:
    // Roll inside [kMinRoll, kMaxRoll]; anything else is reported and mended before it reaches the maths.
    double ValidRoll(double roll);
    void TargetsFrom(const maths::Matrix4x4& frame);

    std::string m_Name;
    double m_Roll = 0.0;
    double m_MaxBendAngle = 60.0;
    double m_HeelStraightAngle = 60.0;
    double m_ToeStraightAngle = 120.0;
    maths::Matrix4x4 m_FootControl;
    maths::Matrix4x4 m_AnkleInitial;
    maths::Matrix4x4 m_AnkleInitialParent;
    maths::Matrix4x4 m_BallInitial;
    maths::Matrix4x4 m_BallInitialParent;
    maths::QuatExpMap m_BallInitialLocalRotation;
    maths::Matrix4x4 m_HeelPivot;
    maths::Matrix4x4 m_BallPivot;
    maths::Matrix4x4 m_ToePivot;
};

} // namespace velk::scenegraph
