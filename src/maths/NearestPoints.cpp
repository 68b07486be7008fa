#include "maths/NearestPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace velk::maths {

namespace {

constexpr std::size_t kLeafSize = 8;

double Coordinate(const Real3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

bool IsFinite(const Real3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

NearestPoints::NearestPoints(const std::vector<Real3>& points)
    : m_Points(points)
    , m_Size(points.size())
{
    for (std::size_t i = 0; i < m_Points.size(); ++i) {
        if (IsFinite(m_Points[i])) {
            m_Order.push_back(i);
        }
    }
    // Of points at the very same place only the first can win a tie, and keeping the others would make a pile of
    // them cost a visit each per query.
    const auto key = [this](std::size_t i) { return std::make_tuple(m_Points[i].x, m_Points[i].y, m_Points[i].z, i); };
    std::sort(m_Order.begin(), m_Order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    const auto samePlace = [this](std::size_t a, std::size_t b) {
        return m_Points[a].x == m_Points[b].x && m_Points[a].y == m_Points[b].y && m_Points[a].z == m_Points[b].z;
    };
    m_Order.erase(std::unique(m_Order.begin(), m_Order.end(), samePlace), m_Order.end());
    if (!m_Order.empty()) {
        m_Nodes.emplace_back();
        Build(0, m_Order.size());
    }
}

// Fills the node last added with the points m_Order[first, last), adding its children after it.
void NearestPoints::Build(std::size_t first, std::size_t last)
{
    const std::size_t node = m_Nodes.size() - 1;
    if (last - first <= kLeafSize) {
        m_Nodes[node].first = first;
        m_Nodes[node].last = last;
        return;
    }
    Real3 low = m_Points[m_Order[first]];
    Real3 high = low;
    for (std::size_t i = first + 1; i < last; ++i) {
        const Real3& p = m_Points[m_Order[i]];
        low = Real3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Real3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const Real3 extent = high - low;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const std::size_t middle = first + (last - first) / 2;
    const auto begin = m_Order.begin();
    std::nth_element(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(middle),
        begin + static_cast<std::ptrdiff_t>(last), [this, axis](std::size_t a, std::size_t b) {
            return Coordinate(m_Points[a], axis) < Coordinate(m_Points[b], axis);
        });
    const std::size_t children = m_Nodes.size();
    m_Nodes[node].axis = axis;
    m_Nodes[node].split = Coordinate(m_Points[m_Order[middle]], axis);
    m_Nodes[node].first = children;
    m_Nodes.emplace_back();
    Build(first, middle);
    m_Nodes.emplace_back();
    const std::size_t second = m_Nodes.size() - 1;
    Build(middle, last);
    m_Nodes[node].last = second;
}

NearestPoints::Found NearestPoints::Nearest(const Real3& query) const
{
    Found best { m_Size, std::numeric_limits<double>::max() };
    if (!m_Nodes.empty()) {
        Search(0, query, best);
    }
    return best;
}

void NearestPoints::Search(std::size_t index, const Real3& query, Found& best) const
{
    const Node& node = m_Nodes[index];
    if (node.axis < 0) {
        for (std::size_t i = node.first; i < node.last; ++i) {
            const std::size_t point = m_Order[i];
            const double distance = (query - m_Points[point]).Length();
            if (distance < best.distance || (distance == best.distance && best.index < m_Size && point < best.index)) {
                best = { point, distance };
            }
        }
        return;
    }
    const double offset = Coordinate(query, node.axis) - node.split;
    const std::size_t nearSide = offset < 0.0 ? node.first : node.last;
    const std::size_t farSide = offset < 0.0 ? node.last : node.first;
    Search(nearSide, query, best);
    // Every point on the far side is at least |offset| away; a point at exactly the best distance may still win on
    // its place in the list, and the margin keeps rounding from ever hiding one.
    if (!(std::fabs(offset) > best.distance * (1.0 + 1e-12))) {
        Search(farSide, query, best);
    }
}

} // namespace velk::maths
