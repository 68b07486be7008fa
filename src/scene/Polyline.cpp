/*
 * Records a path of timed samples and answers questions about length, time and speed along it.
 * AddPoint feeds everything else: it drops near-duplicates and extends the running length and time
 * lists in step with the points. The queries then search those lists for the enclosing pair of
 * samples and interpolate between them. Points passed to the constructor bypass AddPoint and leave
 * the running lists empty, so use SetPoints when lengths or times are needed.
 */
#include "scene/Polyline.h"

#include <algorithm>
#include <cmath>

namespace velk::scene {

using maths::Real3;

namespace {

constexpr double kSameSampleTolerance = 1e-4;

// Blends position, time and colour linearly: f = 0 gives a, f = 1 gives b.
Point Interpolate(const Point& a, const Point& b, double f)
{
    const Color color = a.GetColor() * (1.0 - f) + b.GetColor() * f;
    return Point(
        "Point", a.GetPosition() * (1.0 - f) + b.GetPosition() * f, a.GetTime() * (1.0 - f) + b.GetTime() * f, color);
}

} // namespace

Polyline::Polyline()
    : BaseNode("Polyline", NodeTypes::Polyline)
{
}

Polyline::Polyline(const std::string& /*name*/)
    : Polyline()
{
}

Polyline::Polyline(const std::string& name, const std::vector<Point>& points, double width)
    : BaseNode(name, NodeTypes::Polyline)
    , m_Points(points)
    , m_Width(width)
{
}

bool Polyline::operator==(const Polyline& other) const
{
    constexpr double kTolerance = 1e-7;
    // The running lists are compared exactly, unlike the totals and width, which have a tolerance.
    // The node name is ignored.
    return m_Points == other.m_Points && m_CumulativeLengths == other.m_CumulativeLengths
        && m_CumulativeTimes == other.m_CumulativeTimes && std::fabs(m_Width - other.m_Width) < kTolerance
        && std::fabs(m_TotalLength - other.m_TotalLength) < kTolerance
        && std::fabs(m_TotalTime - other.m_TotalTime) < kTolerance;
}

void Polyline::AddPoint(const Point& point)
{
    double lengthStep = 0.0;
    double timeStep = 0.0;
    if (!m_Points.empty()) {
        const Point& last = m_Points.back();
        lengthStep = (point.GetPosition() - last.GetPosition()).Length();
        timeStep = std::fabs(point.GetTime() - last.GetTime());
        // Both steps must be small for a sample to be dropped, so a pause at one spot is kept. The
        // comparison is with the last kept point, so slow drift adds up until a sample is stored.
        if (lengthStep < kSameSampleTolerance && timeStep < kSameSampleTolerance)
            return;
    }
    // The first point adds 0 to both totals, so each list starts at 0. Time steps enter as
    // absolute values, which keeps the running times from decreasing even if a stamp goes back.
    m_TotalLength += lengthStep;
    m_TotalTime += timeStep;
    m_CumulativeLengths.push_back(m_TotalLength);
    m_CumulativeTimes.push_back(m_TotalTime);
    m_Points.push_back(point);
}

void Polyline::SetPoints(const std::vector<Point>& points)
{
    // Starting from empty lists and zero totals makes the sums belong to the new points alone. The
    // width is kept.
    Clear();
    for (const Point& point : points)
        AddPoint(point);
}

void Polyline::Clear()
{
    m_Points.clear();
    m_CumulativeLengths.clear();
    m_CumulativeTimes.clear();
    m_TotalLength = 0.0;
    m_TotalTime = 0.0;
}

void Polyline::Reserve(std::size_t count)
{
    m_Points.reserve(count);
    m_CumulativeLengths.reserve(count);
    m_CumulativeTimes.reserve(count);
}

const Point* Polyline::GetPoint(std::size_t index) const
{
    // The pointer refers into the list, so adding points or clearing can invalidate it.
    return index < m_Points.size() ? &m_Points[index] : nullptr;
}

Point Polyline::GetFirstPoint() const
{
    return m_Points.empty() ? Point() : m_Points.front();
}

Point Polyline::GetLastPoint() const
{
    return m_Points.empty() ? Point() : m_Points.back();
}

double Polyline::GetLengthAtTime(double time) const
{
    if (m_CumulativeTimes.empty())
        return -1.0;
    const std::vector<double>& lengths = m_CumulativeLengths;
    // The shorter size bounds the search, because the points and the running lists can differ in
    // length.
    const std::size_t count = std::min(m_Points.size(), lengths.size());
    if (count == 0)
        return -1.0;
    if (count < 2 || time < m_Points[0].GetTime())
        return lengths[0];
    for (std::size_t i = 1; i < count; ++i) {
        const double t1 = m_Points[i].GetTime();
        if (t1 > time) {
            const double t0 = m_Points[i - 1].GetTime();
            // Earlier stamps were all at or below the time, so t1 - t0 is above zero here. With
            // stamps 0 and 2 and lengths 0 and 10, time 0.5 gives 0.25 * 10 = 2.5.
            return lengths[i - 1] + (time - t0) / (t1 - t0) * (lengths[i] - lengths[i - 1]);
        }
    }
    return lengths.back();
}

double Polyline::GetTimeAtLength(double length) const
{
    const std::vector<double>& lengths = m_CumulativeLengths;
    if (lengths.empty())
        return -1.0;
    if (lengths.size() == 1 || length < lengths[0])
        return 0.0;
    const std::size_t count = std::min(m_Points.size(), lengths.size());
    for (std::size_t i = 1; i < count; ++i) {
        // The strict comparison skips pauses, whose length does not grow, and so avoids a zero
        // divisor. A length equal to the total finds no sample and gets the time at which motion
        // ends, not the last stamp.
        if (lengths[i] > length) {
            const double t0 = m_Points[i - 1].GetTime();
            const double t1 = m_Points[i].GetTime();
            return t0 + (length - lengths[i - 1]) / (lengths[i] - lengths[i - 1]) * (t1 - t0);
        }
    }
    return GetEndTime();
}

Point Polyline::PointAtTime(double time) const
{
    const double first = m_Points.empty() ? 0.0 : m_Points[0].GetTime();
    // Running times start at 0 while stamps may not, hence the shift. Stamps 5, 6, 8 give running
    // times 0, 1, 3; time 7 becomes 2, halfway between the second and third points. This relies on
    // stamps that do not go back.
    return PointAtParameter(time - first, m_CumulativeTimes);
}

Point Polyline::PointAtParameter(double value, const std::vector<double>& cumulative) const
{
    // Tested before the list check, so a negative value yields the first point even when the
    // running list is empty.
    if (value < 0.0 && !m_Points.empty())
        return m_Points.front();
    // With nothing to interpolate, the result is a black point at the origin with time 0.
    if (cumulative.empty() || m_Points.empty())
        return Point("Point", Real3(0.0, 0.0, 0.0), 0.0, Color::Black);
    if (value > cumulative.back())
        return m_Points.back();
    const std::size_t count = std::min(m_Points.size(), cumulative.size());
    for (std::size_t i = 1; i < count; ++i) {
        if (value <= cumulative[i]) {
            const double span = cumulative[i] - cumulative[i - 1];
            // A sample kept only for its time adds no length: take its start rather than divide by zero.
            const double f = span != 0.0 ? (value - cumulative[i - 1]) / span : 0.0;
            return Interpolate(m_Points[i - 1], m_Points[i], f);
        }
    }
    return count == 1 ? m_Points.front() : m_Points.back();
}

double Polyline::GetStartTime() const
{
    if (m_Points.empty())
        return -1.0;
    // Finds the last sample before the first move, skipping an initial rest: positions A, A, B, B
    // at times 0, 1, 2, 3 give 1.
    for (std::size_t i = 1; i < m_Points.size(); ++i) {
        if (!m_Points[i].GetPosition().Equals(m_Points[i - 1].GetPosition(), 1e-7))
            return m_Points[i - 1].GetTime();
    }
    return m_Points.back().GetTime();
}

double Polyline::GetEndTime() const
{
    if (m_Points.empty())
        return -1.0;
    // Searches from the back for the sample that completes the last move; the same four samples
    // give 2.
    for (std::size_t i = m_Points.size() - 1; i > 0; --i) {
        if (!m_Points[i].GetPosition().Equals(m_Points[i - 1].GetPosition(), 1e-7))
            return m_Points[i].GetTime();
    }
    return m_Points.front().GetTime();
}

double Polyline::GetAverageSpeed() const
{
    const std::vector<double>& lengths = m_CumulativeLengths;
    const std::vector<double>& times = m_CumulativeTimes;
    if (lengths.size() != times.size() || lengths.size() < 2)
        return -1.0;
    double sum = 0.0;
    int steps = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double timeStep = times[i] - times[i - 1];
        // Steps with almost no duration are left out, as dividing by them would swamp the mean.
        if (std::fabs(timeStep) >= kSameSampleTolerance) {
            sum += (lengths[i] - lengths[i - 1]) / timeStep;
            ++steps;
        }
    }
    // Each step counts equally, whatever its duration: lengths 0, 2, 4 at times 0, 1, 3 give
    // speeds 2 and 1 and a mean of 1.5, not 4 / 3.
    return steps > 0 ? sum / steps : -1.0;
}

} // namespace velk::scene
