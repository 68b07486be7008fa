#pragma once

// The command layer on a real scene: the one-time start done once per process with a private log folder,
// then for each test a fresh default scene (and, with CharacterSceneHarness, two imported characters, the
// second one's names prefixed "B_"), a recording renderer whose update step evaluates every IK manager
// under the scene mutex as the real one does, an ordered record of the bus and of the user's messages, and
// a record of fatal checks instead of a stop.
//
// Link velk_test_command_support.

#include "support/BusRecorder.h"
#include "support/HarnessRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velk::scenegraph {
class SceneGraph;
}

namespace velk::test {

// Fatal checks recorded while it lives, the failing code then carries on with its fallback.
class FatalCapture {
public:
    FatalCapture();
    ~FatalCapture();
    FatalCapture(const FatalCapture&) = delete;
    FatalCapture& operator=(const FatalCapture&) = delete;

    static std::vector<std::string> Messages();
};

class CommandHarness : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Imports the small character as a file import does, with "defaultPose"; returns the root joint's uuid.
    std::string ImportCharacter(const std::string& prefix = std::string());

    // A default-time attribute read without the mutex (the test thread holds no command).
    double TimeValue(const char* attributeName) const;
    void SetTimeValue(const char* attributeName, double value);

    scenegraph::SceneGraph* m_Graph = nullptr;
    std::unique_ptr<HarnessRenderer> m_Renderer;
    std::unique_ptr<BusRecorder> m_Bus;
};

class CharacterSceneHarness : public CommandHarness {
protected:
    void SetUp() override;

    std::string m_FirstRoot;
    std::string m_SecondRoot;
};

} // namespace velk::test
