#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace bridge_bench {
// The one host of the binary (BridgeBench.cpp): the host is created once per process.
velk::jsengine::JSEngine* Host();
} // namespace bridge_bench

namespace scripting_bench {

using namespace velk;

// Each script asks the command engine for the default camera's name, as a functional test asks the scene,
// and answers one passed test case.
QString SmallScript(int index)
{
    return QStringLiteral("var name = quenvar.executeJsonCommand('{\"object\":\"node\",\"command\":\"getName\","
                          "\"parameters\":{\"uuid\":\"%1\"}}');\n"
                          "var passed = name.length > 0;\n"
                          "'1;' + (passed ? 0 : 1) + ';<testcase name=\"script%2\" time=\"0\"/>'\n")
        .arg(QString::fromStdString(command::Scene::GetDefaultCamera()))
        .arg(index);
}

// The "FunctionalTests" folder beside the benchmark program, with its scripts, while the benchmark runs.
class ScriptsFolder {
public:
    explicit ScriptsFolder(int count)
        : m_Path(command::CommandImpl::GetFunctionalTestsPath())
    {
        QDir(m_Path).removeRecursively();
        QDir().mkpath(m_Path);
        for (int i = 0; i < count; ++i) {
            const QString script = SmallScript(i);
            m_Scripts.append(script);
            QFile file(m_Path + QStringLiteral("/test%1.js").arg(i, 3, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write(script.toUtf8());
        }
    }
    ~ScriptsFolder() { QDir(m_Path).removeRecursively(); }

    const QString m_Path;
    QStringList m_Scripts;
};

void BM_RunFunctionalTests(benchmark::State& state)
{
    jsengine::JSWrapperFenlo* application = bridge_bench::Host()->GetApplicationObject();
    const int count = static_cast<int>(state.range(0));
    ScriptsFolder folder(count);
    QVariantList result;
    for (auto _ : state) {
        result = application->runFunctionalTests();
        benchmark::DoNotOptimize(result);
    }
    if (result.size() != 3 || result[1].toInt() != count || result[2].toInt() != 0) {
        state.SkipWithError("the functional tests did not all run and pass");
        return;
    }
    state.counters["scripts"] = count;
    state.counters["per script"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunFunctionalTests)->Arg(50)->Unit(benchmark::kMillisecond);

// The baseline: the same scripts evaluated one after the other, without the folder, the files, the log lines
// and the report.
void BM_EvaluateScriptsAlone(benchmark::State& state)
{
    jsengine::JSWrapperFenlo* application = bridge_bench::Host()->GetApplicationObject();
    const int count = static_cast<int>(state.range(0));
    QStringList scripts;
    for (int i = 0; i < count; ++i)
        scripts.append(SmallScript(i));
    int passed = 0;
    for (auto _ : state) {
        passed = 0;
        for (const QString& script : scripts)
            passed += application->executeJSScript(script).startsWith(QLatin1String("1;0;")) ? 1 : 0;
    }
    if (passed != count) {
        state.SkipWithError("a script did not pass");
        return;
    }
    state.counters["scripts"] = count;
}
BENCHMARK(BM_EvaluateScriptsAlone)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace scripting_bench
