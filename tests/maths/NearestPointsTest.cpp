#include "maths/NearestPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace velk::maths;

namespace {

// The scan the search stands for: every point in list order, replaced only by a strictly nearer one.
NearestPoints::Found Scan(const std::vector<Real3>& points, const Real3& query)
{
    NearestPoints::Found best { points.size(), std::numeric_limits<double>::max() };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double distance = (query - points[i]).Length();
        if (distance < best.distance) {
            best = { i, distance };
        }
    }
    return best;
}

void ExpectSameAsScan(const std::vector<Real3>& points, const std::vector<Real3>& queries, const char* what)
{
    const NearestPoints search(points);
    for (const Real3& query : queries) {
        const NearestPoints::Found expected = Scan(points, query);
        const NearestPoints::Found found = search.Nearest(query);
        ASSERT_EQ(found.index, expected.index) << what << " at " << query.x << ' ' << query.y << ' ' << query.z;
        ASSERT_EQ(found.distance, expected.distance) << what;
    }
}

} // namespace

// Clouds of every kind against the scan, queried at the points themselves, near them and far away. Coordinates on
// a coarse grid make many exact ties (equal distances to different points, piles of points at one place).
TEST(NearestPointsTest, GivesTheScansPointAndDistance)
{
    std::mt19937 random(20261216);
    struct Case {
        const char* what;
        std::size_t count;
        double spread;
        double grid; // 0: coordinates left as drawn
        bool flat; // all on the plane z = 0
    };
    const Case cases[] = {
        { "empty", 0, 1.0, 0.0, false },
        { "single", 1, 1.0, 0.0, false },
        { "a few", 7, 1.0, 0.0, false },
        { "scattered", 2000, 10.0, 0.0, false },
        { "coarse grid, many ties", 2000, 2.0, 0.25, false },
        { "flat grid", 1500, 3.0, 0.125, true },
        { "piles on few places", 1200, 1.0, 0.5, false },
        { "clustered far apart", 1000, 1e6, 0.0, false },
    };
    for (const Case& c : cases) {
        std::uniform_real_distribution<double> coordinate(-c.spread, c.spread);
        const auto draw = [&] {
            Real3 p(coordinate(random), coordinate(random), c.flat ? 0.0 : coordinate(random));
            if (c.grid > 0.0) {
                p = Real3(std::round(p.x / c.grid) * c.grid, std::round(p.y / c.grid) * c.grid,
                    std::round(p.z / c.grid) * c.grid);
            }
            return p;
        };
        std::vector<Real3> points;
        for (std::size_t i = 0; i < c.count; ++i) {
            // The far-apart case: small clusters around a few distant centres.
            const Real3 centre = c.spread > 1e5 ? Real3(double(i % 4) * 1e6, 0.0, 0.0) : Real3();
            points.push_back(c.spread > 1e5 ? centre + Real3(draw().x * 1e-6, draw().y * 1e-6, 0.0) : draw());
        }
        std::vector<Real3> queries;
        for (std::size_t i = 0; i < std::min<std::size_t>(points.size(), 300); ++i) {
            queries.push_back(points[i]);
            queries.push_back(points[i] + Real3(0.004, -0.006, 0.0099));
            queries.push_back(Real3(-points[i].x, points[i].y, points[i].z));
        }
        for (int i = 0; i < 200; ++i) {
            queries.push_back(draw());
            queries.push_back(draw() * 1e3);
        }
        ExpectSameAsScan(points, queries, c.what);
    }
}

// Points that are not finite never win, whatever the query; queries that are not finite find nothing; distances too
// large for a double find nothing either, as in the scan.
TEST(NearestPointsTest, NonFiniteAndOverflowingDistancesFindWhatTheScanFinds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        std::vector<Real3> points;
        std::vector<Real3> queries;
    };
    const Case cases[] = {
        { "not finite points beside finite ones",
            { Real3(nan, 0, 0), Real3(inf, 0, 0), Real3(1, 2, 3), Real3(0, -inf, 0), Real3(1, 2, 3.5) },
            { Real3(1, 2, 3.2), Real3(0, 0, 0), Real3(1e300, 0, 0) } },
        { "only points that are not finite", { Real3(nan, nan, nan), Real3(inf, -inf, 0) }, { Real3(0, 0, 0) } },
        { "queries that are not finite", { Real3(0, 0, 0), Real3(1, 1, 1) },
            { Real3(nan, 0, 0), Real3(inf, 0, 0), Real3(-inf, inf, nan) } },
        { "distances beyond the largest double", { Real3(huge, 0, 0), Real3(huge, huge, 0), Real3(-huge, 0, 0) },
            { Real3(-huge, 0, 0), Real3(0, -huge, 0), Real3(huge, -huge, 0) } },
    };
    for (const Case& c : cases) {
        ExpectSameAsScan(c.points, c.queries, c.what);
    }
}
