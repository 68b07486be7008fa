#pragma once

#include "scene/BaseNode.h"
#include "scene/Color.h"

#include "maths/Real3.h"

#include <iosfwd>

namespace velk::scene {

// A sample: a position with a colour and a time stamp.
class Point : public BaseNode {
public:
    Point();
    Point(const std::string& name, const maths::Real3& position, double time, const Color& color);
    Point(const maths::Real3& position, const Color& color);
    Point(const maths::Real3& position, double time);
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;

    // Positions within 1e-5, colours within 1e-5, times exactly equal.
    bool operator==(const Point& other) const;
    bool operator!=(const Point& other) const { return !(*this == other); }

    maths::Real3 GetPosition() const { return m_Position; }
    void SetPosition(const maths::Real3& position) { m_Position = position; }
    Color GetColor() const { return m_Color; }
    void SetColor(const Color& color) { m_Color = color; }
    double GetTime() const { return m_Time; }
    void SetTime(double time) { m_Time = time; }

private:
    maths::Real3 m_Position;
    Color m_Color;
    double m_Time = 0.0;
};

// Eight doubles: position, colour, time.
std::istream& operator>>(std::istream& stream, Point& point);

} // namespace velk::scene
