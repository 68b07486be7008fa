#include "ReaderProbe.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace velk::fuzz {
namespace {

std::uint64_t OwnResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// A scene whose private part points nowhere: Assimp reads through it and faults inside its own code.
[[gnu::noinline]] void FaultInsideAssimp()
{
    auto scene = std::make_unique<aiScene>();
    scene->mPrivate = reinterpret_cast<void*>(0x10);
    aiReleaseImport(scene.get());
}

// The server's reader: the "file" names what the read does.
void ReadAsNamed(const std::string& what)
{
    if (what == "fault inside Assimp") {
        FaultInsideAssimp();
    } else if (what == "abort in our code") {
        std::abort();
    } else if (what == "fault raised by our code") {
        std::raise(SIGSEGV);
    } else if (what == "runaway allocation") {
        const std::size_t size = 1024ull << 20;
        char* block = static_cast<char*>(std::malloc(size));
        std::memset(block, 1, size);
        // The compiler may not drop the writes nobody reads.
        asm volatile("" : : "r"(block) : "memory");
        std::free(block);
    } else if (what == "never ends") {
        std::this_thread::sleep_for(std::chrono::seconds(600));
    }
}

// What the probe contains is what the user's reader process contains and our code did not cause: a stop inside
// the third-party reader or a passed budget. A stop in our own code, or a read that ends, is left to the target,
// which reports it. The server keeps serving after each.
TEST(ReaderProbeTest, ContainsOnlyWhatTheThirdPartyReaderOrTheBudgetStopped)
{
    ASSERT_TRUE(StartProbeServer(&ReadAsNamed));
    const std::uint64_t memory = OwnResidentBytes() + (256ull << 20);
    const struct {
        const char* read;
        bool contained;
        const char* reason;
    } cases[] = {
        { "ends", false, "" },
        { "fault inside Assimp", true, "its reader stopped (signal 11)" },
        { "abort in our code", false, "" },
        { "fault raised by our code", false, "" },
        { "runaway allocation", true, "its reader used more than" },
        { "never ends", true, "its reader took longer than" },
        { "ends", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const ProbeResult result = Probe(c.read, memory, 2);
        EXPECT_EQ(c.contained, result.contained) << result.reason;
        EXPECT_EQ(0u, result.reason.rfind(c.reason, 0)) << result.reason;
    }
}

} // namespace
} // namespace velk::fuzz
