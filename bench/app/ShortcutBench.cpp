// A shortcut to its command's reply through QML: a key press on the real main window runs the action's QML
// handler, the bridge and the JSON command engine, all before the press returns.

#include "BenchApplication.h"

#include "support/SilencedStdout.h"

#include "app/Shell.h"

#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void BM_ShortcutToCommandReply(benchmark::State& state)
{
    velk::app::Shell* shell = velk::bench::Application();
    QQuickWindow* window = shell != nullptr ? shell->GetMainWindow() : nullptr;
    if (window == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    // W and Q each run one command (the brush), so every press does the same work.
    bool translate = true;
    for (auto _ : state) {
        QTest::keyClick(window, translate ? Qt::Key_W : Qt::Key_Q);
        translate = !translate;
    }
}
BENCHMARK(BM_ShortcutToCommandReply)->Unit(benchmark::kMicrosecond);

} // namespace
