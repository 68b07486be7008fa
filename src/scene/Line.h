#pragma once

#include "scene/BaseNode.h"
#include "scene/Color.h"
#include "scene/Point.h"

#include "maths/Real3.h"

#include <iosfwd>

namespace velk::scene {

class Circle;

// A segment between two full Points (each with its own colour and time) and a width.
class Line : public BaseNode {
public:
    Line();
    explicit Line(const std::string& name);
    Line(const std::string& name, const maths::Real3& startPosition, const maths::Real3& endPosition,
        const Color& startColor, const Color& endColor, double startTime, double endTime, double width);
    Line(const Point& start, const Point& end);
    Line(const maths::Real3& startPosition, const maths::Real3& endPosition, const Color& color = Color::White,
        double width = 1.0);
    Line(const Line&) = default;
    Line& operator=(const Line&) = default;

    // Different end Points, or widths not exactly equal.
    bool operator!=(const Line& other) const;
    bool operator==(const Line& other) const { return !(*this != other); }

    maths::Real3 GetStart() const { return m_Start.GetPosition(); }
    maths::Real3 GetEnd() const { return m_End.GetPosition(); }
    void SetStart(const maths::Real3& position) { m_Start.SetPosition(position); }
    void SetEnd(const maths::Real3& position) { m_End.SetPosition(position); }
    Color GetStartColor() const { return m_Start.GetColor(); }
    Color GetEndColor() const { return m_End.GetColor(); }
    void SetStartColor(const Color& color) { m_Start.SetColor(color); }
    void SetEndColor(const Color& color) { m_End.SetColor(color); }
    double GetStartTime() const { return m_Start.GetTime(); }
    double GetEndTime() const { return m_End.GetTime(); }
    double GetWidth() const { return m_Width; }
    void SetWidth(double width) { m_Width = width; }
    const Point& GetStartPoint() const { return m_Start; }
    const Point& GetEndPoint() const { return m_End; }

    double GetLength() const;
    // start (1 - t) + end t, not clamped.
    maths::Real3 PointAt(double t) const;
    // The foot of the perpendicular on the infinite line, with its parameter t (0 for a zero-length line).
    maths::Real3 Project(const maths::Real3& p, double& t) const;
    maths::Real3 Project(const maths::Real3& p) const;
    // Distance from p to the segment, with the closest point of the segment.
    double DistanceToPoint(const maths::Real3& p, maths::Real3& closest) const;
    // The crossing of the segment with the circle in the XY plane; of two crossings, the one nearer the end.
    bool IntersectCircle(const Circle& circle, maths::Real3& hit) const;

    void SwapEnds();
    void Scale(double s);
    void Translate(const maths::Real3& offset);

private:
    friend std::istream& operator>>(std::istream& stream, Line& line);

    Point m_Start;
    Point m_End;
    double m_Width = 1.0;
};

// Seventeen doubles: start Point, end Point, width.
std::istream& operator>>(std::istream& stream, Line& line);

} // namespace velk::scene
