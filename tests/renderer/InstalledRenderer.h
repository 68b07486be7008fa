#pragma once

#include "support/CommandHarness.h"
#include "support/GlTestContext.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "renderer/OVRARenderer.h"
#include "scenegraph/SceneGraph.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace velk::test {

// The command layer's scene behind the real renderer on the core test context: started and installed as the
// application installs it, cleaned up under the scene mutex and uninstalled before the scene goes.
class InstalledRendererTest : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        m_Ovra = std::make_unique<renderer::OVRARenderer>(QStringLiteral(VELK_APP_DIR));
        m_Ovra->Init(GlTestContext::kWidth, GlTestContext::kHeight);
        command::CommandImpl::SetRenderer(m_Ovra.get());
    }

    void TearDown() override
    {
        if (m_Ovra) {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Ovra->Cleanup();
        }
        command::CommandImpl::SetRenderer(nullptr);
        m_Ovra.reset();
        CommandHarness::TearDown();
    }

    // The window's update step: the renderer reads the whole graph again under the scene mutex.
    void Update()
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetChanged(true);
        m_Ovra->UpdateRenderer();
    }

    // A frame as the window draws one: the update, then the drawing without the scene mutex.
    void Frame()
    {
        Update();
        m_Ovra->Render();
    }

    std::unique_ptr<renderer::OVRARenderer> m_Ovra;
};

} // namespace velk::test
