/*
 * Checks which animation keys CameraImpl reports for a camera, and in what order. Keys are added
 * through AnimLayerImpl, read back curve by curve and compared with the single list that
 * CameraImpl::GetKeys builds. The fixture holds the scene mutex during each test body, since these
 * calls go straight to the Impl classes.
 */
#include "command/AnimLayerImpl.h"
#include "command/CameraImpl.h"
#include "command/CheckedMutex.h"
#include "command/SceneImpl.h"
#include "maths/Real3.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::command::camerakeystest {
namespace {

class CameraKeysTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        test::CommandHarness::SetUp();
        // Taken after the harness is set up and released before it is torn down, so neither of
        // those steps runs with the mutex held by the fixture.
        m_Lock = std::unique_lock<CheckedMutex>(gSceneMutex);
        m_Camera = SceneImpl::GetDefaultCamera();
    }
    void TearDown() override
    {
        m_Lock.unlock();
        test::CommandHarness::TearDown();
    }
    // Finds the curve that drives one attribute of the camera and returns the keys connected to
    // it. Call it with m_Lock held.
    std::vector<std::string> KeysOf(const char* attribute)
    {
        return AnimLayerImpl::GetConnectedKeys(AnimLayerImpl::GetAnimCurve(m_Camera, attribute, std::string()));
    }

    std::unique_lock<CheckedMutex> m_Lock;
    std::string m_Camera;
};

TEST_F(CameraKeysTest, AnUnanimatedCameraHasNoKeys)
{
    EXPECT_TRUE(CameraImpl::GetKeys(m_Camera).empty());
    EXPECT_TRUE(CameraImpl::GetKeys("no-such-camera").empty());
}

TEST_F(CameraKeysTest, PositionKeysComeBeforeLookAtKeys)
{
    // Keyed out of order, so the list must follow the curves and not the order of keying.
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Camera, "LookAt", 0.0, maths::Real3(0.0, 0.0, 0.0)));
    for (double frame : { 0.0, 10.0, 20.0 }) {
        ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Camera, "Position", frame, maths::Real3(frame, 2.0, 5.0)));
    }
    ASSERT_TRUE(AnimLayerImpl::AddTKey(m_Camera, "LookAt", 10.0, maths::Real3(1.0, 0.0, 0.0)));

    const std::vector<std::string> position = KeysOf("Position");
    const std::vector<std::string> lookAt = KeysOf("LookAt");
    // Asserting the sizes keeps the final comparison from passing on two empty lists. Position was
    // keyed at 0, 10 and 20, LookAt at 0 and 10.
    ASSERT_EQ(position.size(), 3u);
    ASSERT_EQ(lookAt.size(), 2u);
    std::vector<std::string> expected = position;
    expected.insert(expected.end(), lookAt.begin(), lookAt.end());
    EXPECT_EQ(CameraImpl::GetKeys(m_Camera), expected);
}

} // namespace
} // namespace velk::command::camerakeystest
