// A shortcut to its command's reply through QML: a key press on the real main window runs the action's QML
// handler, the bridge and the JSON command engine, all before the press returns.

#include "support/SilencedStdout.h"
#include "support/TestEnvironment.h"

#include "app/Shell.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

velk::app::Shell* Application()
{
    static velk::app::Shell* shell = [] {
        velk::test::IsolateUserFolders();
        static int argc = 1;
        static char name[] = "velk_app_bench";
        static char* argv[] = { name, nullptr };
        new QGuiApplication(argc, argv);
        auto* started = new velk::app::Shell();
        started->Start({ QStringLiteral("quenvar") });
        QCoreApplication::processEvents();
        return started;
    }();
    return shell;
}

void BM_ShortcutToCommandReply(benchmark::State& state)
{
    velk::app::Shell* shell = Application();
    QQuickWindow* window = shell->GetMainWindow();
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
