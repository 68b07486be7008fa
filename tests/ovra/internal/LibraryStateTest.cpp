/*
 * Checks library state that the public calls change out of sight: the timer's step, the entries of
 * allObjects and the tripods made on demand. The timer test swaps a fake clock into the library
 * and needs no session; the others run on a session of their own, made before SetUp and ended
 * after the test.
 */
#include "ovra/Library.h"
#include "ovra/engine/Timer.h"
#include "ovra/ovra.h"
#include "support/GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using velk::test::GlTestContext;
using velk::test::OvraSession;

namespace {

std::uint64_t gFakeMicroseconds = 0;

std::uint64_t fake_clock()
{
    return gFakeMicroseconds;
}

class OvraLibraryState : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Session.ok()) << GlTestContext::error(); }
    OvraSession m_Session;
};

// Counts instead of searching, because allObjects can hold the same object more than once.
long entries_of(int id)
{
    const auto& all = ovra::library().allObjects;
    return std::count_if(all.begin(), all.end(), [id](const auto* o) { return o->id() == id; });
}

} // namespace

TEST(OvraTimerWrap, StepAcrossTheWrapOfTheMicrosecondCountIsSmallAndPositive)
{
    ovra::Library& L = ovra::library();
    gFakeMicroseconds = 1000;
    L.timer = ovra::engine::Timer(&fake_clock);
    ovra::timer_reset();
    const float elapsedBefore = ovra::timer_get_elapsed_time();
    // Counted from the reset at 1000, 4294966795 microseconds have passed, 501 short of 2^32, so
    // the next 2500 cross it. The step must still be 0.0025 s, and the elapsed time must run on to
    // about 4294.969 s instead of starting over.
    gFakeMicroseconds = 1000 + 0xFFFFFFFFull - 500; // just before the count wraps
    ovra::timer_update();
    gFakeMicroseconds += 2500; // 2.5 ms later, past the wrap
    ovra::timer_update();
    EXPECT_NEAR(ovra::timer_get_time_step(), 0.0025f, 1e-6f);
    EXPECT_NEAR(ovra::timer_get_elapsed_time() - elapsedBefore, 4294.9668f, 0.01f);
    // The library outlives this test, so later ones must not inherit the fake clock. Only EXPECTs
    // come before, so a failed check still gets here.
    L.timer = ovra::engine::Timer();
}

TEST_F(OvraLibraryState, SphereSubdivisionsAreTruncated)
{
    // Rounding would turn 32.9 into 33, and c shows that 33 changes the vertex count.
    const int a = ovra::mesh_create_sphere(1.0f, 32.9f, 32.1f);
    const int b = ovra::mesh_create_sphere(1.0f, 32.0f, 32.0f);
    const int c = ovra::mesh_create_sphere(1.0f, 33.0f, 32.0f);
    const auto vertices = [](int id) { return ovra::library().meshes.find(id)->num_vertices(); };
    EXPECT_EQ(vertices(a), vertices(b));
    EXPECT_NE(vertices(c), vertices(b));
}

TEST_F(OvraLibraryState, FetchedChildrenAreListedPerCallAndLeaveWithTheirParent)
{
    const int parent = ovra::mesh_create_box(1, 1, 1, 1, 1, 1);
    auto* child = ovra::library().meshes.find(parent)->add_child(std::make_unique<ovra::engine::Mesh>());
    EXPECT_EQ(ovra::object_get_num_children(parent), 1u);
    EXPECT_EQ(ovra::object_get_child(parent, 1), 0);
    EXPECT_EQ(entries_of(child->id()), 0);
    // add_child gave the parent ownership but listed nothing; each fetch adds an entry, so two
    // fetches leave two, and killing the parent must remove both.
    const int first = ovra::object_get_child(parent, 0);
    const int second = ovra::object_get_child(parent, 0);
    EXPECT_EQ(first, child->id());
    EXPECT_EQ(second, first);
    EXPECT_EQ(entries_of(first), 2);
    EXPECT_TRUE(ovra::object_set_position(first, 1, 0, 0));

    ASSERT_TRUE(ovra::mesh_kill(parent));
    EXPECT_EQ(entries_of(first), 0);
    EXPECT_FALSE(ovra::object_set_position(first, 1, 0, 0));
}

TEST_F(OvraLibraryState, TripodVisualisersAreMadeOnFirstUse)
{
    ovra::library().objectTripod.reset();
    ovra::tripod_render_object(0);
    EXPECT_NE(ovra::library().objectTripod, nullptr);

    ovra::library().cameraTripod.reset();
    ovra::camera_render_tripod(0, 0, 0, 8, 8);
    EXPECT_EQ(ovra::library().cameraTripod, nullptr); // only for a known camera
    const int camera = ovra::camera_create_ortho(-1, 1, -1, 1, -1, 1);
    ovra::camera_render_tripod(camera, 0, 0, 8, 8);
    EXPECT_NE(ovra::library().cameraTripod, nullptr);
}

TEST_F(OvraLibraryState, KillAllOfOneKindLeavesOtherObjectsListed)
{
    const int mesh = ovra::mesh_create_quad(1, 1);
    // The line is a Mesh too, but it sits in the polylines table, so mesh_killall must pass it
    // over. Appending does not list it; add_object does.
    auto* line = ovra::library().polylines.append(std::make_unique<ovra::engine::Mesh>());
    ovra::library().add_object(line);
    ASSERT_TRUE(ovra::mesh_killall());
    EXPECT_EQ(entries_of(mesh), 0);
    EXPECT_EQ(entries_of(line->id()), 1);
    ovra::kill_all_in_table(ovra::library().polylines, true);
    EXPECT_TRUE(ovra::library().allObjects.empty());
}
