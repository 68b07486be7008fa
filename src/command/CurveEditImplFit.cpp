/*
 * Fits a spline with few keys to a sketched stroke by least squares. The stroke is resampled at
 * even steps of its 3D length; then, starting from two keys, Gauss-Newton steps move the key
 * values towards the samples, and one more key is tried while the worst sample is still too far
 * off. The stages hand samples, matrices and keys to each other through the shared CurveEditState,
 * so they work only in the order FitStrokeWithSampleCount calls them.
 */
#include "command/CurveEditImpl.h"

#include "command/CurveEditState.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/MatrixNxM.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velk::command {

namespace curveeditfit {

constexpr int kMaxIterations = 1000;
// A 300-pixel stroke gets 300 / 10 + 2 = 32 samples; the added 2 gives even the shortest stroke
// the two samples a fit needs.
constexpr double kPixelsPerSample = 10.0;
// Each key count from two up to the sample count may run the whole Gauss-Newton loop. A stroke of about 1,260
// pixels keeps one sample per ten pixels; a longer one (or one scaled by an absurd zoom) fits no more.
constexpr int kMaxSamples = 128;
// A Gauss-Newton step with n keys over m samples costs about n * n * (m + n) multiplications of 3 x 3 blocks. The
// fit of a stroke stops once its steps have cost this much, about a second, keeping the keys it has reached: a
// smooth stroke of a thousand pixels costs a few percent of it, a scribble whose every sample needs a key or a fit
// that never settles would otherwise run for minutes or hours.
constexpr double kMaxWork = 2e7;

double ThreeDLength(const scene::Polyline& polyline)
{
    double length = 0.0;
    const std::vector<scene::Point> points = polyline.GetPoints();
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += (points[i].GetPosition() - points[i - 1].GetPosition()).Length();
    }
    return length;
}

} // namespace curveeditfit

int CurveEditImpl::FitStroke()
{
    CurveEditState& s = CurveEditState::Get();
    // Replaced before measuring, so that the sample count follows the stroke that is really
    // fitted.
    if (!s.projectedStrokePolyline.IsEmpty()) {
        s.strokePolyline = s.projectedStrokePolyline;
    }
    const double screenLength = SceneImpl::PolylineToScreenStroke(s.strokePolyline).GetLength();
    const double count = screenLength / curveeditfit::kPixelsPerSample + 2.0;
    // A length that is not a number fits nothing.
    int samples = 0;
    // Compared as a double before the cast, since converting a value too large for an int is
    // undefined. NaN fails both tests and leaves 0 samples, which FitStrokeWithSampleCount answers
    // with 2.
    if (count >= static_cast<double>(curveeditfit::kMaxSamples)) {
        samples = curveeditfit::kMaxSamples;
    } else if (count >= 0.0) {
        samples = static_cast<int>(count);
    }
    return FitStrokeWithSampleCount(samples);
}

int CurveEditImpl::FitStrokeWithSampleCount(int count)
{
    CurveEditState& s = CurveEditState::Get();
    // Cleared ahead of the early return, so a stroke that cannot be fitted leaves no keys of the
    // previous one behind.
    s.ClearFittedSpline();
    if (!s.projectedStrokePolyline.IsEmpty()) {
        s.strokePolyline = s.projectedStrokePolyline;
    }
    const double length = curveeditfit::ThreeDLength(s.strokePolyline);
    // A click without a drag leaves one point, or points at one place: no curve has a length to run over.
    if (s.strokePolyline.GetPointCount() < 2 || !(length > 0.0) || count < 2) {
        return 2;
    }
    count = std::min(count, curveeditfit::kMaxSamples);
    SampleStroke(count);
    // The worst distance allowed at a sample: 0.01 for a stroke of length 0.5, 0.1 for one of
    // length 20.
    const double tolerance = length < 1.0 ? 0.01 : 0.1;
    double work = 0.0;
    // Each key count starts afresh from zeroed keys; only the work sum carries over. The loop can
    // also end with one key per sample or on the work limit, so a result of 0 does not promise
    // that the tolerance was met.
    for (int n = 2; n <= count; ++n) {
        InitControlPoints(n);
        for (int iteration = 0; iteration < curveeditfit::kMaxIterations; ++iteration) {
            work += static_cast<double>(n) * n * (count + n);
            BuildJacobian();
            ComputeStep();
            // The normal equations of least squares, a 3n by 3n system: 5 keys give 15 unknowns.
            // ComputeStep has to run first, as it fills both jacobianT and the gradient used as
            // the right-hand side.
            const maths::MatrixNxM normal = s.jacobianT * s.jacobian;
            s.step = maths::MatrixNxM(static_cast<unsigned>(3 * n), 1);
            s.step = maths::MatrixNxM::Solve(normal, s.gradient);
            ApplyStep();
            // Tested after the step is applied, so the keys have left zero at least once even if
            // the work limit is already reached.
            if (HasConverged() || work >= curveeditfit::kMaxWork) {
                break;
            }
        }
        double maxError = 0.0;
        MeasureFitError(count, maxError);
        if (maxError < tolerance) {
            break;
        }
        // Comes after the tolerance test: a fit that is close enough when the work runs out gives
        // no warning.
        if (work >= curveeditfit::kMaxWork) {
            gLogger.Report(
                QStringLiteral("The stroke is too intricate to fit closely: it is fitted with %1 keys").arg(n),
                QStringLiteral("Draw a shorter or smoother stroke for a closer fit."), Logger::Warning);
            break;
        }
    }
    return 0;
}

// Runs a temporary spline through the stroke's points, keyed by the distance travelled, and reads
// it at evenly spaced parameters. The count must be at least 2, because the spacing divides by
// count - 1.
void CurveEditImpl::SampleStroke(int count)
{
    CurveEditState& s = CurveEditState::Get();
    if (!s.projectedStrokePolyline.IsEmpty()) {
        s.strokePolyline = s.projectedStrokePolyline;
    }
    spline::TCBSpline byLength;
    std::vector<std::unique_ptr<spline::TCBControlPoint>> keys;
    const std::vector<scene::Point> points = s.strokePolyline.GetPoints();
    keys.reserve(points.size());
    double time = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            time += (points[i].GetPosition() - points[i - 1].GetPosition()).Length();
        }
        auto key = std::make_unique<spline::TCBControlPoint>();
        key->SetValue(points[i].GetPosition());
        key->SetTimeNoUpdate(time);
        byLength.AppendControlPoint(key.get());
        keys.push_back(std::move(key));
    }
    byLength.Update();

    s.sampleParameters.clear();
    s.sampleTargets.clear();
    s.sampleParameters.reserve(static_cast<std::size_t>(count));
    s.sampleTargets.reserve(static_cast<std::size_t>(count));
    const double a = byLength.GetStartTime();
    const double b = byLength.GetEndTime();
    for (int j = 0; j < count; ++j) {
        // A length of 9 with 4 samples gives 0, 3, 6 and 9. Computing each from j keeps rounding
        // errors from adding up.
        const double p = (b - a) / (count - 1) * j + a;
        s.sampleParameters.push_back(p);
        s.sampleTargets.push_back(byLength.Evaluate(p));
    }
    // The spline was given raw pointers, and the keys, declared after it, are destroyed before it;
    // it lets go of them while they still exist.
    byLength.Clear();
}

void CurveEditImpl::InitControlPoints(int n)
{
    CurveEditState& s = CurveEditState::Get();
    s.ClearFittedSpline();
    const double a = s.sampleParameters.front();
    const double b = s.sampleParameters.back();
    const double step = (b - a) / (n - 1);
    // The half step of margin lets the last key in despite rounding, but no extra one: from 0 to 9
    // with 4 keys the step is 3, the limit 10.5, and the next time, 12, stops the loop.
    for (double t = a; t < b + step / 2.0; t += step) {
        auto key = std::make_unique<spline::TCBControlPoint>();
        key->SetTimeNoUpdate(t);
        key->SetValue(maths::Real3(0.0, 0.0, 0.0));
        s.fittedSpline.AddControlPoint(key.get());
        s.fittedKeys.push_back(std::move(key));
    }
}

// The first match wins, so a sample exactly on an inner key belongs to the segment ending there.
// The 1e-5 catches a last sample that rounding has put just past the last key.
int CurveEditImpl::FindSegment(double t)
{
    const auto& keys = CurveEditState::Get().fittedSpline.GetControlPoints();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i]->GetTime() <= t && t <= keys[i + 1]->GetTime() + 1e-5) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Fills three rows per sample and three columns per key with the weight of each key value in the
// curve at that sample. The weights depend on times only, not on key values.
void CurveEditImpl::BuildJacobian()
{
    CurveEditState& s = CurveEditState::Get();
    const auto& keys = s.fittedSpline.GetControlPoints();
    const int n = static_cast<int>(keys.size());
    const std::size_t m = s.sampleParameters.size();
    s.jacobian = maths::MatrixNxM(static_cast<unsigned>(3 * m), 3 * n);
    for (std::size_t i = 0; i < m; ++i) {
        const double t = s.sampleParameters[i];
        const int c = FindSegment(t);
        // A sample outside every segment has no key to pull on; its row stays zero.
        if (c < 0) {
            continue;
        }
        // Cubic Hermite weights, with the tangent at an inner key taken as half the difference of
        // its neighbours. Midway in an inner segment, u = 0.5, the four keys weigh -0.0625,
        // 0.5625, 0.5625 and -0.0625, which add up to 1.
        const double u = (t - keys[c]->GetTime()) / (keys[c + 1]->GetTime() - keys[c]->GetTime());
        const double h00 = 2 * u * u * u - 3 * u * u + 1;
        const double h10 = u * u * u - 2 * u * u + u;
        const double h01 = 3 * u * u - 2 * u * u * u;
        const double h11 = u * u * u - u * u;
        for (int k = 0; k < 3; ++k) {
            float* row = s.jacobian[static_cast<unsigned>(3 * i + k)];
            if (c >= 1) {
                row[3 * (c - 1) + k] = static_cast<float>(-h10 / 2);
            }
            row[3 * c + k] = static_cast<float>(h00 - h11 / 2);
            row[3 * (c + 1) + k] = static_cast<float>(h01 + h10 / 2);
            if (c + 1 < n - 1) {
                row[3 * (c + 2) + k] = static_cast<float>(h11 / 2);
            }
        }
    }
}

// Prepares the right-hand side only; the caller solves for the step. The residual is curve minus
// target, which is why ApplyStep subtracts.
void CurveEditImpl::ComputeStep()
{
    CurveEditState& s = CurveEditState::Get();
    const std::size_t m = s.sampleParameters.size();
    maths::MatrixNxM residual(static_cast<unsigned>(3 * m), 1);
    for (std::size_t i = 0; i < m; ++i) {
        const maths::Real3 diff = s.fittedSpline.Evaluate(s.sampleParameters[i]) - s.sampleTargets[i];
        for (int k = 0; k < 3; ++k) {
            residual[static_cast<unsigned>(3 * i + k)][0] = static_cast<float>(diff[k]);
        }
    }
    s.jacobianT = s.jacobian.Transposed();
    s.gradient = s.jacobianT * residual;
}

void CurveEditImpl::ApplyStep()
{
    CurveEditState& s = CurveEditState::Get();
    const auto keys = s.fittedSpline.GetControlPoints();
    for (std::size_t c = 0; c < keys.size(); ++c) {
        const unsigned row = static_cast<unsigned>(3 * c);
        const maths::Real3 delta(s.step[row][0], s.step[row + 1][0], s.step[row + 2][0]);
        keys[c]->SetValue(keys[c]->GetValue() - delta * 1.0);
    }
}

// Looks at the squared length of the gradient taken before the latest step, so the keys have
// already moved once more.
bool CurveEditImpl::HasConverged()
{
    const maths::MatrixNxM& g = CurveEditState::Get().gradient;
    float sum = 0.0f;
    for (unsigned r = 0; r < g.GetRows(); ++r) {
        sum += g[r][0] * g[r][0];
    }
    return sum < 0.001f;
}

// Checks the curve at the samples only; what it does between them is not measured.
void CurveEditImpl::MeasureFitError(int count, double& maxError)
{
    CurveEditState& s = CurveEditState::Get();
    maxError = 0.0;
    for (int i = 0; i < count && i < static_cast<int>(s.sampleParameters.size()); ++i) {
        const double error = (s.fittedSpline.Evaluate(s.sampleParameters[i]) - s.sampleTargets[i]).Length();
        if (error > maxError) {
            maxError = error;
        }
    }
}

// A reference into the shared state: the next fit clears and refills this spline.
const spline::TCBSpline& CurveEditImpl::GetFittedSpline()
{
    return CurveEditState::Get().fittedSpline;
}

scene::Polyline CurveEditImpl::GetStrokePolyline()
{
    return CurveEditState::Get().strokePolyline;
}

void CurveEditImpl::SetStrokePolyline(const scene::Polyline& polyline)
{
    CurveEditState::Get().strokePolyline = polyline;
}

// While this polyline holds points, each fit overwrites the stroke polyline with it; setting an
// empty one ends that.
void CurveEditImpl::SetProjectedStrokePolyline(const scene::Polyline& polyline)
{
    CurveEditState::Get().projectedStrokePolyline = polyline;
}

const std::vector<double>& CurveEditImpl::GetSampleParameters()
{
    return CurveEditState::Get().sampleParameters;
}

} // namespace velk::command
