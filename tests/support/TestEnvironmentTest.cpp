#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The environment as the process received it, before the test main set anything.
std::map<std::string, std::string> ReceivedEnvironment()
{
    std::ifstream file("/proc/self/environ", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> variables;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos) {
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        start = end + 1;
    }
    return variables;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs this program's FoldersOfThisProcess in a child process with extra variables in front; answers the
// folders it reported, one per line: its home, then a folder from MakeTempDir.
std::string RunChildReportingFolders(const std::string& variables, const std::string& report)
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "env " + variables + " VELK_TEST_FOLDER_REPORT='" + report + "' '" + self
        + "' --gtest_filter=TestEnvironmentTest.FoldersOfThisProcess >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(report);
}

} // namespace

TEST(TestEnvironmentTest, CTestHandsEveryVariableToEachTest)
{
    const std::map<std::string, std::string> received = ReceivedEnvironment();
    const std::string home = VELK_TEST_CTEST_HOME;
    const auto given = received.find("HOME");
    if (given == received.end() || given->second != home) {
        GTEST_SKIP() << "not run by CTest: HOME is not " << home;
    }
    const std::pair<const char*, std::string> expected[] = {
        { "HOME", home },
        { "XDG_CONFIG_HOME", home + "/config" },
        { "XDG_DATA_HOME", home + "/data" },
        { "XDG_CACHE_HOME", home + "/cache" },
        { "XDG_STATE_HOME", home + "/state" },
        { "VELK_TEST_HOME", home },
        { "LC_ALL", "C.UTF-8" },
    };
    const std::string own = "/" + std::to_string(::getpid());
    for (const auto& [name, value] : expected) {
        const auto found = received.find(name);
        ASSERT_NE(found, received.end()) << name << " did not reach the test";
        EXPECT_EQ(found->second, value) << name;
        // Processes of one program run at the same time: each takes a folder of its own inside every XDG folder.
        const bool perProcess = std::string(name).rfind("XDG_", 0) == 0;
        EXPECT_EQ(std::getenv(name), perProcess ? value + own : value) << name;
        if (perProcess) {
            EXPECT_TRUE(fs::is_directory(value + own)) << name;
        }
    }
}

// Helper of the test below, run in a child process; does nothing in a normal run.
TEST(TestEnvironmentTest, FoldersOfThisProcess)
{
    const char* report = std::getenv("VELK_TEST_FOLDER_REPORT");
    if (report == nullptr) {
        GTEST_SKIP() << "runs as the child of TemporaryFoldersGoWhenTheProcessEnds";
    }
    const std::string temp = velk::test::MakeTempDir("child");
    std::ofstream(temp + "/file.txt") << "content";
    std::ofstream(report) << velk::test::TestHome() << "\n" << temp << "\n";
}

TEST(TestEnvironmentTest, TemporaryFoldersGoWhenTheProcessEnds)
{
    const std::string dir = velk::test::MakeTempDir("reports");
    struct Case {
        const char* name;
        std::string variables;
        bool homeRemoved;
    };
    const std::string givenHome = dir + "/given-home";
    const Case cases[] = {
        // Run by hand: a private home in the temporary folder, removed with everything in it.
        { "private home", "-u VELK_TEST_HOME", true },
        // Under CTest the home is shared by the program's processes: only the process's own folders go.
        { "home given by CTest", "VELK_TEST_HOME='" + givenHome + "' HOME='" + givenHome + "'", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string report = dir + "/report.txt";
        const std::string folders = RunChildReportingFolders(c.variables, report);
        const std::size_t newline = folders.find('\n');
        ASSERT_NE(newline, std::string::npos) << folders;
        const std::string home = folders.substr(0, newline);
        const std::string temp = folders.substr(newline + 1, folders.find('\n', newline + 1) - newline - 1);
        EXPECT_EQ(temp.rfind(home, 0), 0u) << temp << " is not under " << home;
        EXPECT_FALSE(fs::exists(temp)) << temp;
        EXPECT_EQ(fs::exists(home), !c.homeRemoved) << home;
        if (!c.homeRemoved) {
            EXPECT_EQ(home, givenHome);
        } else {
            EXPECT_EQ(fs::path(home).parent_path(), fs::temp_directory_path());
        }
        fs::remove(report);
    }
}
