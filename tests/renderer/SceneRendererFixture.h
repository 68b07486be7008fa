#pragma once

#include "support/CommandHarness.h"
#include "support/GlTestContext.h"

#include "command/Command.h"
#include "command/CommandImpl.h"
#include "renderer/OVRARenderer.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

// The command layer's scene with two small characters, drawn by the real renderer on the core test context:
// the renderer is started and installed as the application installs it, and what the command layer would
// open or send as usage events is recorded.
class SceneRendererTest : public CharacterSceneHarness {
protected:
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        ASSERT_TRUE(GlTestContext::make_current()) << GlTestContext::error();
        m_Gl = std::make_unique<renderer::OVRARenderer>(QStringLiteral(VELK_APP_DIR));
        m_Gl->Init(GlTestContext::kWidth, GlTestContext::kHeight);
        ASSERT_TRUE(m_Gl->IsOvraReady());
        command::CommandImpl::SetRenderer(m_Gl.get());
        // The view is the test framebuffer, as the window's first resize makes it.
        command::Command::ResizeView(0, 0, GlTestContext::kWidth, GlTestContext::kHeight);
        command::CommandImpl::SetOpenFileHook([this](const QString& path) { m_Opened.append(path); });
        command::CommandImpl::SetUsageEventSink([this](const QString& category, const QString& action, bool, bool) {
            m_UsageEvents.append(category + QLatin1Char('/') + action);
        });
        m_Bus->Clear();
    }

    void TearDown() override
    {
        command::CommandImpl::SetOpenFileHook(nullptr);
        command::CommandImpl::SetUsageEventSink(nullptr);
        command::CommandImpl::SetRenderer(nullptr);
        if (m_Gl)
            m_Gl->Cleanup();
        CharacterSceneHarness::TearDown();
    }

    std::unique_ptr<renderer::OVRARenderer> m_Gl;
    QStringList m_Opened;
    QStringList m_UsageEvents;
};

} // namespace velk::test
