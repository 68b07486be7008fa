#pragma once

// The command layer with the real renderer installed, the shared skinned humanoid in a new scene (about 20,000
// triangles, an IK manager, two smart feet, a shadow-casting light, 100 keyed frames) and the renderer started
// at 1280 × 720 on the offscreen context, as the window's first synchronisation and resize leave it.

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "humanoid/Humanoid.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "scenegraph/SceneGraph.h"
#include "support/GlTestContext.h"
#include "support/SilencedStdout.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace velk::bench {

class FrameScene {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // keyedFrames: the length of the humanoid's dance, keyed every few frames; the default is the shared one's.
    bool Start(benchmark::State& state, int keyedFrames = humanoid::HumanoidOptions().keyedFrames)
    {
        if (!test::GlTestContext::make_current()) {
            state.SkipWithError("no GL context");
            return false;
        }
        if (!command::Command::IsInitialized()) {
            // The log of the whole run goes to a folder of its own, removed at exit.
            static QTemporaryDir logFolder;
            command::gLogger.SetLogFolder(logFolder.path());
            command::Command::InitializeOnce();
        }
        m_Silenced = std::make_unique<test::SilencedStdout>();
        command::CommandImpl::InstallServices();
        command::CommandImpl::SetRenderer(&m_Renderer);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::CommandStatus status = command::status::NothingDone;
            command::SceneImpl::CreateNew(status);
        }
        std::string error;
        m_Options.keyedFrames = keyedFrames;
        if (!humanoid::BuildHumanoid(m_Options, m_Humanoid, &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        // The window's first synchronisation: the renderer starts and takes the nodes the scene queued.
        command::CommandImpl::InitializeGL(1.0);
        Resize();
        return true;
    }

    const humanoid::Humanoid& Character() const { return m_Humanoid; }

    // The renderer cleaned up and started again, with every node of the scene queued, as a new GL context does.
    void Restart()
    {
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Renderer.Cleanup();
        }
        command::CommandImpl::InitializeGL(1.0);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            m_Renderer.AddPendings(scenegraph::SceneGraph::GetInstance()->GetAllNodeUuids());
            scenegraph::SceneGraph::GetInstance()->SetChanged(true);
        }
        Resize();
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
    }

    double LastFrame() const { return m_Options.keyedFrames - 1.0; }

private:
    // The window's size reaches the renderer through the camera node, which the next update reads.
    static void Resize() { command::Command::ResizeView(0, 0, kWidth, kHeight); }

    humanoid::HumanoidOptions m_Options;
    humanoid::Humanoid m_Humanoid;
    renderer::OVRARenderer m_Renderer { QStringLiteral(VELK_APP_DIR) };
    std::unique_ptr<test::SilencedStdout> m_Silenced;
};

} // namespace velk::bench
