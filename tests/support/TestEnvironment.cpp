#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace velk::test {

namespace fs = std::filesystem;

namespace {

struct ProcessFolders {
    std::string home;
    // Removed at exit, by the process that made them only: a forked child inherits the exit handlers.
    std::string ownedHome;
    std::string tempRoot;
    // The process's own settings, data, cache and state folders.
    std::vector<std::string> ownFolders;
    pid_t owner = 0;
};

ProcessFolders& Folders()
{
    static ProcessFolders folders;
    return folders;
}

void RemoveProcessFolders()
{
    ProcessFolders& folders = Folders();
    if (folders.owner != ::getpid()) {
        return;
    }
    std::error_code ignored;
    if (!folders.tempRoot.empty()) {
        fs::remove_all(folders.tempRoot, ignored);
    }
    for (const std::string& folder : folders.ownFolders) {
        fs::remove_all(folder, ignored);
    }
    if (!folders.ownedHome.empty()) {
        fs::remove_all(folders.ownedHome, ignored);
    }
}

std::string MakePrivateHome()
{
    std::string pattern = (fs::temp_directory_path() / "quenvar-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "Cannot make a test home in %s\n", pattern.c_str());
        std::abort();
    }
    return pattern;
}

} // namespace

void IsolateUserFolders()
{
    ProcessFolders& folders = Folders();
    folders.owner = ::getpid();
    std::atexit(RemoveProcessFolders);

    const char* given = std::getenv("VELK_TEST_HOME");
    const bool underCTest = given != nullptr && *given != '\0';
    folders.home = underCTest ? std::string(given) : MakePrivateHome();
    if (!underCTest) {
        folders.ownedHome = folders.home;
        ::setenv("VELK_TEST_HOME", folders.home.c_str(), 1);
    }
    // Test processes of one program share the home CTest gives them and run at the same time; each keeps its own
    // folders apart, its settings store included, so that one test's saved settings never reach another.
    const std::string own = std::to_string(folders.owner);
    folders.tempRoot = (fs::path(folders.home) / "tmp" / own).string();
    const char* home = std::getenv("HOME");
    const std::string homePath = underCTest && home != nullptr && *home != '\0' ? home : folders.home;
    fs::create_directories(homePath);
    ::setenv("HOME", homePath.c_str(), 1);
    const std::pair<const char*, const char*> variables[] = { { "XDG_CONFIG_HOME", "/config" },
        { "XDG_DATA_HOME", "/data" }, { "XDG_CACHE_HOME", "/cache" }, { "XDG_STATE_HOME", "/state" } };
    for (const auto& [variable, sub] : variables) {
        const char* value = std::getenv(variable);
        const std::string base = underCTest && value != nullptr && *value != '\0' ? value : folders.home + sub;
        const std::string path = base + "/" + own;
        fs::create_directories(path);
        folders.ownFolders.push_back(path);
        ::setenv(variable, path.c_str(), 1);
    }
    // The runtime folder must be private to its owner, which CTest cannot arrange.
    const std::string runtime = folders.home + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

void RemoveUserFolders()
{
    RemoveProcessFolders();
}

std::string TestHome()
{
    return Folders().home;
}

std::string MakeTempDir(const std::string& prefix)
{
    static std::atomic<int> counter { 0 };
    const fs::path dir = fs::path(Folders().tempRoot) / (prefix + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

} // namespace velk::test
