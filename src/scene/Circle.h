#pragma once

#include "scene/BaseNode.h"

#include "maths/Real3.h"

namespace velk::scene {

// A circle, used in the XY plane through its centre.
class Circle : public BaseNode {
public:
    Circle(const maths::Real3& center, double radius)
        : BaseNode("Circle", NodeTypes::Circle)
        , m_Center(center)
        , m_Radius(radius)
    {
    }

    maths::Real3 GetCenter() const { return m_Center; }
    double GetRadius() const { return m_Radius; }

private:
    maths::Real3 m_Center;
    double m_Radius;
};

} // namespace velk::scene
