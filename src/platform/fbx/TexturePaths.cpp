/*
 * Turns a texture name into a path by building one candidate per folder, in the caller's order,
 * and asking the file system which exists, so a result can change with what is on disk.
 */
#include "platform/fbx/TexturePaths.h"

#include <algorithm>

#include <sys/stat.h>

namespace velk::platform::fbx {

namespace {

// A look that opens nothing: the reader only chooses between names; the renderer opens the file, with its checks.
bool Exists(const std::string& path)
{
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

} // namespace

bool TexturePaths::IsAbsolute(const std::string& path)
{
    // A colon in second place is enough, so "C:wood.png" counts as absolute too.
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

std::string TexturePaths::Resolve(const std::string& named, const std::vector<std::string>& folders)
{
    if (named.empty() || named[0] == '*' || IsAbsolute(named) || folders.empty()) {
        return named;
    }
    std::string relative = named;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::vector<std::string> joined;
    joined.reserve(folders.size());
    for (const std::string& folder : folders) {
        // With folder "/m/" the name "tex\wood.png" becomes "/m/tex/wood.png"; no slash is added
        // between them here.
        joined.push_back(folder + relative);
    }
    return FirstExisting(joined);
}

std::string TexturePaths::FirstExisting(const std::vector<std::string>& paths)
{
    const auto found = std::find_if(paths.begin(), paths.end(), Exists);
    if (found != paths.end()) {
        return *found;
    }
    return paths.empty() ? std::string() : paths.front();
}

} // namespace velk::platform::fbx
