// The import's build, after the reader has replied: a long operation of its own. It reports its progress and lets
// the events run as it goes, so the window draws; it writes one line for a mesh, never one per vertex; and a Cancel
// ends it, leaving the scene as it was, until the model starts to go into the scene, after which the user is told
// that it came too late. Before, a mesh without normals wrote a log line per vertex, and the build ran without a
// report or an event: a Cancel clicked in that span, or just after the reader replied, was dropped and the import
// went on to succeed.

#include "FbxImportHarness.h"

#include "command/ModelReadWait.h"
#include "command/Scene.h"
#include "importexport/fbx/LoaderFBX.h"
#include "jsengine/bus/GlobalSignals.h"
#include "platform/fbx/FbxImporter.h"
#include "support/GridObj.h"
#include "support/LogFileLines.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace velk::test {
namespace {

// The user's Cancel, as the click's handler sends it.
void Cancel()
{
    command::Scene::CancelModelRead();
}

// The reader inside the process, which leaves a Cancel waiting as it returns: the click that came while the program
// took in the reader's reply, handled at the next chance the import gives the events.
bool ReadThenLeaveACancel(const std::string& path, platform::fbx::FbxScene& scene, std::string& error)
{
    const bool read = platform::fbx::FbxImporter::Import(path, scene, error);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Cancel, Qt::QueuedConnection);
    return read;
}

// Each progress report of an import as it came: the step, its percent, and how often a zero timer, which fires
// each time the events run, had fired by then.
struct Report {
    QString step;
    double percent;
    int fired;
};

class ImportBuildTest : public FbxImportHarness {
protected:
    void TearDown() override
    {
        importexport::LoaderFBX::SetSceneReader(nullptr);
        FbxImportHarness::TearDown();
    }

    // Runs the import, calling `onReport` at each of its progress reports, and lists them.
    std::vector<Report> Import(
        const std::string& path, std::string& reply, const std::function<void(const QString&)>& onReport = {})
    {
        std::vector<Report> reports;
        int fired = 0;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&fired] { ++fired; });
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double percent, const QString& step) {
                reports.push_back({ step, percent, fired });
                if (onReport) {
                    onReport(step);
                }
            });
        timer.start();
        reply = command::Scene::ImportFile(path);
        return reports;
    }
};

TEST_F(ImportBuildTest, AMeshWithoutNormalsWarnsOnceAndItsBuildLetsTheEventsRun)
{
    const std::string path = WriteGrid(PathOf("grid.obj"), 300);
    const qint64 mark = LogMark();
    std::string reply;
    const std::vector<Report> reports = Import(path, reply);
    ASSERT_EQ(reply, "true");

    const QStringList warnings = LogLinesSince(mark).filter(QStringLiteral("no normals"));
    ASSERT_EQ(warnings.size(), 1) << warnings.mid(0, 3).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("90000 vertices"))) << warnings.front().toStdString();

    // The build reports at its start, and then as time goes by, and the events run at each report: between its
    // first report and the model's going into the scene, they ran.
    const auto building = std::find_if(reports.begin(), reports.end(),
        [](const Report& report) { return report.step.startsWith(QLatin1String("Building ")); });
    const auto inserting = std::find_if(reports.begin(), reports.end(),
        [](const Report& report) { return report.step == QLatin1String("Importing nodes in SG"); });
    ASSERT_NE(building, reports.end()) << "the build reported no progress of its own";
    ASSERT_NE(inserting, reports.end());
    EXPECT_EQ(building->step.toStdString(), "Building Grid");
    EXPECT_LT(building, inserting);
    EXPECT_GT(inserting->fired, building->fired) << "no event ran while the model was built";
    for (auto report = std::next(reports.begin()); report != reports.end(); ++report) {
        EXPECT_GE(report->percent, std::prev(report)->percent) << report->step.toStdString();
    }
}

// Each report lets the window draw a frame, which a software renderer on a busy machine may take longer for than
// the reports' period: the build still gets on with its work between two reports, instead of drawing a frame for
// every few thousand corners and leaving the progress where it stands.
TEST_F(ImportBuildTest, ASlowFrameAtEachReportLeavesTheBuildItsWork)
{
    const std::string path = WriteGrid(PathOf("grid.obj"), 300);
    std::string reply;
    const std::vector<Report> reports = Import(path, reply, [](const QString& step) {
        if (step.startsWith(QLatin1String("Building "))) {
            QThread::msleep(150);
        }
    });
    ASSERT_EQ(reply, "true");
    const auto building = std::count_if(reports.begin(), reports.end(),
        [](const Report& report) { return report.step.startsWith(QLatin1String("Building ")); });
    // The build looks at the clock every 4096 units of its work, one per corner (536,406) and per vertex (90,000)
    // of the grid: about 150 looks, a report at each when every report takes longer than their period.
    EXPECT_GE(building, 1);
    EXPECT_LT(building, 75);
}

// A Cancel that reaches the import before its model starts to go into the scene ends it, with the scene as it was
// (an import scaling of 2 would also have changed the scene's unit scale); one that comes later is told it came too
// late, and the import completes.
TEST_F(ImportBuildTest, ACancelWorksUntilTheModelGoesIntoTheSceneAndIsToldWhenItComesLater)
{
    const std::string path = WriteGrid(PathOf("grid.obj"), 120);
    SetValue(FbxOptions(), "FbxImportScaling", 2.0);
    struct Row {
        const char* when;
        bool inProcessReader;
        // At which report the Cancel comes; empty for none (the reader leaves one waiting).
        const char* step;
        bool cancelled;
    };
    const Row rows[] = {
        { "waiting as the program takes in the reader's reply", true, "", true },
        { "at the build's first report", false, "Building ", true },
        { "once the model goes into the scene", false, "Importing nodes in SG", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        importexport::LoaderFBX::SetSceneReader(row.inProcessReader ? &ReadThenLeaveACancel : nullptr);
        const std::set<std::string> before = AllNodes();
        const double scale = UnitSystemScale();
        m_Bus->Clear();
        bool reached = false;
        bool ended = false;
        std::string reply;
        Import(path, reply, [&](const QString& step) {
            if (!reached && row.step[0] != '\0' && step.startsWith(QLatin1String(row.step))) {
                reached = true;
                ended = command::Scene::CancelModelRead();
            }
        });
        EXPECT_EQ(reached, row.step[0] != '\0');
        EXPECT_FALSE(command::ModelReadWait::AnyRunning());
        if (row.cancelled) {
            EXPECT_EQ(reply, "false");
            EXPECT_EQ(AllNodes(), before);
            EXPECT_EQ(UnitSystemScale(), scale);
            EXPECT_EQ(m_Bus->CountReports("was cancelled."), 1);
            EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        } else {
            EXPECT_EQ(reply, "true");
            EXPECT_FALSE(ended) << "a Cancel that came too late still ended something";
            EXPECT_EQ(m_Bus->CountReports("can no longer be cancelled"), 1);
            EXPECT_NE(AllNodes(), before);
            EXPECT_DOUBLE_EQ(UnitSystemScale(), 2.0);
        }
    }
}

} // namespace
} // namespace velk::test
