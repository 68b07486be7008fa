#pragma once

// The command layer with the real renderer installed, a character in the scene and the renderer started at
// 1280 × 720 on the offscreen context, as the window's first synchronisation and resize leave it.

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "scenegraph/SceneGraph.h"
#include "support/GlTestContext.h"
#include "support/ImportedCharacter.h"
#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace velk::bench {

class FrameScene {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    bool Start(benchmark::State& state)
    {
        if (!test::GlTestContext::make_current()) {
            state.SkipWithError("no GL context");
            return false;
        }
        if (!command::Command::IsInitialized()) {
            command::gLogger.SetLogFolder(QString::fromStdString(test::MakeTempDir("framebench")));
            command::Command::InitializeOnce();
        }
        m_Silenced = std::make_unique<test::SilencedStdout>();
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            graph->Reset();
            graph->InitAnimLayers();
            test::ImportSmallCharacter(*graph);
            test::AddDefaultPose(*graph);
            graph->ResetUndoBaseline();
        }
        command::CommandImpl::SetRenderer(&m_Renderer);
        Restart();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Renderer.FitDisplaySizesToScene();
        }
        return true;
    }

    // A start as the window's first synchronisation and first resize make it, with every node queued.
    void Restart()
    {
        if (m_Started)
            m_Renderer.Cleanup();
        command::CommandImpl::InitializeGL(1.0);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Renderer.AddPendings(scenegraph::SceneGraph::GetInstance()->GetAllNodeUuids());
        }
        command::Command::ResizeView(0, 0, kWidth, kHeight);
        renderer::gWindowWidth = kWidth;
        renderer::gWindowHeight = kHeight;
        m_Started = true;
    }

    void Stop()
    {
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Renderer.Cleanup();
        }
        command::CommandImpl::SetRenderer(nullptr);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->Clear();
        m_Started = false;
    }

    double LastFrame() const { return 99.0; }

private:
    renderer::OVRARenderer m_Renderer { QStringLiteral(VELK_APP_DIR) };
    std::unique_ptr<test::SilencedStdout> m_Silenced;
    bool m_Started = false;
};

} // namespace velk::bench
