// From starting the program to the first synchronisation of its view, the step that comes with the first frame
// of the real window: the program is started, read until it prints the view's first size, and stopped.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ProgramStartToFirstFrame(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        // Line-buffered, so that the line arrives when it is printed, not when a pipe buffer fills.
        program.start(QStringLiteral("stdbuf"), { QStringLiteral("-oL"), QStringLiteral(QUENVAR_PROGRAM) });
        QByteArray output;
        bool drawn = false;
        while (!drawn && program.waitForReadyRead(20000)) {
            output += program.readAll();
            drawn = output.contains("Resize to ");
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        program.kill();
        program.waitForFinished();
        if (!drawn) {
            state.SkipWithError("the program drew no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
