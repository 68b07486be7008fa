/*
 * Drives the shared OpenCL instance through start-up, failed starts and release, and checks both
 * what it prints to stdout and what it logs. The fixture installs two hooks that append to one
 * list of text and level pairs, and the lookup helpers search that list afterwards. Kernel path,
 * environment variable and stdout capture have to be in place before GetInstance, because creation
 * and its messages happen inside that call. Release discards the instance, so the next GetInstance
 * starts again with the current settings.
 */
#include "numik/NumIKOpenCL.h"
#include "numik/NumIKLog.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::numik {
namespace {

// Guards gLines inside the recorders and lookup helpers. It is not recursive, so a helper must not
// call another one while holding it.
std::mutex gLinesMutex;
std::vector<std::pair<std::string, int>> gLines;

void RecordLine(const std::string& text, int level)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    gLines.emplace_back(text, level);
}

// Joins both parts with " / " so a report can be looked up as one string. It takes no lock itself,
// since RecordLine does.
void RecordReport(const std::string& what, const std::string& solution, int level)
{
    RecordLine(what + " / " + solution, level);
}

bool Logged(const std::string& text, int level)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    // Text and level must both match exactly; the same text at another level does not count.
    return std::find(gLines.begin(), gLines.end(), std::make_pair(text, level)) != gLines.end();
}

std::vector<std::string> LoggedAtLevel(int level)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    std::vector<std::string> lines;
    for (const auto& line : gLines) {
        if (line.second == level) {
            lines.push_back(line.first);
        }
    }
    return lines;
}

bool LoggedPrefix(const std::string& prefix, int level)
{
    std::lock_guard<std::mutex> lock(gLinesMutex);
    // For messages whose tail varies by machine, such as a device name. A line shorter than the
    // prefix compares unequal rather than throwing.
    return std::any_of(gLines.begin(), gLines.end(),
        [&](const auto& line) { return line.second == level && line.first.compare(0, prefix.size(), prefix) == 0; });
}

// Each test starts without an instance, with its log captured, and leaves the process
// as it found it (default kernel source, no CPU opt-in).
class NumIKOpenCLTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Released before the hooks go in, so lines from an earlier instance stay out of this
        // test's log.
        NumIKOpenCL::Release();
        {
            // The inner scope gives the mutex back before the hooks, which lock it too, are
            // installed.
            std::lock_guard<std::mutex> lock(gLinesMutex);
            gLines.clear();
        }
        SetLogLineWriter(&RecordLine);
        SetLogReporter(&RecordReport);
    }
    void TearDown() override
    {
        NumIKOpenCL::Release();
        NumIKOpenCL::SetKernelSourcePath("");
        // The environment outlives a test, so a leftover opt-in would change what DefaultWantsAGpu
        // sees.
        unsetenv(NumIKOpenCL::kAllowCpuVariable);
        SetLogLineWriter(nullptr);
        SetLogReporter(nullptr);
    }

    static std::string WriteSource(const std::string& text)
    {
        const std::string path = test::MakeTempDir("kernels") + "/Kernels.cl";
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the path is handed out.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(NumIKOpenCLTest, CpuOptInBuildsAndCreatesEveryKernel)
{
    setenv(NumIKOpenCL::kAllowCpuVariable, "1", 1);
    testing::internal::CaptureStdout();
    NumIKOpenCL* cl = NumIKOpenCL::GetInstance();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Fatal on failure, as the counts below mean nothing without a started instance; the captured
    // output is shown to explain why.
    ASSERT_TRUE(cl->IsInitialized()) << printed;
    EXPECT_NE(printed.find("Initializing OpenCL inside NumIK\n"), std::string::npos);
    EXPECT_EQ(NumIKOpenCL::GetInstance(), cl);

    EXPECT_EQ(cl->GetCreatedKernelCount(), 31u);
    std::vector<std::string> defined = cl->GetProgramKernelNames();
    // Both lists are sorted because order does not matter here. Comparing whole vectors still
    // catches a missing, extra or repeated kernel name.
    std::sort(defined.begin(), defined.end());
    std::vector<std::string> expected = NumIKOpenCL::AllKernelNames();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(defined, expected);

    EXPECT_EQ(cl->GetBufferCount(), 27u);
    EXPECT_EQ(cl->GetMappedBufferCount(), 20u);
    EXPECT_GT(cl->GetAllocatedBytes(), 0u);
    // Still 1 although GetInstance has been called twice by now.
    EXPECT_EQ(cl->GetFrameCount(), 1);
    EXPECT_TRUE(Logged("OpenCL initialized.", 0));
    EXPECT_TRUE(LoggedPrefix("Allocated memory on GPU by OpenCL: ", 1));
    EXPECT_TRUE(LoggedPrefix("Selected OpenCL Device: ", 1));
    // A start with nothing wrong logs no error: the first allocation has no skeleton data to upload yet.
    EXPECT_EQ(LoggedAtLevel(3), std::vector<std::string>());

    testing::internal::CaptureStdout();
    NumIKOpenCL::Release();
    const std::string released = testing::internal::GetCapturedStdout();
    EXPECT_NE(released.find("Released OpenCL inside NumIK\n"), std::string::npos);
    // Asks HasInstance because GetInstance would create a new instance.
    EXPECT_FALSE(NumIKOpenCL::HasInstance());
}

TEST_F(NumIKOpenCLTest, MissingKernelFileLeavesOpenCLOff)
{
    NumIKOpenCL::SetKernelSourcePath("/nonexistent/Kernels.cl");
    // With the CPU allowed, the lack of a GPU cannot be what stops this start.
    setenv(NumIKOpenCL::kAllowCpuVariable, "1", 1);
    testing::internal::CaptureStdout();
    NumIKOpenCL* cl = NumIKOpenCL::GetInstance();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(cl->IsInitialized());
    EXPECT_NE(printed.find("Cannot find openCL kernels!!! OpenCL Not Initialized.\n"), std::string::npos);
    // No platform listing shows that the kernel file is checked before platforms are queried.
    EXPECT_EQ(printed.find("Number of Platforms"), std::string::npos);
    EXPECT_TRUE(Logged("OpenCL is not initialized. / Quenvar may be unstable.", 3));

    testing::internal::CaptureStdout();
    NumIKOpenCL::Release();
    // Releasing an instance that did not start prints nothing, unlike the release after a good
    // start.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(NumIKOpenCLTest, FailedBuildOrMissingKernelLeavesOpenCLOffAndRunning)
{
    struct Case {
        const char* what;
        std::string source;
        std::string message;
    };
    // The first source does not compile. The second does, but defines only KernelAB, so the start
    // fails later, when KernelDAT is created.
    const Case cases[] = {
        { "build", "this is not OpenCL C", "Error: Failed to build program executable!\n" },
        { "kernel", "__kernel void KernelAB(__global float* a) { a[0] = 1.0f; }",
            "Error: Failed to create compute kernelDAT!\n" },
    };
    setenv(NumIKOpenCL::kAllowCpuVariable, "1", 1);
    for (const Case& k : cases) {
        NumIKOpenCL::SetKernelSourcePath(WriteSource(k.source));
        testing::internal::CaptureStdout();
        NumIKOpenCL* cl = NumIKOpenCL::GetInstance();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(cl->IsInitialized()) << k.what;
        EXPECT_NE(printed.find(k.message), std::string::npos) << k.what << "\n" << printed;
        // A failed start has to return to the caller and not stop at a keyboard prompt.
        EXPECT_EQ(printed.find("Press any key"), std::string::npos) << k.what;
        EXPECT_TRUE(Logged("OpenCL is not initialized. / Quenvar may be unstable.", 3)) << k.what;
        // Without this the next round would get the same failed instance back and its source would
        // not be tried.
        NumIKOpenCL::Release();
    }
    EXPECT_TRUE(LoggedPrefix("The OpenCL kernel KernelDAT could not be created", 3));
}

TEST_F(NumIKOpenCLTest, DefaultWantsAGpu)
{
    testing::internal::CaptureStdout();
    NumIKOpenCL* cl = NumIKOpenCL::GetInstance();
    const std::string printed = testing::internal::GetCapturedStdout();
    // With a GPU present the fallback cannot be observed, so the test is skipped rather than
    // failed.
    if (cl->IsInitialized()) {
        GTEST_SKIP() << "this machine has an OpenCL GPU: " << cl->GetDeviceName();
    }
    EXPECT_NE(printed.find("Cannot Find a OpenCL GPU device on any platform. Falling back on CPU implementation.\n"),
        std::string::npos)
        << printed;
    EXPECT_TRUE(Logged("OpenCL is not initialized. / Quenvar may be unstable.", 3));
}

TEST_F(NumIKOpenCLTest, NoPlatformFallsBack)
{
    // The ICD loader reads its vendor list once per process, so this runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An empty directory gives the loader no vendor entries, hence no platforms.
    const std::string empty = test::MakeTempDir("no-vendors");
    // The body runs in a child process, so its environment changes do not reach the other tests.
    // Expectations failing there would not be seen by the parent, so the child writes both results
    // to stderr and exits with 0, and the parent matches that text.
    EXPECT_EXIT(
        {
            setenv("OCL_ICD_VENDORS", empty.c_str(), 1);
            setenv(NumIKOpenCL::kAllowCpuVariable, "1", 1);
            SetLogReporter(&RecordReport);
            const bool initialized = NumIKOpenCL::GetInstance()->IsInitialized();
            const bool reported = Logged("OpenCL is not initialized. / Quenvar may be unstable.", 3);
            std::fprintf(stderr, "initialized=%d reported=%d\n", initialized ? 1 : 0, reported ? 1 : 0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "initialized=0 reported=1");
}

TEST_F(NumIKOpenCLTest, ErrorsAreLoggedByName)
{
    struct Case {
        int status;
        const char* name;
    };
    // The last two codes have no name, and an empty line is expected at the error level for them.
    const Case cases[] = { { -5, "CL_OUT_OF_RESOURCES" }, { -52, "CL_INVALID_KERNEL_ARGS" },
        { -1, "CL_DEVICE_NOT_FOUND" }, { -68, "CL_INVALID_DEVICE_PARTITION_COUNT" }, { -25, "" }, { -1001, "" } };
    for (const Case& k : cases) {
        NumIKOpenCL::LogError(k.status);
        EXPECT_TRUE(Logged(k.name, 3)) << k.status;
    }
    // Status 0 is OpenCL's success code and must add no line, so the sizes before and after are
    // compared.
    const std::size_t before = gLines.size();
    NumIKOpenCL::LogError(0);
    EXPECT_EQ(gLines.size(), before);
}

} // namespace
} // namespace velk::numik
