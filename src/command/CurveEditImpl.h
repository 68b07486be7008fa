#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <map>
#include <string>
#include <vector>

namespace velk::scene {
class Polyline;
}
namespace velk::spline {
class TCBSpline;
}

namespace velk::command {

// The worker of curve editing by sketching: one process-wide curve-edit state, kept for the whole run. A worker
// takes no lock: its caller holds the scene mutex.
class CurveEditImpl {
public:
    // Curve editing by sketching: press, drags, release. EndCurveEdit answers 0 (applied), 1 (no trail near
    // either end), 2 (fewer than two points to fit), -1 and -2 (the edited range could not be extended), -3 (no
    // joint to key), -4 (no IK manager, or it cannot run the multi-frame solve), kCancelled (the user cancelled the
    // solve: the scene is as it was before the release). Only 0 changes keys.
    static constexpr int kCancelled = 3;
    static int StartCurveEdit(int x, int y);
    static int AddLineCurveEdit(int x, int y);
    static int EndCurveEdit(int x, int y);
    static int ClearSketch();
    // Forgets the stroke under way and its display: its owner went before its end.
    static int DropStroke();

    // Stroke fitting. Fits the fitted spline to the stroke polyline (or to the projected stroke polyline when
    // that holds points, which then replaces the stroke polyline), with as few keys as the tolerance allows;
    // key times run over the stroke's 3D length. 0 on success, 2 when fewer than two distinct points remain to
    // fit (the fitted spline is then empty).
    static int FitStroke();
    // The same fit with the sample count given instead of taken from the stroke's length on the screen.
    static int FitStrokeWithSampleCount(int count);

    static const spline::TCBSpline& GetFittedSpline();
    static scene::Polyline GetStrokePolyline();
    static void SetStrokePolyline(const scene::Polyline& polyline);
    static void SetProjectedStrokePolyline(const scene::Polyline& polyline);
    static const std::vector<double>& GetSampleParameters();

    // For the multi-frame solve, under the caller's lock. With partial editing on, only the frames strictly
    // between the first and end frame of the edit, when they lie within the list; otherwise the whole list.
    static int SetPartialCurveEdit(bool partial);
    static bool IsPartialCurveEdit();
    static std::vector<std::map<std::string, maths::Real3>> GetEffectorTargets();
    static std::vector<std::map<std::string, maths::Matrix4x4>> GetReferencePoses();
    // Installs the four above as the scene graph's curve-edit provider.
    static void InstallSolverProvider();
    // The edited frames the two lists above are cut to, and the targets (tests set them directly).
    static void SetEditedFrames(int firstFrame, int endFrame);
    static void SetEffectorTargets(const std::vector<std::map<std::string, maths::Real3>>& targets);

    // Distance between a ray (start to end) and a segment AB, with the closest point P of the segment and its
    // fraction u along it.
    static double SegmentToRayDistance(const maths::Real3& rayStart, const maths::Real3& rayEnd, const maths::Real3& a,
        const maths::Real3& b, maths::Real3& point, double& u);

private:
    static void SampleStroke(int count);
    static void InitControlPoints(int n);
    static int FindSegment(double t);
    static void BuildJacobian();
    static void ComputeStep();
    static void ApplyStep();
    static bool HasConverged();
    static void MeasureFitError(int count, double& maxError);
};

} // namespace velk::command
