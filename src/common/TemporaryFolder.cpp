/*
 * Tests TMPDIR anew on each call and falls back to /tmp.
 */
#include "common/TemporaryFolder.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace velk::common {

namespace {

bool IsWritableFolder(const char* path)
{
    struct stat info { };
    // A relative path is refused, as its meaning changes with the working directory; making files
    // takes write and search permission.
    return path != nullptr && path[0] == '/' && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(path, W_OK | X_OK) == 0;
}

} // namespace

std::string TemporaryFolder()
{
    const char* chosen = std::getenv("TMPDIR");
    return IsWritableFolder(chosen) ? std::string(chosen) : std::string("/tmp");
}

} // namespace velk::common
