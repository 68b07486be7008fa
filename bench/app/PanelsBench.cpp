// The interface panels over a character of the sizes animators work with: the timeline's key marks rebuilt after
// the keys change, the properties panel refreshed for a new leader, and a press and hold that opens a whole
// skeleton in the outliner. Each runs on the real main window.

#include "BenchApplication.h"

#include "support/SilencedStdout.h"

#include "command/AnimLayer.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

using velk::bench::FindItem;
using velk::bench::ProcessEvents;
using velk::bench::Qml;

// A motion file: a root with `chains` chains of `chainLength` joints each, `frames` frames of motion.
QString WriteMotion(const QTemporaryDir& folder, const QString& name, int chains, int chainLength, int frames)
{
    // The text is BVH: nested joints first, then one line of channel values per frame.
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QTextStream out(&file);
    out << "HIERARCHY\nROOT Root\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
           "Yrotation\n";
    for (int chain = 0; chain < chains; ++chain) {
        // Each link opens a brace inside the one before it, so a chain of 2 nests C0J1 in C0J0.
        // Only the first link is moved sideways, by chain - chains / 2: five chains stand at -2 to
        // 2.
        for (int link = 0; link < chainLength; ++link)
            out << "JOINT C" << chain << "J" << link << "\n{\n  OFFSET " << (link == 0 ? chain - chains / 2 : 0)
                << " 2 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n";
        out << "End Site\n{\n  OFFSET 0 1 0\n}\n";
        // Closes the braces the links left open, one per link, after the end site has closed its
        // own.
        for (int link = 0; link < chainLength; ++link)
            out << "}\n";
    }
    out << "}\nMOTION\nFrames: " << frames << "\nFrame Time: 0.04\n";
    // Must equal the channels declared above, or the frame lines would not fit the hierarchy: 2
    // chains of 2 joints give 6 + 3 * 2 * 2 = 18 values a line.
    const int channels = 6 + 3 * chains * chainLength;
    for (int frame = 0; frame < frames; ++frame) {
        // Only the root's Xposition changes, by 0.01 a frame; the other channels stay 0. The last
        // value of a frame ends the line instead of adding a space.
        for (int channel = 0; channel < channels; ++channel)
            out << (channel == 0 ? 0.01 * frame : 0.0) << (channel + 1 < channels ? " " : "\n");
    }
    // The stream was declared after the file, so it is destroyed first and flushes its text before
    // the file closes. The caller gets the path of a complete file.
    return path;
}

// A new scene holding only the motion, its root selected; false when the import did not go through.
bool LoadOnly(const QString& path)
{
    Qml(QStringLiteral("createNewScene()"));
    // A failed expression gives an invalid value, which toBool() turns into false, so script
    // errors count as a failed import too.
    const bool imported
        = Qml(QStringLiteral("currentScene.importAnimation(['%1'])").arg(QUrl::fromLocalFile(path).toString()))
              .toBool();
    // Root is the name WriteMotion gives the top joint. The events run next, so that the
    // selection's queued work is done before a caller looks at the panels or starts timing.
    Qml(QStringLiteral("currentScene.selectByUuid(currentScene.getJointByName('Root').uuid, true, false)"));
    ProcessEvents();
    return imported;
}

// Matches the name of the window itself, where FindItem looks at the items inside windows. Null
// when no top-level window has the name or the first that has it is not a Quick window.
QQuickWindow* ToolWindow(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == objectName)
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

// Times the signal together with the events it leaves due, so work the timeline puts off to the
// event loop is counted as well.
void BM_TimelineRebuildAfterKeysChanged(benchmark::State& state)
{
    if (velk::bench::Application() == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    QTemporaryDir folder;
    const int frames = static_cast<int>(state.range(0));
    if (!LoadOnly(WriteMotion(folder, QStringLiteral("Keys.bvh"), 2, 2, frames))) {
        state.SkipWithError("the motion did not import");
        return;
    }
    Qml(QStringLiteral("currentScene.setEndFrame(%1)").arg(frames));
    QQuickItem* marks = FindItem(QStringLiteral("keyMarks"));
    auto* bus = velk::jsengine::GlobalSignals::GetInstance();
    // Sent once before the timing, so that the count read next belongs to this motion.
    emit bus->timelineKeysChanged();
    // A missing item counts as 0 marks, so the one check below covers both a timeline not found
    // and one with too few marks: 1000 frames need at least 1000.
    const int count = marks != nullptr ? marks->property("count").toInt() : 0;
    if (count < frames) {
        state.SkipWithError("the timeline shows fewer key marks than the motion has frames");
        return;
    }
    for (auto _ : state) {
        emit bus->timelineKeysChanged();
        ProcessEvents();
    }
    state.counters["keyMarks"] = count;
}
BENCHMARK(BM_TimelineRebuildAfterKeysChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

// The core's share of that rebuild: the key times of the selection and whether each is selected.
void BM_KeyframesOfTheSelection(benchmark::State& state)
{
    if (velk::bench::Application() == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    QTemporaryDir folder;
    const int frames = static_cast<int>(state.range(0));
    if (!LoadOnly(WriteMotion(folder, QStringLiteral("Keys.bvh"), 2, 2, frames))) {
        state.SkipWithError("the motion did not import");
        return;
    }
    std::size_t times = 0;
    for (auto _ : state) {
        const auto keyframes = velk::command::AnimLayer::GetKeyframes();
        times = keyframes.size();
        int selected = 0;
        // Asks only about the first key at each time; a time without keys adds 0 and makes no
        // query.
        for (const auto& [time, keyframe] : keyframes)
            selected += !keyframe.keys.empty() && velk::command::AnimLayer::IsKeySelected(keyframe.keys.front());
        // Keeps the compiler from dropping the loop whose sum nothing else reads.
        benchmark::DoNotOptimize(selected);
    }
    state.counters["keyTimes"] = static_cast<double>(times);
}
BENCHMARK(BM_KeyframesOfTheSelection)->Arg(1000)->Unit(benchmark::kMillisecond);

// Measures the refresh call alone, on a root with five chains of four joints; events it posts are
// not run inside the loop.
void BM_PropertiesRefreshForANewLeader(benchmark::State& state)
{
    if (velk::bench::Application() == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    QTemporaryDir folder;
    if (!LoadOnly(WriteMotion(folder, QStringLiteral("Body.bvh"), 5, 4, 2))) {
        state.SkipWithError("the motion did not import");
        return;
    }
    if (QQuickWindow* window = ToolWindow(QStringLiteral("propertiesWindow")))
        window->setProperty("expanded", true);
    ProcessEvents();
    QQuickItem* panel = FindItem(QStringLiteral("propertiesPanel"));
    // Without this check a panel that shows nothing, or another kind of node, would give a time
    // for the wrong work.
    if (panel == nullptr || panel->property("panelKind").toString() != QLatin1String("Joint")) {
        state.SkipWithError("the properties panel does not show the selected joint");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timing so that the selected root is a new leader in every iteration,
        // not just the first.
        panel->setProperty("leaderUuid", QString());
        state.ResumeTiming();
        QMetaObject::invokeMethod(panel, "refreshSelection");
    }
}
BENCHMARK(BM_PropertiesRefreshForANewLeader)->Unit(benchmark::kMillisecond);

// The whole of a selection change as the outliner makes one: the command and every panel that listens.
void BM_SelectionChangeWithEveryPanelListening(benchmark::State& state)
{
    if (velk::bench::Application() == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    QTemporaryDir folder;
    if (!LoadOnly(WriteMotion(folder, QStringLiteral("Body.bvh"), 5, 4, 50))) {
        state.SkipWithError("the motion did not import");
        return;
    }
    if (QQuickWindow* window = ToolWindow(QStringLiteral("propertiesWindow")))
        window->setProperty("expanded", true);
    // Looked up before the loop, so the timing holds no search by name. C2J1 is the second joint
    // of the third chain.
    const QString uuids[] = { Qml(QStringLiteral("currentScene.getJointByName('Root').uuid")).toString(),
        Qml(QStringLiteral("currentScene.getJointByName('C2J1').uuid")).toString() };
    // LoadOnly left the root selected, so the first iteration takes the other joint and every pass
    // is a real change: 1, 0, 1 and so on.
    int next = 1;
    for (auto _ : state) {
        Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(uuids[next]));
        ProcessEvents();
        next = 1 - next;
    }
}
BENCHMARK(BM_SelectionChangeWithEveryPanelListening)->Unit(benchmark::kMillisecond);

void BM_OutlinerPressAndHoldOpensTheSkeleton(benchmark::State& state)
{
    if (velk::bench::Application() == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    velk::test::SilencedStdout silenced;
    QTemporaryDir folder;
    // A root and nine chains of 22: about 200 joints, counted below as the scene has them.
    if (!LoadOnly(WriteMotion(folder, QStringLiteral("Skeleton.bvh"), 9, 22, 2))) {
        state.SkipWithError("the motion did not import");
        return;
    }
    QQuickWindow* viewer = ToolWindow(QStringLiteral("sceneViewerWindow"));
    if (viewer != nullptr)
        viewer->setProperty("expanded", true);
    ProcessEvents();
    // Rows are found by the joint's name after the prefix, once the expanded viewer has had its
    // events run.
    QQuickItem* root = FindItem(QStringLiteral("outlinerRow:Root"));
    if (root == nullptr) {
        state.SkipWithError("the outliner shows no root row");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        root->setProperty("openedSubtree", false);
        root->setProperty("expanded", false);
        // Runs the collapse to its end, deferred deletions included, before the clock starts
        // again, so that cost stays out of the opening's time.
        ProcessEvents();
        state.ResumeTiming();
        // What the row's press and hold does.
        root->setProperty("expanded", true);
        // No events run after this inside the timing, so the figure covers what the two property
        // changes do before they return.
        root->setProperty("openedSubtree", true);
    }
    // Chains count from 0 to 8 and links from 0 to 21, so this is the deepest joint of the last
    // chain. The last iteration leaves the tree open, which lets the check run after the loop.
    const QString last = QStringLiteral("outlinerRow:C8J21");
    if (FindItem(last) == nullptr)
        state.SkipWithError("the last joint of the skeleton did not open");
    state.counters["joints"] = Qml(QStringLiteral("currentScene.getJoints().length")).toInt();
}
BENCHMARK(BM_OutlinerPressAndHoldOpensTheSkeleton)->Unit(benchmark::kMillisecond);

} // namespace
