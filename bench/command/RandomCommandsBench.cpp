#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/MirrorImpl.h"
#include "jsonengine/StartEngineOnce.h"
#include "scenegraph/SceneGraph.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"
#include "support/JsonCommands.h"
#include "support/RandomCommands.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace randomcommandsbench {

using namespace velk;

std::string Version()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    std::string diff;
    graph->GetAttributeValue<std::string>(graph->GetHeadUuid(), "PointedDiff", diff);
    return diff;
}

// The two small characters of the undo sequences, imported as a file import brings them.
void TwoCharacters()
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    graph->Reset();
    graph->InitAnimLayers();
    for (const char* prefix : { "", "B_" }) {
        test::ImportSmallCharacter(*graph, prefix);
        test::AddDefaultPose(*graph);
    }
    graph->ResetUndoBaseline();
    graph->SetModified(false);
    command::MirrorImpl::ComputeMirrorMapping();
}

// A long random run as a script or a peer could send it, as the undo sequences' long runs by hand make it (scripts/fuzz
// command_budget): seeded JSON commands on two characters, each made its own version, then every version undone and
// redone. Arguments: the seed, the number of commands, and 1 to take effectors and smart feet in with the view
// drawing (and so solving) after each command, 0 for neither. Queries among the commands solve when they read a pose.
void BM_RandomCommandsUndoneAndRedone(benchmark::State& state)
{
    bench::StartEngineOnce();
    // Run as the budget runs a seed: the sequence's own check of the scene's node list is left out.
    setenv("QUENVAR_COMMAND_BUDGET", "1", 1);
    const auto seed = static_cast<unsigned>(state.range(0));
    const auto length = static_cast<unsigned>(state.range(1));
    const bool solves = state.range(2) != 0;
    test::HarnessRenderer view;
    std::size_t versions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TwoCharacters();
        command::CommandImpl::SetRenderer(solves ? &view : nullptr);
        test::random_commands::RandomGenerator generator(seed,
            solves ? test::random_commands::RandomGenerator::Solves::TakenIn
                   : test::random_commands::RandomGenerator::Solves::LeftOut);
        state.ResumeTiming();
        versions = 0;
        for (unsigned i = 0; i < length; ++i) {
            const std::string before = Version();
            test::json::SendText(generator.Next().text);
            test::json::Send("scene", "createVersion");
            if (solves) {
                view.RenderUpdate();
            }
            versions += Version() != before ? 1 : 0;
        }
        for (std::size_t i = 0; i < versions; ++i) {
            test::json::Send("scene", "undo");
        }
        for (std::size_t i = 0; i < versions; ++i) {
            test::json::Send("scene", "redo");
        }
        state.PauseTiming();
        command::CommandImpl::SetRenderer(nullptr);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->Clear();
        state.ResumeTiming();
    }
    state.counters["versions"] = static_cast<double>(versions);
}
BENCHMARK(BM_RandomCommandsUndoneAndRedone)
    ->Args({ 232, 2000, 0 })
    ->Args({ 232, 2000, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace randomcommandsbench
