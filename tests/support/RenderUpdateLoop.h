#pragma once

#include "support/HarnessRenderer.h"

#include <atomic>
#include <thread>

namespace velk::test {

// The render thread's update step run over and over on a thread of its own, as the window's render loop runs it,
// beside what the test thread does. The loop has run once when the constructor returns; it stops and is joined
// by Stop or on destruction.
class RenderUpdateLoop {
public:
    explicit RenderUpdateLoop(HarnessRenderer& renderer)
        : m_Thread([this, &renderer] {
            while (!m_Done.load()) {
                renderer.RenderUpdate();
                m_Updates.fetch_add(1);
            }
        })
    {
        WaitForUpdates(1);
    }

    ~RenderUpdateLoop() { Stop(); }

    RenderUpdateLoop(const RenderUpdateLoop&) = delete;
    RenderUpdateLoop& operator=(const RenderUpdateLoop&) = delete;

    // Returns once `more` updates have run after the call: they began after what the test thread did before it.
    void WaitForUpdates(int more)
    {
        const int seen = m_Updates.load();
        while (m_Updates.load() < seen + more) {
            std::this_thread::yield();
        }
    }

    void Stop()
    {
        m_Done.store(true);
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }

    int Updates() const { return m_Updates.load(); }

private:
    std::atomic<bool> m_Done { false };
    std::atomic<int> m_Updates { 0 };
    std::thread m_Thread;
};

} // namespace velk::test
