#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velk::scene {
class Polyline;
} // namespace velk::scene

namespace velk::spline {
class TCBSpline;
class QuatSpline;
class ExpMapSpline;
} // namespace velk::spline

namespace velk::command {

// One playback frame of the poses cache: each joint's local transform there (rotation and translation, no
// scale), keyed by joint uuid because names repeat across characters. The solver's frame poses have this shape.
using PoseFrame = std::map<std::string, maths::Matrix4x4>;

// The curves of one joint for SamplePoseAtTime; any of them may be null. A rotation curve is either a
// quaternion curve or an exponential-map curve (the two rotation curve kinds keying creates).
struct PoseCurves {
    const spline::TCBSpline* translation = nullptr;
    const spline::QuatSpline* quatRotation = nullptr;
    const spline::ExpMapSpline* expMapRotation = nullptr;
};
using PoseCurvesMap = std::map<std::string, PoseCurves>;
// Position and orientation by the same names.
using SampledPose = std::map<std::string, std::pair<maths::Real3, maths::Quaternion>>;

} // namespace velk::command
