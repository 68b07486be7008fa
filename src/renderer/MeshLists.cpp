/*
 * Sorts shapes by distances computed anew in each comparison; the strict > makes equally distant
 * shapes count as equal, so they keep their order.
 */
#include "renderer/MeshLists.h"

#include "renderer/ShapeInstance.h"

#include <algorithm>

namespace velk::renderer {

void SortByDistance(std::vector<ShapeInstance>& list, const maths::Real3& point)
{
    const auto distance
        = [&](const ShapeInstance& s) { return ((s.m_BoundsCentre * s.m_LocalTransform) - point).Length(); };
    std::stable_sort(list.begin(), list.end(),
        [&](const ShapeInstance& a, const ShapeInstance& b) { return distance(a) > distance(b); });
}

} // namespace velk::renderer
