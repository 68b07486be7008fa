#include "common/PlatformLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace velk::common {

namespace {

bool IsPlatformLibrary(const char* path)
{
    return std::strncmp(path, "/lib/", 5) == 0 || std::strncmp(path, "/usr/lib/", 9) == 0;
}

int CollectPlatformLibraries(dl_phdr_info* info, std::size_t, void* data)
{
    if (info->dlpi_name != nullptr && IsPlatformLibrary(info->dlpi_name)) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
    }
    return 0;
}

} // namespace

void KeepPlatformLibrariesLoaded()
{
    // Collected first: dlopen must not run inside the iteration, which holds the loader's lock.
    std::vector<std::string> libraries;
    dl_iterate_phdr(CollectPlatformLibraries, &libraries);
    for (const std::string& library : libraries) {
        // RTLD_NOLOAD takes one more reference on a library already there; RTLD_NODELETE keeps it to the end.
        dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace velk::common
