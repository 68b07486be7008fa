#include "command/Scene.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velk::command {
namespace {

using SceneThreadsTest = test::CommandHarness;

// Commands on this thread while another thread runs the render update step, each through the real scene
// mutex as the program does: ThreadSanitizer sees every shared access and the lock order of both sides.
TEST_F(SceneThreadsTest, CommandsAndRenderUpdateShareTheSceneThroughTheSceneMutex)
{
    ImportCharacter();
    constexpr int kSteps = 200;
    std::atomic<bool> done { false };
    std::atomic<int> updates { 0 };
    std::thread render([&] {
        while (!done.load()) {
            m_Renderer->RenderUpdate();
            // The playblast reads the timeline from the render thread through the public functions.
            Scene::GetCurrentFrame();
            updates.fetch_add(1);
        }
    });
    // Both sides run together from the first step to the last.
    while (updates.load() == 0) {
        std::this_thread::yield();
    }
    for (int step = 0; step < kSteps; ++step) {
        if (step % 25 == 24) {
            Scene::GoToPlaybackStartFrame();
        } else {
            Scene::GoToNextFrame();
        }
        Scene::CreateVersion();
        Scene::ForceRedraw();
    }
    const int seen = updates.load();
    while (updates.load() < seen + 2) {
        std::this_thread::yield();
    }
    done.store(true);
    render.join();
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), kSteps);
    EXPECT_TRUE(m_Bus->Reports().empty());
}

} // namespace
} // namespace velk::command
