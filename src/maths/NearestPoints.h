#pragma once

#include "maths/Real3.h"

#include <cstddef>
#include <vector>

namespace velk::maths {

// The nearest of a fixed list of points to a query, found through a k-d tree over the points instead of a scan of
// all of them, with the scan's answer: the distance is (query - point).Length(), a point wins only when strictly
// nearer than the best so far starting from the largest double, and among equal distances the point first in the
// list wins. Points that are not finite are never the nearest, as in the scan. Built once; queries are const.
class NearestPoints {
public:
    explicit NearestPoints(const std::vector<Real3>& points);

    struct Found {
        std::size_t index; // the list's size when no distance is below the largest double
        double distance;
    };
    Found Nearest(const Real3& query) const;

private:
    struct Node {
        // An inner node splits on `axis` at `split`: its child `first` holds the points with coordinates up to the
        // split, its child `last` those from it. A leaf (axis -1) holds m_Order[first, last).
        int axis = -1;
        double split = 0.0;
        std::size_t first = 0;
        std::size_t last = 0;
    };

    void Build(std::size_t first, std::size_t last);
    void Search(std::size_t node, const Real3& query, Found& best) const;

    std::vector<Real3> m_Points;
    std::size_t m_Size;
    // Indices into m_Points, one per distinct finite position (the first in the list of those at it), in tree order.
    std::vector<std::size_t> m_Order;
    std::vector<Node> m_Nodes;
};

} // namespace velk::maths
