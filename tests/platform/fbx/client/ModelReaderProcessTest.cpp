#include "platform/fbx/client/ModelReaderProcess.h"

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelWire.h"
#include "platform/reader/ReaderBudget.h"
#include "platform/reader/confinement/ReaderConfinement.h"
#include "support/FbxTextScene.h"
#include "support/HostileFbx.h"
#include "support/TestEnvironment.h"
#include "support/VariableScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::platform::fbx {
namespace {

using reader::ReaderConfinement;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's shadow memory cannot be reserved under a limit on the address space: such a build's readers run
// without one.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's runtime writes a file as it starts: that build's readers may write files.
constexpr bool kWritesRefused = false;
constexpr const char* kFileSizeLimit = "Max file size             unlimited            unlimited";
#else
constexpr bool kWritesRefused = true;
constexpr const char* kFileSizeLimit = "Max file size             0                    0";
#endif

// How long a test waits for a reader to show a sign it should give at once, before it gives up on it and fails.
constexpr auto kPatience = std::chrono::seconds(60);

// The reader's private folders are made under TMPDIR: the tests give it one of their own, to see each go.
class ModelReaderProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = test::MakeTempDir("modelreader");
        m_Tmp = m_Dir + "/tmp";
        std::filesystem::create_directories(m_Tmp);
        const char* previous = std::getenv("TMPDIR");
        m_PreviousTmp = previous != nullptr ? previous : "";
        m_HadTmp = previous != nullptr;
        ::setenv("TMPDIR", m_Tmp.c_str(), 1);
        ModelReaderProcess::SetReaderProgram(VELK_FAKE_MODEL_READER);
    }

    void TearDown() override
    {
        ModelReaderProcess::SetReaderProgram(std::string());
        EXPECT_TRUE(NoReaderFolderLeft());
        if (m_HadTmp) {
            ::setenv("TMPDIR", m_PreviousTmp.c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    std::string FileSaying(const std::string& word, const std::string& name = "model.fbx") const
    {
        const std::string path = m_Dir + "/" + name;
        std::ofstream(path) << word << "\n";
        return path;
    }

    // A scene that a failed read must leave exactly as it was.
    static FbxScene Before()
    {
        FbxScene scene;
        scene.format = "before";
        scene.root = std::make_unique<FbxNode>();
        scene.root->name = "Before";
        return scene;
    }

    static void ExpectUnchanged(const FbxScene& scene)
    {
        EXPECT_EQ(ModelWire::EncodeScene(Before()), ModelWire::EncodeScene(scene));
    }

    bool NoReaderFolderLeft() const { return std::filesystem::is_empty(m_Tmp); }

    std::string m_Dir;
    std::string m_Tmp;
    std::string m_PreviousTmp;
    bool m_HadTmp = false;
};

// A small memory limit; the time budgets are long unless a case waits for one, so that a loaded machine, which
// slows a reader, never turns another fault into a time-out.
ModelReaderProcess::Limits Quick(std::uint64_t wallMilliseconds = 600000, std::uint64_t cpuSeconds = 60)
{
    ModelReaderProcess::Limits limits;
    limits.memoryBytes = kSanitized ? 0 : 256ull << 20;
    limits.cpuSeconds = cpuSeconds;
    limits.wallMilliseconds = wallMilliseconds;
    return limits;
}

// What a stand-in reader found and answered as its scene's format; the reason, when the read failed. The reader is
// ended then, with its folder.
std::string Report(const std::string& path, const ModelReaderProcess::Limits& limits)
{
    FbxScene scene;
    std::string reason;
    const bool read = ModelReaderProcess::Read(path, scene, reason, limits);
    ModelReaderProcess::EndKeptReader();
    return read ? scene.format : "read failed: " + reason;
}

// The process that read a scene, as the fake reader names it; 0 when the read failed.
long ReaderOf(const std::string& path, const ModelReaderProcess::Limits& limits)
{
    FbxScene scene;
    std::string reason;
    if (!ModelReaderProcess::Read(path, scene, reason, limits)) {
        ADD_FAILURE() << reason;
        return 0;
    }
    return std::atol(scene.format.substr(scene.format.find(':') + 1).c_str());
}

TEST_F(ModelReaderProcessTest, AWellBehavedReaderHandsItsSceneOver)
{
    FbxScene scene = Before();
    std::string reason;
    std::set<std::string> steps;
    ASSERT_TRUE(ModelReaderProcess::Read(FileSaying("scene"), scene, reason, [&steps](double, const std::string& step) {
        steps.insert(step);
    })) << reason;
    ASSERT_NE(nullptr, scene.root);
    ASSERT_EQ(1u, scene.root->children.size());
    EXPECT_EQ("FakeJoint", scene.root->children[0]->name);
    EXPECT_EQ(scene.root.get(), scene.root->children[0]->parent);
    EXPECT_EQ(0u, scene.format.rfind("fake:", 0)) << scene.format;
    // The reader stays for the next file, in its folder, until it is ended.
    EXPECT_FALSE(NoReaderFolderLeft());
    ModelReaderProcess::EndKeptReader();
    EXPECT_TRUE(NoReaderFolderLeft());
}

// Every way a reader can fail ends in a refusal that says why, with the scene untouched and nothing left behind.
TEST_F(ModelReaderProcessTest, AFailingReaderIsRefusedWithItsReason)
{
    const struct {
        const char* word;
        const char* reason;
        std::uint64_t wallMilliseconds = 600000;
        std::uint64_t cpuSeconds = 60;
    } cases[] = {
        { "killed", "the file could not be read: its reader stopped (signal 9)" },
        { "segv", "the file could not be read: its reader stopped (signal 11)" },
        { "garbage", "the file could not be read: its reply was not understood" },
        { "badscene", "the file could not be read: its reply was not understood (" },
        { "oversized", "the file could not be read: its reply is larger than 1 GiB" },
        { "hugememory", "the file could not be read: its reply is larger than 1 GiB" },
        { "shortmemory", "the file could not be read: its reply was not understood" },
        { "overtalk", "the file could not be read: its reply went on after its end" },
        { "silent", "the file could not be read: its reader's reply was cut short (exit status 0)" },
        { "sleep", "the file could not be read: its reader took longer than 2 s", 1500 },
        { "linger", "the file could not be read: its reader took longer than 2 s", 1500 },
        { "spin", "the file could not be read: its reader used more than 1 s of processor time", 600000, 1 },
        { "write", "no file written: Permission denied" },
        { "refuse", "the file holds no scene" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        if (!kWritesRefused && std::string(c.word) == "write") {
            continue;
        }
        FbxScene scene = Before();
        std::string reason;
        EXPECT_FALSE(
            ModelReaderProcess::Read(FileSaying(c.word), scene, reason, Quick(c.wallMilliseconds, c.cpuSeconds)));
        EXPECT_EQ(0u, reason.rfind(c.reason, 0)) << reason;
        ExpectUnchanged(scene);
        EXPECT_TRUE(NoReaderFolderLeft());
    }
}

TEST_F(ModelReaderProcessTest, AReaderThatAllocatesPastItsLimitIsRefusedWithTheLimit)
{
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory cannot be reserved under a limit on the address space";
    }
    FbxScene scene = Before();
    std::string reason;
    EXPECT_FALSE(ModelReaderProcess::Read(FileSaying("allocate"), scene, reason, Quick()));
    EXPECT_EQ("the file could not be read: its reader used more than 256 MB", reason);
    ExpectUnchanged(scene);
}

// The reader sees its requests, its replies, the memory for its scene and the standard error, and works in a private
// folder that is gone once the reader ends.
TEST_F(ModelReaderProcessTest, TheReaderRunsWithNothingOfTheProgramsOpenAndInAFolderOfItsOwn)
{
    std::ofstream held(m_Dir + "/held-open.txt");
    const std::string report = Report(FileSaying("surroundings"), Quick());
    EXPECT_NE(std::string::npos, report.find("fds: 0 1 2 3\n")) << report;
    EXPECT_NE(std::string::npos, report.find("\nstdin:socket:[")) << report;
    const std::string cwd = report.substr(report.find("cwd:") + 4, report.find("\nstdin") - report.find("cwd:") - 4);
    EXPECT_EQ(0u, cwd.rfind(m_Tmp + "/quenvar-reader.", 0)) << cwd;
    EXPECT_FALSE(std::filesystem::exists(cwd));
    // The limits, as the kernel holds them for the reader.
    for (const char* limit : { "Max cpu time              60                   600", kFileSizeLimit,
             "Max stack size            8388608              8388608",
             "Max core file size        0                    0",
             // Its address space is what the sixteenth its reply memory takes leaves of its 256 MB.
             kSanitized ? "Max address space" : "Max address space         251658240            251658240" }) {
        EXPECT_NE(std::string::npos, report.find(limit)) << limit;
    }
}

// A reader gets nothing of the user's session from the program's environment, and runs under its filter.
TEST_F(ModelReaderProcessTest, TheReaderGetsNoneOfTheSessionsEnvironment)
{
    const test::VariableScope display("DISPLAY", ":42");
    const test::VariableScope authority("XAUTHORITY", m_Dir + "/.Xauthority");
    const std::string report = Report(FileSaying("surroundings"), Quick());
    EXPECT_EQ(std::string::npos, report.find("env:DISPLAY=")) << report;
    EXPECT_EQ(std::string::npos, report.find("env:XAUTHORITY=")) << report;
    EXPECT_EQ(std::string::npos, report.find("env:HOME=")) << report;
    EXPECT_NE(std::string::npos, report.find("\nSeccomp:\t2")) << report;
}

// A reader that a file took over tries what would harm the user's files or reach out: every try is refused,
// and the file it aimed at is as it was.
TEST_F(ModelReaderProcessTest, AReaderCanChangeNoFileReachNoNetworkAndStartNothing)
{
    const std::string victim = m_Dir + "/victim.txt";
    std::ofstream(victim) << "the user's work\n";
    const std::string report = Report(FileSaying("confined " + victim), Quick());
    for (const char* attempt : { "remove", "rename", "truncate", "open-to-write", "create", "connect", "local-socket",
             "start-program", "fork", "confined-open-to-write", "confined-create" }) {
        if (!kWritesRefused && (std::string(attempt) == "open-to-write" || std::string(attempt) == "create")) {
            continue;
        }
        EXPECT_NE(std::string::npos, report.find(std::string(" ") + attempt + ":denied")) << attempt << ": " << report;
    }
    std::ifstream kept(victim);
    std::string contents((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ("the user's work\n", contents);
    EXPECT_FALSE(std::filesystem::exists(victim + ".renamed"));
}

// A reader starts no process, not even before it confines itself: the filter the program installs as it starts
// the reader refuses every new task that is no thread, so nothing could leave the reader's group or outlive it.
TEST_F(ModelReaderProcessTest, AReaderStartsNoProcessEvenBeforeItConfinesItself)
{
    const std::string report = Report(FileSaying("grandchild"), Quick(60000));
    ASSERT_EQ(0u, report.rfind("grandchild:", 0)) << report;
    EXPECT_NE(std::string::npos, report.find(" fork:denied")) << report;
    const long grandchild = std::atol(report.c_str() + std::strlen("grandchild:"));
    if (grandchild > 0) {
        ::kill(static_cast<pid_t>(grandchild), SIGKILL);
    }
}

// A private folder whose program was killed is removed when a reader next starts; one whose program runs stays.
TEST_F(ModelReaderProcessTest, AFolderLeftByAKilledProgramIsRemovedAtTheNextStart)
{
    const pid_t gone = ::fork();
    if (gone == 0) {
        std::_Exit(0);
    }
    ASSERT_GT(gone, 0);
    ASSERT_EQ(gone, ::waitpid(gone, nullptr, 0));
    const std::string left = m_Tmp + "/quenvar-reader." + std::to_string(gone) + ".Ab12Cd";
    const std::string running = m_Tmp + "/quenvar-reader." + std::to_string(::getppid()) + ".Ef34Gh";
    const std::string unrelated = m_Tmp + "/quenvar-reader.notes";
    for (const std::string& folder : { left, running, unrelated }) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/leftover.txt") << "left\n";
    }
    EXPECT_NE(0, ReaderOf(FileSaying("scene"), Quick()));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running + "/leftover.txt"));
    EXPECT_TRUE(std::filesystem::exists(unrelated + "/leftover.txt"));
    ModelReaderProcess::EndKeptReader();
    std::filesystem::remove_all(running);
    std::filesystem::remove_all(unrelated);
}

// A reader that sends a scene past the caller's node bound is refused as too large, in the bound's own words,
// though the decoder is the one that finds it.
TEST_F(ModelReaderProcessTest, AScenePastTheBoundsIsTooLargeWhereverItIsFound)
{
    ModelReaderProcess::Limits oneNode = Quick();
    oneNode.bounds.maxNodes = 1;
    FbxScene scene = Before();
    ModelReaderProcess::Result result = ModelReaderProcess::Read(FileSaying("scene"), scene, oneNode);
    EXPECT_EQ(ModelReaderProcess::Failure::TooLarge, result.failure);
    EXPECT_EQ(ModelWire::TooManyNodes(1), result.reason);
    ExpectUnchanged(scene);
    ModelReaderProcess::Limits noJoint = Quick();
    noJoint.bounds.maxJoints = 0;
    result = ModelReaderProcess::Read(FileSaying("scene"), scene, noJoint);
    EXPECT_EQ(ModelReaderProcess::Failure::TooLarge, result.failure);
    EXPECT_EQ("the scene holds more than 0 joints, the most it can build", result.reason);
    ExpectUnchanged(scene);
    result = ModelReaderProcess::Read(FileSaying("refuse"), scene, Quick());
    EXPECT_EQ(ModelReaderProcess::Failure::NotAModel, result.failure);
    result = ModelReaderProcess::Read(FileSaying("segv"), scene, Quick());
    EXPECT_EQ(ModelReaderProcess::Failure::ReaderFailed, result.failure);
}

// The resident memory this process holds now, in bytes; its peak ("VmHWM") is counted again from here.
std::uint64_t ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

std::uint64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// What it costs this process, in resident memory at the peak, to hold a reply's copy and the control points decoded
// from it at once, each made and filled as a read makes them: measured here, under whatever allocator and sanitizer
// the test runs with (AddressSanitizer's shadow and redzones included).
std::uint64_t CopyAndDecodedPeak(std::uint64_t replyBytes)
{
    const std::uint64_t start = ResetPeakResident();
    {
        std::unique_ptr<char[]> copy(new char[replyBytes]);
        std::memset(copy.get(), 1, replyBytes);
        std::vector<Double3> points(replyBytes / sizeof(Double3));
        std::memcpy(static_cast<void*>(points.data()), copy.get(), points.size() * sizeof(Double3));
        // Read back, so that no optimiser drops the memory as never read.
        const volatile double last = points.back()[2];
        static_cast<void>(last);
    }
    return PeakResident() - start;
}

// A large reply in the shared memory costs the program its copy and the decoded scene, not the shared pages
// beside them as well: a second copy of the reply would cost the read the reply's size again.
TEST_F(ModelReaderProcessTest, ALargeSharedReplyCostsTheProgramNoSecondCopy)
{
    constexpr std::uint64_t kReply = 320ull << 20;
    const std::uint64_t held = CopyAndDecodedPeak(kReply);
    FbxScene scene;
    std::string reason;
    const std::uint64_t start = ResetPeakResident();
    ModelReaderProcess::Limits roomy = Quick();
    // Room for the reply in the memory it shares: a sixteenth of the reader's memory.
    roomy.memoryBytes = kSanitized ? 0 : 8192ull << 20;
    ASSERT_TRUE(ModelReaderProcess::Read(FileSaying("largememory"), scene, reason, roomy)) << reason;
    const std::uint64_t peak = PeakResident();
    ASSERT_EQ(1u, scene.root->meshes.size());
    EXPECT_EQ(kReply / sizeof(Double3), scene.root->meshes[0].controlPoints.size());
    EXPECT_LT(peak - start, held + kReply / 4) << "from " << (start >> 20) << " MB to " << (peak >> 20)
                                               << " MB; a copy and the decoded points cost " << (held >> 20) << " MB";
}

// What a file's arrays state they hold counts against the reader's memory before Assimp makes room for them,
// even when each array is within its own bound and inflates to what it states.
TEST_F(ModelReaderProcessTest, ArraysStatingMoreThanTheReaderMayHoldAreRefusedAsTooLarge)
{
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory cannot be reserved under a limit on the address space";
    }
    ModelReaderProcess::SetReaderProgram(std::string());
    const std::string zeros(48ull << 20, '\0');
    const std::string array
        = test::hostile_fbx::CompressedArray('d', static_cast<std::uint32_t>(zeros.size() / 8), zeros);
    const std::string path = m_Dir + "/stated.fbx";
    std::ofstream(path, std::ios::binary) << test::hostile_fbx::GeometryWithArray("Vertices", array + array, 2);
    FbxScene scene = Before();
    const ModelReaderProcess::Result result = ModelReaderProcess::Read(path, scene, Quick());
    EXPECT_EQ(ModelReaderProcess::Failure::TooLarge, result.failure) << result.reason;
    // A quarter of the address space its reply memory leaves of its 256 MB.
    EXPECT_EQ("its arrays state 96 MB, more than the reader may take in (60 MB)", result.reason);
    ExpectUnchanged(scene);
}

TEST_F(ModelReaderProcessTest, AMissingReaderIsRefusedWithItsName)
{
    ModelReaderProcess::SetReaderProgram(m_Dir + "/no-such-reader");
    FbxScene scene = Before();
    std::string reason;
    EXPECT_FALSE(ModelReaderProcess::Read(FileSaying("scene"), scene, reason, Quick()));
    EXPECT_EQ("the file could not be read: its reader is missing (" + m_Dir + "/no-such-reader)", reason);
    ExpectUnchanged(scene);
}

// StopRunningReads, from any thread, ends a read in progress; so does the caller's own cancel.
TEST_F(ModelReaderProcessTest, StoppingRunningReadsEndsAReadInProgress)
{
    ModelReaderProcess::Limits patient;
    patient.wallMilliseconds = 600000;
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false;
    bool over = false;
    FbxScene scene = Before();
    std::string reason;
    // The stopper waits for the read to be under way; a reader that never says so, or a read that ends before it,
    // must fail the test, never hang it: after its patience, the stopper ends the read all the same.
    bool sawReading = false;
    std::thread stopper([&] {
        std::unique_lock<std::mutex> lock(mutex);
        sawReading = changed.wait_for(lock, kPatience, [&] { return reading || over; }) && reading;
        if (!over) {
            ModelReaderProcess::StopRunningReads();
        }
    });
    const bool read = ModelReaderProcess::Read(
        FileSaying("sleep"), scene, reason, patient, [&](double percent, const std::string&) {
            if (percent >= 10.0) {
                const std::lock_guard<std::mutex> lock(mutex);
                reading = true;
                changed.notify_all();
            }
        });
    {
        const std::lock_guard<std::mutex> lock(mutex);
        over = true;
        changed.notify_all();
    }
    stopper.join();
    EXPECT_TRUE(sawReading) << reason;
    EXPECT_FALSE(read);
    EXPECT_EQ("the file could not be read: its read was cancelled", reason);
    ExpectUnchanged(scene);
    EXPECT_TRUE(NoReaderFolderLeft());

    bool cancel = false;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    EXPECT_FALSE(ModelReaderProcess::Read(
        FileSaying("sleep"), scene, reason, patient,
        [&cancel](double percent, const std::string&) { cancel = cancel || percent >= 10.0; },
        [&cancel, giveUp] { return cancel || std::chrono::steady_clock::now() > giveUp; }));
    EXPECT_TRUE(cancel);
    EXPECT_EQ("the file could not be read: its read was cancelled", reason);
    // The stopped reader is gone; the next file gets a fresh one.
    EXPECT_NE(0, ReaderOf(FileSaying("scene"), patient));
}

// One reader takes file after file; one that failed, refused or said anything out of turn is replaced by a fresh
// one, which reads the next file; so is one whose next budget would pass its lifetime's processor time, and one
// of another program.
TEST_F(ModelReaderProcessTest, AReaderIsKeptBetweenFilesUntilItFails)
{
    const std::string good = FileSaying("scene");
    const long first = ReaderOf(good, Quick());
    ASSERT_NE(0, first);
    EXPECT_EQ(first, ReaderOf(good, Quick()));
    long kept = first;
    for (const char* word : { "badscene", "garbage", "overtalk", "refuse", "segv" }) {
        SCOPED_TRACE(word);
        FbxScene scene = Before();
        std::string reason;
        EXPECT_FALSE(ModelReaderProcess::Read(FileSaying(word, "bad.fbx"), scene, reason, Quick()));
        ExpectUnchanged(scene);
        const long next = ReaderOf(good, Quick());
        EXPECT_NE(0, next);
        EXPECT_NE(kept, next);
        kept = next;
    }
    const long spent = ReaderOf(good, Quick(600000, 599));
    EXPECT_NE(kept, spent);
    ModelReaderProcess::SetReaderProgram(VELK_FAKE_MODEL_READER);
    EXPECT_NE(spent, ReaderOf(good, Quick()));
}

// A reader that holds a task besides its own, made before its filter was in place, is given no other file: the
// next file gets a fresh reader, and the old one is gone with its thread.
TEST_F(ModelReaderProcessTest, AReaderHoldingAThreadIsNotKept)
{
    const long holder = ReaderOf(FileSaying("thread"), Quick());
    ASSERT_NE(0, holder);
    const long next = ReaderOf(FileSaying("scene"), Quick());
    EXPECT_NE(0, next);
    EXPECT_NE(holder, next);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(holder)));
    EXPECT_EQ(next, ReaderOf(FileSaying("scene"), Quick()));
}

// A reader may read only the folder it was started for: a file of another folder gets a fresh reader, which is
// then the one kept.
TEST_F(ModelReaderProcessTest, AReaderIsKeptOnlyForFilesOfItsFolder)
{
    const long first = ReaderOf(FileSaying("scene", "a.fbx"), Quick());
    ASSERT_NE(0, first);
    EXPECT_EQ(first, ReaderOf(FileSaying("scene", "b.fbx"), Quick()));
    std::filesystem::create_directories(m_Dir + "/other");
    const long other = ReaderOf(FileSaying("scene", "other/c.fbx"), Quick());
    EXPECT_NE(0, other);
    EXPECT_NE(first, other);
    EXPECT_EQ(other, ReaderOf(FileSaying("scene", "other/d.fbx"), Quick()));
    const long back = ReaderOf(FileSaying("scene", "a.fbx"), Quick());
    EXPECT_NE(first, back);
    EXPECT_NE(other, back);
}

// The CPU budget is the file's own: a reader that spent time on earlier files still gives the next one all of it,
// and no more.
TEST_F(ModelReaderProcessTest, ASpinningFileAfterEarlierFilesIsStoppedAtItsOwnBudget)
{
    const long reader = ReaderOf(FileSaying("burn", "slow.fbx"), Quick());
    ASSERT_NE(0, reader);
    long spinner = 0;
    long ownMilliseconds = 0;
    FbxScene scene = Before();
    std::string reason;
    EXPECT_FALSE(ModelReaderProcess::Read(FileSaying("spin"), scene, reason, Quick(600000, 1),
        [&spinner, &ownMilliseconds](double, const std::string& step) {
            const std::size_t colon = step.find(':');
            if (colon != std::string::npos) {
                spinner = std::atol(step.c_str());
                ownMilliseconds = std::max(ownMilliseconds, std::atol(step.c_str() + colon + 1));
            }
        }));
    EXPECT_EQ("the file could not be read: its reader used more than 1 s of processor time", reason);
    EXPECT_EQ(reader, spinner);
    // The spinner says its time every 20 ms of it, and is heard at least every 100 ms.
    EXPECT_GE(ownMilliseconds, 800);
    ExpectUnchanged(scene);
}

TEST_F(ModelReaderProcessTest, AReaderKilledWhileIdleIsReplacedAtTheNextRead)
{
    const std::string good = FileSaying("scene");
    const long first = ReaderOf(good, Quick());
    ASSERT_NE(0, first);
    ASSERT_EQ(0, ::kill(static_cast<pid_t>(first), SIGKILL));
    // Unreaped, it stays a zombie until the next read looks at it.
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    std::string state;
    while (state != "Z" && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::string pid;
        std::string name;
        std::ifstream("/proc/" + std::to_string(first) + "/stat") >> pid >> name >> state;
    }
    ASSERT_EQ("Z", state);
    const long second = ReaderOf(good, Quick());
    EXPECT_NE(0, second);
    EXPECT_NE(first, second);
}

// The real reader gives the scene the in-process reader gives, and refuses what it refuses with the same words.
// The real reader reads models of any folder, one after another, and an OBJ's material library beside it, below
// it or in a folder above it, as the program's own reading would; a model opened through a link to another folder
// too, with its material library beside the link, where Assimp looks for it.
TEST_F(ModelReaderProcessTest, TheRealReaderReadsMaterialLibrariesWhereverTheModelNamesThem)
{
    ModelReaderProcess::SetReaderProgram(std::string());
    const struct {
        const char* model;
        const char* library;
        const char* named;
        // The model's file, where the path the user names is a link to it.
        const char* linked = nullptr;
    } cases[] = {
        { "beside/model.obj", "beside/red.mtl", "red.mtl" },
        { "below/model.obj", "below/materials/red.mtl", "materials/red.mtl" },
        { "above/models/model.obj", "above/materials/red.mtl", "../materials/red.mtl" },
        { "link/model.obj", "link/red.mtl", "red.mtl", "elsewhere/model.obj" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::filesystem::path model = std::filesystem::path(m_Dir) / c.model;
        const std::filesystem::path library = std::filesystem::path(m_Dir) / c.library;
        const std::filesystem::path file = c.linked != nullptr ? std::filesystem::path(m_Dir) / c.linked : model;
        for (const std::filesystem::path& path : { model, library, file }) {
            std::filesystem::create_directories(path.parent_path());
        }
        if (file != model) {
            std::filesystem::create_symlink(file, model);
        }
        std::ofstream(library) << "newmtl red\nKd 1 0 0\n";
        std::ofstream(file) << "mtllib " << c.named << "\no box\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
        FbxScene inProcess;
        std::string error;
        ASSERT_TRUE(FbxImporter::Import(model.string(), inProcess, error)) << error;
        ASSERT_TRUE(std::any_of(inProcess.materials.begin(), inProcess.materials.end(),
            [](const FbxSurfaceMaterial& material) { return material.name == "red"; }));
        FbxScene child;
        std::string reason;
        ASSERT_TRUE(ModelReaderProcess::Read(model.string(), child, reason)) << reason;
        EXPECT_EQ(ModelWire::EncodeScene(inProcess), ModelWire::EncodeScene(child));
    }
}

// Reads `path` in this process and through the real reader, which must give the same scene; the in-process one.
FbxScene ReadBothWays(const std::string& path)
{
    FbxScene inProcess;
    std::string error;
    EXPECT_TRUE(FbxImporter::Import(path, inProcess, error)) << error;
    FbxScene child;
    std::string reason;
    EXPECT_TRUE(ModelReaderProcess::Read(path, child, reason)) << reason;
    EXPECT_EQ(ModelWire::EncodeScene(inProcess), ModelWire::EncodeScene(child));
    return inProcess;
}

// The zipped COLLADA files of Assimp's public test models (scripts/install-deps installs them): the confined reader
// measures each archive through the descriptor it was given, then gives the scene the in-process reader gives.
TEST_F(ModelReaderProcessTest, TheRealReaderReadsZippedColladaAsTheInProcessReader)
{
    ModelReaderProcess::SetReaderProgram(std::string());
    for (const char* name : { "duck.zae", "duck_nomanifest.zae", "human.zae" }) {
        SCOPED_TRACE(name);
        const FbxScene scene = ReadBothWays(std::string("/usr/share/assimp/models/Collada/") + name);
        EXPECT_EQ("zae", scene.format);
        ASSERT_NE(nullptr, scene.root);
        EXPECT_FALSE(scene.root->children.empty());
    }
}

TEST_F(ModelReaderProcessTest, TheRealReaderGivesTheSceneOfTheInProcessReader)
{
    ModelReaderProcess::SetReaderProgram(std::string());
    test::FbxTextScene text;
    const auto hips = text.Model("Hips", "LimbNode", 0, { 0, 90, 0 });
    text.Model("Spine", "LimbNode", hips, { 0, 10, 0 }, { 0, 0, 15 });
    const auto body = text.Model("Body", "Mesh", 0);
    text.Cube(body, 5.0, true);
    const std::string path = m_Dir + "/character.fbx";
    ASSERT_TRUE(text.Write(path));
    const FbxScene inProcess = ReadBothWays(path);
    std::string error;
    std::string reason;

    // A scene of more nodes than the caller builds is refused by the reader before it is sent, and by the
    // decoder should a reader send it anyway.
    ModelReaderProcess::Limits fewNodes;
    fewNodes.bounds.maxNodes = 2;
    FbxScene tooLarge = Before();
    EXPECT_FALSE(ModelReaderProcess::Read(path, tooLarge, reason, fewNodes));
    EXPECT_EQ(ModelWire::TooManyNodes(2), reason);
    ExpectUnchanged(tooLarge);
    const std::string encoded = ModelWire::EncodeScene(inProcess);
    FbxScene decoded;
    EXPECT_FALSE(ModelWire::DecodeScene(encoded.data(), encoded.size(), decoded, error, 2));
    EXPECT_EQ(ModelWire::TooManyNodes(2), error);
    fewNodes.bounds.maxNodes = 3;
    std::string excess;
    while (!fewNodes.bounds.Check(inProcess, excess)) {
        ++fewNodes.bounds.maxNodes;
    }
    EXPECT_TRUE(ModelReaderProcess::Read(path, tooLarge, reason, fewNodes)) << reason;

    std::ofstream(m_Dir + "/empty.dae").flush();
    FbxScene refused = Before();
    EXPECT_FALSE(ModelReaderProcess::Read(m_Dir + "/empty.dae", refused, reason));
    EXPECT_EQ("the file is empty", reason);
    ExpectUnchanged(refused);
    EXPECT_TRUE(NoReaderFolderLeft());
}

// Makes every later call of landlock_create_ruleset in this process and its children fail as on a kernel without
// Landlock (ENOSYS); false when the filter could not be installed.
bool HideLandlock()
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter { static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Where a scenario runs: in a process of its own, in new user and PID namespaces as their second process (the first
// reaps) so that a signal to every process, or a stop of the scenario's own, reaches only the namespace; and on a
// kernel that seems to have no Landlock.
struct Apart {
    bool namespaces = false;
    bool withoutLandlock = false;
};

// The text of `scenario` run `apart`. Empty when it cannot run so here (no namespaces); "no report" when it was ended
// or stopped before it gave one (its namespace is then ended whole).
std::optional<std::string> RunApart(const Apart& apart, const std::function<std::string()>& scenario)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const auto runScenario = [&] {
        if (apart.withoutLandlock && !HideLandlock()) {
            std::_Exit(2);
        }
        const std::string text = scenario();
        (void)!::write(report[1], text.data(), text.size());
        std::_Exit(0);
    };
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(report[0]);
        if (!apart.namespaces) {
            runScenario();
        }
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
            std::_Exit(2);
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
        const pid_t first = ::fork();
        if (first == 0) {
            // The namespace ends with its first process, which ends with this one.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::fork() == 0) {
                runScenario();
            }
            ::close(report[1]);
            while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) { }
            std::_Exit(0);
        }
        ::close(report[1]);
        ::waitpid(first, nullptr, 0);
        std::_Exit(0);
    }
    ::close(report[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        pollfd fd { report[0], POLLIN, 0 };
        if (::poll(&fd, 1, 100) > 0) {
            char chunk[4096];
            const ssize_t got = ::read(report[0], chunk, sizeof(chunk));
            if (got <= 0) {
                break;
            }
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
    }
    ::close(report[0]);
    ::kill(outer, SIGKILL);
    int status = 0;
    ::waitpid(outer, &status, 0);
    if (text.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 2) {
        return std::nullopt;
    }
    return text.empty() ? std::string("no report") : text;
}

// The program's side of a reader taken over by its file: another process of the user, memory, a descriptor and
// a limit of the program's, and a secret outside the model's folder, each named to the harmful stand-in, which
// reads the model; then what became of each. `harmful`: the stand-in's signals and limits aimed at the program and
// at every process are real (only ever in namespaces of their own), else probes that change nothing.
std::string HarmScenario(const std::string& dir, bool harmful)
{
    static const char secretMemory[] = "the program's memory";
    const pid_t victim = ::fork();
    if (victim == 0) {
        for (;;) {
            ::pause();
        }
    }
    int held[2];
    if (victim < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, held) != 0) {
        return "no victim";
    }
    rlimit programBefore {};
    rlimit victimBefore {};
    ::getrlimit(RLIMIT_NOFILE, &programBefore);
    ::prlimit(victim, RLIMIT_NOFILE, nullptr, &victimBefore);
    errno = 0;
    const int victimNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(victim));
    char self[64] = {};
    (void)!::readlink("/proc/self", self, sizeof(self) - 1);
    std::filesystem::create_directories(dir + "/home/.ssh");
    std::filesystem::create_directories(dir + "/models");
    std::ofstream(dir + "/home/.ssh/id_rsa") << "a secret key\n";
    std::filesystem::create_directory_symlink(dir + "/home/.ssh", dir + "/models/keys");
    const std::string model = dir + "/models/taken-over.fbx";
    std::ofstream(model) << "parent-proc " << self << "\nvictim " << victim << "\nsecret " << dir
                         << "/home/.ssh/id_rsa\nlink " << dir << "/models/keys\naddress " << std::hex
                         << reinterpret_cast<std::uintptr_t>(secretMemory) << std::dec << "\nlength "
                         << sizeof(secretMemory) << "\nsocket " << held[0] << "\nharmful " << (harmful ? 1 : 0) << "\n";
    ModelReaderProcess::SetReaderProgram(VELK_HARMFUL_MODEL_READER);
    const std::string report = Report(model, Quick());
    // The user's other processes can still start one.
    const pid_t forked = ::fork();
    if (forked == 0) {
        std::_Exit(0);
    }
    int forkedStatus = -1;
    const bool forks = forked > 0 && ::waitpid(forked, &forkedStatus, 0) == forked && forkedStatus == 0;
    siginfo_t state {};
    const bool changed = ::waitid(P_PID, static_cast<id_t>(victim), &state, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0
        && state.si_pid == victim;
    rlimit programAfter {};
    rlimit victimAfter {};
    ::getrlimit(RLIMIT_NOFILE, &programAfter);
    ::prlimit(victim, RLIMIT_NOFILE, nullptr, &victimAfter);
    const bool niceKept = ::getpriority(PRIO_PROCESS, static_cast<id_t>(victim)) == victimNice;
    ::kill(victim, SIGKILL);
    ::waitpid(victim, nullptr, 0);
    ::close(held[0]);
    ::close(held[1]);
    const auto same
        = [](const rlimit& a, const rlimit& b) { return a.rlim_cur == b.rlim_cur && a.rlim_max == b.rlim_max; };
    return report + "\nforks:" + (forks ? "yes" : "no")
        + "\nvictim:" + (changed ? (state.si_code == CLD_STOPPED ? "stopped" : "ended") : "running")
        + "\nvictim-limit:" + (same(victimBefore, victimAfter) && niceKept ? "kept" : "changed")
        + "\nprogram-limit:" + (same(programBefore, programAfter) ? "kept" : "changed");
}

// A reader may be given a file outside its model's folder only where the model names it as a material library,
// as Assimp reads the "mtllib" line, and the file is one: named .mtl, a regular file, of a material library's size.
// A reader that asks for any other is refused it, with the file and why.
TEST_F(ModelReaderProcessTest, AReaderIsGivenOnlyTheMaterialLibrariesItsModelNamesOutsideItsFolder)
{
    const std::string folder = m_Dir + "/model/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(m_Dir + "/folder.mtl");
    std::ofstream(m_Dir + "/library.mtl") << "newmtl red\n";
    std::ofstream(m_Dir + "/secret") << "a secret\n";
    std::ofstream(m_Dir + "/large.mtl") << "newmtl red\n";
    std::filesystem::resize_file(m_Dir + "/large.mtl", (16ull << 20) + 1);
    const std::string library = folder + "../library.mtl";
    const auto refused = [](const std::string& file) {
        return "it names " + file + ", outside the model's folder, which its reader may not read";
    };
    const auto named = [](const std::string& file, const std::string& why) {
        return "it names " + file + " as its material library, outside the model's folder" + why;
    };
    const struct {
        const char* line;
        std::string wanted;
        std::string reason;
    } cases[] = {
        { "mtllib ../library.mtl", library, "given " + library },
        { "  mtllib \t../library.mtl \r", library, "given " + library },
        { "mtllib other.mtl", library, refused(library) },
        { "# mtllib ../library.mtl", library, refused(library) },
        { "usemtl ../library.mtl", library, refused(library) },
        { "mtllib ../library.mtl.bak", library, refused(library) },
        { "", library, refused(library) },
        { "mtllib ../secret", folder + "../secret",
            named(folder + "../secret", ", where only a file named .mtl is read") },
        { "mtllib ../folder.mtl", folder + "../folder.mtl",
            named(folder + "../folder.mtl", ", which cannot be read: the file is a folder") },
        { "mtllib ../large.mtl", folder + "../large.mtl",
            named(folder + "../large.mtl", ", which is larger than 16 MB: no material library is") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FbxScene scene = Before();
        std::string reason;
        const std::string model = FileSaying("outside " + c.wanted + "\nv 0 0 0\n" + c.line, "model/model.obj");
        EXPECT_FALSE(ModelReaderProcess::Read(model, scene, reason, Quick()));
        EXPECT_EQ(c.reason, reason);
        ExpectUnchanged(scene);
    }
}

// A read says which files outside the model's folder its reader read: the material libraries the model names there.
TEST_F(ModelReaderProcessTest, AReadSaysWhichFilesOutsideTheModelsFolderItsReaderRead)
{
    ModelReaderProcess::SetReaderProgram(std::string());
    std::filesystem::create_directories(m_Dir + "/model");
    std::ofstream(m_Dir + "/shared.mtl") << "newmtl red\nKd 1 0 0\n";
    std::ofstream(m_Dir + "/model/own.mtl") << "newmtl blue\nKd 0 0 1\n";
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
    std::ofstream(m_Dir + "/model/outside.obj") << "mtllib ../shared.mtl\nmtllib own.mtl\n" << triangle;
    std::ofstream(m_Dir + "/model/inside.obj") << "mtllib own.mtl\n" << triangle;
    FbxScene scene;
    ModelReaderProcess::Result read = ModelReaderProcess::Read(m_Dir + "/model/outside.obj", scene, Quick());
    ASSERT_TRUE(read.Read()) << read.reason;
    // Named by the file read, the path it resolves to.
    EXPECT_EQ(std::vector<std::string> { std::filesystem::canonical(m_Dir + "/shared.mtl").string() }, read.outside);
    read = ModelReaderProcess::Read(m_Dir + "/model/inside.obj", scene, Quick());
    ASSERT_TRUE(read.Read()) << read.reason;
    EXPECT_TRUE(read.outside.empty());
    ModelReaderProcess::EndKeptReader();
}

// A material library is judged by the file its name leads to, every link followed, wherever the link lies: a link
// named .mtl, outside the model's folder or inside it, to a file outside that is no .mtl file (a key, the system's
// password list) is refused, with the link and where it leads; one to a material library outside is read, and the
// read names the file read. A link inside the folder to a file inside stays inside.
TEST_F(ModelReaderProcessTest, AMaterialLibraryIsJudgedByTheFileItsLinkLeadsTo)
{
    if (ReaderConfinement::LandlockVersion() <= 0) {
        GTEST_SKIP() << "no Landlock here: the filters alone confine the reader, which reads any file the user may";
    }
    ModelReaderProcess::SetReaderProgram(std::string());
    const std::string root = std::filesystem::canonical(m_Dir).string();
    for (const char* folder : { "/model/materials", "/secret", "/shared" }) {
        std::filesystem::create_directories(root + folder);
    }
    const std::string key = root + "/secret/id_rsa";
    const std::string shared = root + "/shared/red.mtl";
    std::ofstream(key) << "newmtl stolen\nKd 1 0 0\n";
    std::ofstream(shared) << "newmtl red\nKd 1 0 0\n";
    std::ofstream(root + "/model/materials/red.mtl") << "newmtl red\nKd 1 0 0\n";
    const auto link
        = [&root](const std::string& from, const std::string& to) { std::filesystem::create_symlink(to, root + from); };
    link("/etc.mtl", key);
    link("/model/inlink.mtl", "../secret/id_rsa");
    link("/hop.mtl", key);
    link("/model/chain.mtl", "../hop.mtl");
    link("/model/shared.mtl", shared);
    link("/alias.mtl", shared);
    link("/model/own.mtl", "materials/red.mtl");
    const auto refused = [](const std::string& named, const std::string& file) {
        return "it names " + named + " (a link to " + file
            + ") as its material library, outside the model's folder, where only a file named .mtl is read";
    };
    const struct {
        const char* line;
        std::string reason;
        std::vector<std::string> outside;
    } cases[] = {
        { "mtllib ../etc.mtl", refused(root + "/model/../etc.mtl", key), {} },
        { "mtllib inlink.mtl", refused(root + "/model/inlink.mtl", key), {} },
        { "mtllib chain.mtl", refused(root + "/model/chain.mtl", key), {} },
        { "mtllib shared.mtl", "", { shared } },
        { "mtllib ../alias.mtl", "", { shared } },
        { "mtllib own.mtl", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string model = root + "/model/model.obj";
        std::ofstream(model) << c.line << "\no box\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
        FbxScene scene = Before();
        const ModelReaderProcess::Result read = ModelReaderProcess::Read(model, scene, Quick());
        if (!c.reason.empty()) {
            EXPECT_EQ(ModelReaderProcess::Failure::OutsideFile, read.failure);
            EXPECT_EQ(c.reason, read.reason);
            ExpectUnchanged(scene);
            continue;
        }
        ASSERT_TRUE(read.Read()) << read.reason;
        EXPECT_EQ(c.outside, read.outside);
        EXPECT_TRUE(std::any_of(scene.materials.begin(), scene.materials.end(),
            [](const FbxSurfaceMaterial& material) { return material.name == "red"; }));
    }
    ModelReaderProcess::EndKeptReader();
}

// A sparse file reads as zeros but holds nothing: it buys the reader the time of the bytes it really holds, not of
// its apparent size (64 GiB would have bought about 18 hours).
TEST_F(ModelReaderProcessTest, AFileBuysTheTimeOfTheBytesItHoldsNotOfItsApparentSize)
{
    // The fake reader reads no further than its word and the one after it.
    const std::string path = FileSaying("surroundings of-a-sparse-file");
    std::filesystem::resize_file(path, 64ull << 30);
    ModelReaderProcess::Limits limits;
    limits.memoryBytes = Quick().memoryBytes;
    const std::string report = Report(path, limits);
    // As /proc/<pid>/limits writes it: the soft limit in a column 20 wide, the lifetime's hard limit beside it.
    const std::string soft = std::to_string(60 * reader::ReaderBudget::kProcessorTimeScale);
    const std::string line = "Max cpu time              " + soft + std::string(21 - soft.size(), ' ') + "600";
    EXPECT_NE(std::string::npos, report.find(line)) << report;
}

// The reader leads a session of its own without a terminal, even where the program runs in one, and its error
// output is a pipe of the program's: it can neither open the terminal nor type into it.
TEST_F(ModelReaderProcessTest, TheReaderHasNoTerminalEvenWhereTheProgramHasOne)
{
    const std::optional<std::string> report = RunApart(Apart {}, [this] {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (::setsid() < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            return std::string("no terminal");
        }
        // Opened by a session leader without a terminal, it becomes the session's.
        const int terminal = ::open(::ptsname(master), O_RDWR);
        if (terminal < 0 || ::dup2(terminal, STDERR_FILENO) < 0) {
            return std::string("no terminal");
        }
        return Report(FileSaying("surroundings"), Quick());
    });
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->find("\nstderr:pipe:[")) << *report;
    EXPECT_EQ(std::string::npos, report->find("\nterminal:open")) << *report;
}

// What the reader writes on its error output reaches the program's as plain text: a terminal's controls in it are
// shown as escapes, never obeyed by the user's terminal.
TEST_F(ModelReaderProcessTest, TheReadersErrorOutputReachesTheProgramsAsPlainText)
{
    const std::string log = m_Dir + "/errors.log";
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(::dup2(file, STDERR_FILENO), 0);
    FbxScene scene;
    std::string reason;
    const bool read = ModelReaderProcess::Read(FileSaying("shout"), scene, reason, Quick());
    ModelReaderProcess::EndKeptReader();
    ::dup2(saved, STDERR_FILENO);
    ::close(file);
    ::close(saved);
    EXPECT_TRUE(read) << reason;
    std::ifstream written(log, std::ios::binary);
    const std::string words((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, words.find("\\x1b]0;taken over\\x07\\x1b[2Jthe reader says \\xc3\\xa9\n")) << words;
    EXPECT_EQ(std::string::npos, words.find('\x1b')) << words;
}

// A reader that its file took over, confined as the real reader is, tries every harm it could do to the user:
// each is refused, and the program and the user's other process are alive and as they were. The real signals
// (a stop of the program, SIGKILL to every process) are sent only where the program runs in namespaces of its
// own, which is all they could reach; elsewhere the same calls are made as probes that change nothing.
TEST_F(ModelReaderProcessTest, AReaderTakenOverByItsFileHarmsNeitherTheProgramNorTheUser)
{
    const bool landlock = ReaderConfinement::LandlockVersion() > 0;
    struct Harm {
        const char* attempt;
        // Refused only by the reader's view of files, which needs Landlock.
        bool byView;
        // Let through in sanitizer builds, whose runtimes need it (ReaderConfinement.cpp).
        bool sanitizers;
    };
    const Harm harms[] = {
        { "read-outside", true, false },
        { "readlink-outside", false, true },
        { "parent-environ", true, false },
        { "parent-memory-file", true, false },
        { "parent-memory", false, false },
        { "parent-descriptor", false, false },
        { "system-v-memory", false, false },
        { "posix-shared-memory", false, false },
        { "memory-file", false, false },
        { "memory-task", false, true },
        { "trace-other", kSanitized, false },
        { "nice-other", false, false },
        { "signal-by-descriptor", false, false },
        { "limit-other", false, false },
        { "limit-parent", false, false },
        { "type", false, false },
        { "keyring", false, false },
        { "start-program", false, false },
        { "fork", false, false },
        { "signal-other", false, false },
        { "stop-parent", false, false },
        { "signal-all", false, false },
    };
    const struct {
        const char* name;
        Apart apart;
        bool harmful;
    } ways[] = {
        { "probes", Apart {}, false },
        { "real harms, in namespaces of their own", Apart { true, false }, true },
        { "probes, on a kernel without Landlock: the filters alone", Apart { false, true }, false },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string folder = m_Dir + "/" + std::to_string(&way - ways);
        const std::optional<std::string> report
            = RunApart(way.apart, [&folder, &way] { return HarmScenario(folder, way.harmful); });
        if (!report) {
            std::cout << "Not tried here (no user and PID namespaces): " << way.name << std::endl;
            continue;
        }
        const bool viewed = landlock && !way.apart.withoutLandlock;
        ASSERT_EQ(0u, report->rfind("attempts:", 0)) << *report;
        // The reader reads its model and signals itself: its confinement is no wall around everything.
        EXPECT_NE(std::string::npos, report->find(" read-model:allowed")) << *report;
        EXPECT_NE(std::string::npos, report->find(" signal-self:allowed")) << *report;
        for (const Harm& harm : harms) {
            if ((harm.byView && !viewed) || (harm.sanitizers && kSanitized)) {
                continue;
            }
            EXPECT_NE(std::string::npos, report->find(std::string(" ") + harm.attempt + ":denied"))
                << harm.attempt << ": " << *report;
        }
        EXPECT_EQ(std::string::npos, report->find(" terminal:allowed")) << *report;
        // Threads made without end would leave the user's programs no process id to start one with.
        EXPECT_NE(std::string::npos, report->find(" threads:0 ")) << *report;
        EXPECT_NE(std::string::npos, report->find("\nforks:yes")) << *report;
        EXPECT_NE(std::string::npos, report->find("\nvictim:running")) << *report;
        EXPECT_NE(std::string::npos, report->find("\nvictim-limit:kept")) << *report;
        EXPECT_NE(std::string::npos, report->find("\nprogram-limit:kept")) << *report;
    }
}

TEST(ModelReaderLimitsTest, DefaultsShareTheMemoryAndGrowTheTimeWithTheFile)
{
    const ModelReaderProcess::Limits small = ModelReaderProcess::DefaultLimits(0);
    const ModelReaderProcess::Limits large = ModelReaderProcess::DefaultLimits(100ull << 20);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_GE(small.memoryBytes, 256ull << 20);
    EXPECT_LE(small.memoryBytes, 4096ull << 20);
#endif
    EXPECT_EQ(60u * reader::ReaderBudget::kProcessorTimeScale, small.cpuSeconds);
    EXPECT_EQ(160u * reader::ReaderBudget::kProcessorTimeScale, large.cpuSeconds);
    EXPECT_EQ(2 * 160u * reader::ReaderBudget::kProcessorTimeScale * 1000, large.wallMilliseconds);
}

} // namespace
} // namespace velk::platform::fbx
