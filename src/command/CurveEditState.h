#pragma once

#include "maths/MatrixNxM.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk::command {

// The process-wide curve-edit state behind CurveEditImpl, private to its sources.
struct CurveEditState {
    static CurveEditState& Get();

    // The fitted spline does not own its keys; they live here.
    void ClearFittedSpline();

    bool partialEditing = true;
    scene::Polyline strokePolyline;
    scene::Polyline projectedStrokePolyline;
    spline::TCBSpline fittedSpline;
    std::vector<std::unique_ptr<spline::TCBControlPoint>> fittedKeys;

    std::vector<maths::Real3> sampleTargets;
    std::vector<double> sampleParameters;
    maths::MatrixNxM jacobian;
    maths::MatrixNxM jacobianT;
    maths::MatrixNxM gradient;
    maths::MatrixNxM step;

    std::vector<std::map<std::string, maths::Real3>> effectorTargets;
    int firstFrame = 0;
    int endFrame = 0;
    int frameCount = 0;

    scene::Color strokeColor = scene::Color(0, 0, 1, 1);
    scene::Stroke screenStroke;
    scene::Polyline editedTrail;
    scene::Polyline newTrail;
    std::string trailUuid;
    std::string jointUuid;
    std::string effectorUuid;
    std::string trajectoryUuid;
    std::string managerUuid;
    // The effector was made for this edit and goes with it.
    bool effectorCreated = false;
    bool startOnTrail = false;
    bool endOnTrail = false;
    bool bothOnTrail = false;
    bool extendedBeforeStart = false;
    bool extendedAfterEnd = false;
    double startTime = -1.0;
    double endTime = -1.0;
    std::vector<std::string> keyedJoints;
};

} // namespace velk::command
