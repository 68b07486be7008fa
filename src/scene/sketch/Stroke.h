#pragma once

#include "scene/BaseNode.h"
#include "scene/Line.h"

#include "maths/Real3.h"
#include "spline/TCBControlPoint.h"
#include "spline/TCBSpline.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velk::scene {

// One line drawn by the user: a chain of segments with cumulative arc lengths. Prepare fits a TCB spline through
// the points, parameterised by arc length, and samples its curvature at unit steps of length (see
// kMaxCurvatureSamples).
// Lengths are in the units of the points.
class Stroke : public BaseNode {
public:
    // The most curvature samples one stroke takes: a stroke longer than this many units (far past any screen)
    // is sampled at an even step that spreads them over its length, and one whose length is not finite gets
    // none.
    static constexpr std::size_t kMaxCurvatureSamples = 1 << 15;

    Stroke();
    ~Stroke() override;
    // The copy gets its own spline keys, so it evaluates like the source.
    Stroke(const Stroke& other);
    Stroke& operator=(const Stroke& other);

    // Same segments, compared one by one; nothing else counts.
    bool operator==(const Stroke& other) const;
    bool operator!=(const Stroke& other) const { return !(*this == other); }

    // A point equal to the last one (within 1e-5) is ignored. Does not unprepare: a stroke is prepared once
    // it is complete.
    void AddPoint(const maths::Real3& point);
    void AddLine(const Line& line);
    // Replaces the stroke by the chain of the lines' ends.
    void SetLines(const std::vector<Line>& lines);
    void Clear();
    // Builds the spline and the curvature samples once.
    void Prepare();

    bool IsStarted() const { return m_Started; }
    bool IsPrepared() const { return m_Prepared; }
    maths::Real3 GetLastPoint() const { return m_LastPoint; }

    // A default Line for an index past the end or an empty stroke.
    Line GetLine(std::size_t index) const;
    std::vector<Line> GetLines() const { return m_Segments; }
    Line GetFirstLine() const;
    Line GetLastLine() const;
    std::size_t GetLineCount() const { return m_Segments.size(); }
    bool IsEmpty() const { return m_Segments.empty(); }
    const std::vector<double>& GetCumulativeLengths() const { return m_CumulativeLengths; }
    const std::map<double, double>& GetCurvature() const { return m_Curvature; }
    const spline::TCBSpline& GetSpline() const { return m_Spline; }

    // First and last cumulative lengths; 0 for a stroke without points.
    double GetStartLength() const;
    double GetLength() const;
    // (0, 0, 0) without segments.
    maths::Real3 GetStartPoint() const;
    maths::Real3 GetEndPoint() const;

    // The segment holding a length: -1 without segments, -2 outside the stroke.
    int GetSegmentIndex(double length) const;
    // The point at a length on segment `index`; (0, 0, 0) when the length is not on that segment.
    maths::Real3 PointAtLength(int index, double length) const;
    maths::Real3 LinearPointAt(double length) const;
    // The spline at a length; needs a prepared stroke.
    maths::Real3 SplinePointAt(double length) const;

    // Distance from p to the stroke; -1 without segments.
    double DistanceToPoint(const maths::Real3& p) const;
    // Distance from p to the part of the stroke between two lengths, with the foot of the perpendicular on the
    // nearest segment's line and the length along the stroke of the nearest point. -1 without segments.
    double DistanceToPoint(const maths::Real3& p, double from, double to, maths::Real3& closest, double& length) const;
    // The length along the stroke of the point nearest p within [length - range, length + range].
    double GetClosestLengthNear(const maths::Real3& p, double length, double range) const;
    double DistanceToPointNear(const maths::Real3& p, double length, double range) const
    {
        return GetClosestLengthNear(p, length, range);
    }

    // The part between two lengths, not prepared; empty when from >= to.
    Stroke SubStroke(double from, double to) const;
    // The length of highest curvature within range of T; -1 with a message for bad input.
    double GetHighCurvature(double T, double range) const;

    void Reverse();
    void Translate(const maths::Real3& offset);
    // About the origin; lengths scale too.
    void Scale(double s);
    void ScaleAboutStart(double s);

private:
    // A piece of the stroke between two lengths, tagged with the segment it lies on.
    struct Piece {
        Line line;
        int segment;
    };

    // The pieces covering [from, to], both already clamped into the stroke; empty when no segment holds them.
    std::vector<Piece> BuildPieces(double from, double to) const;
    void BuildSpline();
    void ComputeCurvature();
    void Unprepare();
    void ReleaseSplineKeys();

    bool m_Started = false;
    bool m_Prepared = false;
    maths::Real3 m_LastPoint { 0.0, 0.0, 0.0 };
    double m_TotalLength = 0.0;
    std::vector<Line> m_Segments;
    std::vector<double> m_CumulativeLengths;
    std::map<double, double> m_Curvature;
    spline::TCBSpline m_Spline { "TCBSpline" };
    // The spline does not own its keys: the stroke that made them frees them.
    std::vector<std::unique_ptr<spline::TCBControlPoint>> m_SplineKeys;
};

// Line records (seventeen doubles each) until one is incomplete; each adds its start and end. Appends.
std::istream& operator>>(std::istream& stream, Stroke& stroke);
// One word, then the stroke (which takes the rest of the input).
std::istream& operator>>(std::istream& stream, std::pair<std::string, Stroke>& namedStroke);

} // namespace velk::scene
