#pragma once

#include "scene/BaseNode.h"
#include "scene/Point.h"

#include <cstddef>
#include <vector>

namespace velk::scene {

// A timed poly-line with cumulative arc lengths and cumulative times, one entry per kept point.
class Polyline : public BaseNode {
public:
    Polyline();
    // The name is not used: every polyline is named "Polyline".
    explicit Polyline(const std::string& name);
    // Takes the points as they are, without cumulative lengths or times.
    Polyline(const std::string& name, const std::vector<Point>& points, double width);
    Polyline(const Polyline&) = default;
    Polyline& operator=(const Polyline&) = default;

    bool operator==(const Polyline& other) const;
    bool operator!=(const Polyline& other) const { return !(*this == other); }

    // Ignores a point within 1e-4 of the last one in both position and time.
    void AddPoint(const Point& point);
    void SetPoints(const std::vector<Point>& points);
    void Clear();
    void Reserve(std::size_t count);

    // Null for an index past the end.
    const Point* GetPoint(std::size_t index) const;
    std::vector<Point> GetPoints() const { return m_Points; }
    // A default Point when the polyline is empty.
    Point GetFirstPoint() const;
    Point GetLastPoint() const;
    bool IsEmpty() const { return m_Points.empty(); }
    std::size_t GetPointCount() const { return m_Points.size(); }
    const std::vector<double>& GetCumulativeLengths() const { return m_CumulativeLengths; }
    const std::vector<double>& GetCumulativeTimes() const { return m_CumulativeTimes; }

    double GetWidth() const { return m_Width; }
    void SetWidth(double width) { m_Width = width; }
    double GetLength() const { return m_TotalLength; }
    double GetTotalTime() const { return m_TotalTime; }

    // Length travelled at a time stamp; -1 when empty, the first length before the first time or with one point.
    double GetLengthAtTime(double time) const;
    // Time stamp at a length; -1 when empty, 0 with one point or before the first length.
    double GetTimeAtLength(double length) const;
    Point PointAtTime(double time) const;
    // The point at a value of a cumulative list (lengths or times), interpolated between its neighbours.
    Point PointAtParameter(double value, const std::vector<double>& cumulative) const;
    // Times at which the recorded motion begins and ends; -1 when empty.
    double GetStartTime() const;
    double GetEndTime() const;
    // Mean of the step speeds; -1 when there is no step to measure.
    double GetAverageSpeed() const;

private:
    std::vector<Point> m_Points;
    std::vector<double> m_CumulativeLengths;
    std::vector<double> m_CumulativeTimes;
    double m_Width = 1.0;
    double m_TotalLength = 0.0;
    double m_TotalTime = 0.0;
};

} // namespace velk::scene
