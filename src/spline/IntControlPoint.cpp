#include "spline/IntControlPoint.h"

#include "scene/NodeType.h"

#include <atomic>

namespace velk::spline {

namespace {
std::atomic<std::uint32_t> gNextIntControlPointId { 0 };
} // namespace

IntControlPoint::IntControlPoint()
    : IntControlPoint("IntControlPoint")
{
}

IntControlPoint::IntControlPoint(const std::string& name)
    : scene::BaseNode(name, scene::NodeTypes::IntControlPoint)
    , m_Id(static_cast<std::int32_t>(gNextIntControlPointId++))
{
}

IntControlPoint::~IntControlPoint()
{
    if (m_Owner != nullptr) {
        m_Owner->RemoveControlPoint(this);
    }
}

void IntControlPoint::SetTime(double time)
{
    m_Time = time;
    if (m_Owner != nullptr) {
        m_Owner->Update();
    }
}

} // namespace velk::spline
