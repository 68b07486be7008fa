#include "platform/reader/KeptReader.h"

#include "support/TestEnvironment.h"
#include "support/VariableScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace velk::platform::reader {
namespace {

// How long a test waits for a sign it should see soon, before it gives up on it and fails.
constexpr auto kPatience = std::chrono::seconds(60);

// Readers' private folders are made under TMPDIR: the tests give it one of their own, to see each go. The reader is
// a program that waits for its input without end, as a reader between files does.
class KeptReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Dir = test::MakeTempDir("keptreader");
        m_Tmp.emplace("TMPDIR", m_Dir);
    }
    void TearDown() override
    {
        m_Tmp.reset();
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    std::unique_ptr<ReaderChild> Waiting() const
    {
        std::string why;
        std::unique_ptr<ReaderChild> child = ReaderChild::Start("/bin/cat", ReaderView(), 0, 1u << 20, 10, why);
        EXPECT_NE(nullptr, child) << why;
        return child;
    }

    bool NoReaderRunning() const { return std::filesystem::is_empty(m_Dir); }

    std::string m_Dir;
    std::optional<test::VariableScope> m_Tmp;
};

// A reader kept past its idle budget's wall-clock time is ended while nobody asks anything of it; one taken back
// within its budget is handed over whole; and once End returns, nothing of the watch is left.
TEST_F(KeptReaderTest, AKeptReaderIsEndedOncePastItsIdleTime)
{
    IdleBudget brief;
    brief.wallMilliseconds = 200;
    KeptReader kept(brief);
    kept.Keep(Waiting());
    EXPECT_FALSE(NoReaderRunning());
    // Ended: its process and its folder are gone.
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!NoReaderRunning() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(NoReaderRunning());
    EXPECT_FALSE(kept.Holds());

    KeptReader patient;
    patient.Keep(Waiting());
    std::unique_ptr<ReaderChild> taken = patient.Take();
    ASSERT_NE(nullptr, taken);
    // Still running, its processor time there to read.
    EXPECT_GE(taken->CpuMilliseconds(), 0);
    EXPECT_FALSE(patient.Holds());
    patient.Keep(std::move(taken));
    EXPECT_TRUE(patient.Holds());
    patient.End();
    EXPECT_FALSE(patient.Holds());
    EXPECT_TRUE(NoReaderRunning());
}

} // namespace
} // namespace velk::platform::reader
