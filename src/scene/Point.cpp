/*
 * Builds, compares and reads timed, coloured samples. Constructors without a colour use white, and
 * those without a time leave it at 0.
 */
#include "scene/Point.h"

#include <istream>

namespace velk::scene {

Point::Point()
    : BaseNode("Point", NodeTypes::Point)
    , m_Position(0.0, 0.0, 0.0)
    , m_Color(Color::White)
{
}

Point::Point(const std::string& name, const maths::Real3& position, double time, const Color& color)
    : BaseNode(name, NodeTypes::Point)
    , m_Position(position)
    , m_Color(color)
    , m_Time(time)
{
}

Point::Point(const maths::Real3& position, const Color& color)
    : BaseNode("Point", NodeTypes::Point)
    , m_Position(position)
    , m_Color(color)
{
}

Point::Point(const maths::Real3& position, double time)
    : BaseNode("Point", NodeTypes::Point)
    , m_Position(position)
    , m_Color(Color::White)
    , m_Time(time)
{
}

bool Point::operator==(const Point& other) const
{
    // The node name takes no part, so two samples with different names can be equal.
    return m_Position == other.m_Position && m_Color == other.m_Color && m_Time == other.m_Time;
}

std::istream& operator>>(std::istream& stream, Point& point)
{
    // Reads into locals first, so a short or malformed input leaves the point exactly as it was.
    // The caller learns of the failure from the returned stream; the name is not read.
    maths::Real3 position;
    Color color;
    double time = 0.0;
    if (stream >> position >> color >> time) {
        point.SetPosition(position);
        point.SetColor(color);
        point.SetTime(time);
    }
    return stream;
}

} // namespace velk::scene
