#include "maths/Sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using velk::maths::Real3;
using velk::maths::Sphere;

namespace {

void ExpectEnclosesAll(const Sphere& sphere, const std::vector<Real3>& points)
{
    for (const Real3& p : points)
        EXPECT_LE((p - sphere.GetCenter()).Length(), sphere.radius + 1e-9) << p;
}

} // namespace

TEST(SphereTest, FromPointsGivesMinimalSphere)
{
    const Sphere single = Sphere::FromPoints(std::vector<Real3> { { 1, 2, 3 } }.data(), 1);
    EXPECT_EQ(single.GetCenter(), Real3(1, 2, 3));
    EXPECT_EQ(single.radius, static_cast<double>(1e-6f));

    const std::vector<Real3> pair { { 0, 0, 0 }, { 4, 0, 0 } };
    const Sphere two = Sphere::FromPoints(pair.data(), pair.size());
    EXPECT_EQ(two.GetCenter(), Real3(2, 0, 0));
    EXPECT_NEAR(two.radius, 2.0, 1e-12);

    std::vector<Real3> cube;
    for (int i = 0; i < 8; ++i)
        cube.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    const Sphere bounds = Sphere::FromPoints(cube.data(), cube.size());
    EXPECT_TRUE(bounds.GetCenter().Equals(Real3(0.5, 0.5, 0.5), 1e-9));
    EXPECT_NEAR(bounds.radius, std::sqrt(3.0) / 2.0, 1e-9);
    ExpectEnclosesAll(bounds, cube);

    EXPECT_EQ(Sphere::FromPoints(nullptr, 0).radius, 0.0);
}

TEST(SphereTest, FromPointsEnclosesPointsOnCommonCirclesAndPlanes)
{
    // Flat grids and lattices put four support points on one circle, which fixes no single sphere.
    std::vector<Real3> grid;
    for (int i = 0; i < 16; ++i)
        grid.emplace_back(i % 4, i / 4, 0);
    std::vector<Real3> lattice;
    for (int i = 0; i < 27; ++i)
        lattice.emplace_back(i % 3, (i / 3) % 3, i / 9);
    std::vector<Real3> shuffled = lattice;
    for (std::size_t i = 0; i < shuffled.size(); ++i)
        std::swap(shuffled[i], shuffled[(i * 7 + 3) % shuffled.size()]);
    std::vector<Real3> ring;
    for (int i = 0; i < 12; ++i)
        ring.emplace_back(std::cos(i * 0.5236), std::sin(i * 0.5236), 0);
    const std::vector<Real3> line { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 3, 0, 0 } };

    struct Case {
        const char* what;
        const std::vector<Real3>& points;
        double minimalRadius;
    };
    const Case cases[] = {
        { "grid", grid, std::sqrt(18.0) / 2.0 },
        { "lattice", lattice, std::sqrt(3.0) },
        { "shuffled lattice", shuffled, std::sqrt(3.0) },
        { "ring", ring, 1.0 },
        { "line", line, 1.5 },
    };
    for (const Case& c : cases) {
        const Sphere bounds = Sphere::FromPoints(c.points.data(), c.points.size());
        ExpectEnclosesAll(bounds, c.points);
        EXPECT_GE(bounds.radius, c.minimalRadius - 1e-9) << c.what;
        EXPECT_LE(bounds.radius, c.minimalRadius * 1.5) << c.what;
    }
}

TEST(SphereTest, FromPointsEnclosesScatteredCloud)
{
    std::vector<Real3> cloud;
    for (int i = 0; i < 200; ++i)
        cloud.emplace_back(std::sin(i * 1.7) * 3.0, std::cos(i * 0.9) * 2.0, std::sin(i * 0.31) * (i % 7));
    const Sphere bounds = Sphere::FromPoints(cloud.data(), cloud.size());
    ExpectEnclosesAll(bounds, cloud);
}

TEST(SphereTest, SpheresThroughThreeAndFourPoints)
{
    const Sphere circle(Real3(1, 0, 0), Real3(0, 1, 0), Real3(-1, 0, 0));
    EXPECT_TRUE(circle.GetCenter().Equals(Real3(0, 0, 0), 1e-12));
    EXPECT_NEAR(circle.radius, 1.0, 1e-12);

    const Sphere sphere(Real3(2, 0, 0), Real3(0, 2, 0), Real3(0, 0, 2), Real3(-2, 0, 0));
    EXPECT_TRUE(sphere.GetCenter().Equals(Real3(0, 0, 0), 1e-12));
    EXPECT_NEAR(sphere.radius, 2.0, 1e-12);
}

TEST(SphereTest, IntersectRayCases)
{
    const Sphere sphere(Real3(5, 0, 0), 1.0f);
    struct Case {
        const char* what;
        Real3 origin;
        Real3 direction;
        double maximum;
        bool hit;
        double t;
    };
    const Case cases[] = {
        { "outside, towards", { 0, 0, 0 }, { 1, 0, 0 }, 10.0, true, 0.4 },
        { "outside, away", { 0, 0, 0 }, { -1, 0, 0 }, 10.0, false, 0 },
        { "beyond the maximum", { 0, 0, 0 }, { 1, 0, 0 }, 3.0, false, 0 },
        { "entry just past the maximum", { 0, 0, 0 }, { 1, 0, 0 }, 3.9, false, 0 },
        { "inside, towards the centre", { 5.5, 0, 0 }, { -1, 0, 0 }, 1.0, true, 0.0 },
        { "inside, pointing away", { 5.5, 0, 0 }, { 1, 0, 0 }, 1.0, false, 0 },
        { "miss to the side", { 0, 3, 0 }, { 1, 0, 0 }, 10.0, false, 0 },
    };
    for (const Case& c : cases) {
        double t = -5.0;
        EXPECT_EQ(sphere.IntersectRay(c.origin, c.direction, c.maximum, t), c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-12) << c.what;
        }
    }
}
