#include "ReaderProbe.h"

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace velk::fuzz {
namespace {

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
        // The compiler may not drop the writes nobody reads, and the memory is held until the probe ends the
        // read: on a busy machine the watch may come round only after the writes.
        asm volatile("" : : "r"(block) : "memory");
        std::this_thread::sleep_for(std::chrono::seconds(600));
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
    const std::uint64_t memory = ResidentBytes(::getpid()) + (256ull << 20);
    const struct {
        const char* read;
        bool contained;
        const char* reason;
        double seconds;
    } cases[] = {
        // Time enough for any machine, however busy, but where passing it is the point.
        { "ends", false, "", 300 },
        { "fault inside Assimp", true, "its reader stopped (signal 11)", 300 },
        { "abort in our code", false, "", 300 },
        { "fault raised by our code", false, "", 300 },
        { "runaway allocation", true, "its reader used more than", 300 },
        { "never ends", true, "its reader took longer than", 1 },
        { "ends", false, "", 300 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        const ProbeResult result = Probe(c.read, memory, c.seconds);
        EXPECT_EQ(c.contained, result.contained) << result.reason;
        EXPECT_EQ(0u, result.reason.rfind(c.reason, 0)) << result.reason;
    }
}

} // namespace
} // namespace velk::fuzz
