#include "support/TestEnvironment.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace velk::test {

namespace fs = std::filesystem;

namespace {
std::string& Home()
{
    static std::string home;
    return home;
}
} // namespace

void IsolateUserFolders()
{
    const char* given = std::getenv("VELK_TEST_HOME");
    std::string home;
    if (given && *given) {
        home = given;
    } else {
        home = (fs::temp_directory_path() / ("quenvar-test-" + std::to_string(::getpid()))).string();
    }
    fs::create_directories(home);
    Home() = home;
    const std::pair<const char*, const char*> folders[] = { { "HOME", "" }, { "XDG_CONFIG_HOME", "/config" },
        { "XDG_DATA_HOME", "/data" }, { "XDG_CACHE_HOME", "/cache" }, { "XDG_STATE_HOME", "/state" } };
    for (const auto& [variable, sub] : folders) {
        const std::string path = home + sub;
        fs::create_directories(path);
        ::setenv(variable, path.c_str(), 1);
    }
    const std::string runtime = home + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

std::string TestHome()
{
    return Home();
}

std::string MakeTempDir(const std::string& prefix)
{
    static std::atomic<int> counter { 0 };
    const fs::path dir
        = fs::path(Home()) / "tmp" / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

} // namespace velk::test
