#pragma once

#include <string>
#include <vector>

namespace velk::platform::fbx {

// Where the texture a model names is, as the model's reader records it. Files name textures relative to their own
// folder: an OBJ's material library relative to the library, a COLLADA or FBX file relative to the model. The
// renderer takes an absolute path as it is and then looks for the bare name beside the model, so the reader hands
// it the path a relative name reaches from the folder of the file that named it.
class TexturePaths {
public:
    // A path that names its file without a folder to start from: "/…", "\…" or a drive ("C:…"), as Windows
    // exporters write them.
    static bool IsAbsolute(const std::string& path);

    // `named` as the file wrote it. An absolute path and an embedded texture's reference ("*0") come back as they
    // are. A relative one is joined to the first of `folders` (each ending in "/") where it names an existing
    // file, and to the first folder when it names none; backslashes become "/" so that the name reaches the same
    // file here as on the system that wrote it.
    static std::string Resolve(const std::string& named, const std::vector<std::string>& folders);

    // The first of `paths` that names an existing file, or the first one when none does; empty for none.
    static std::string FirstExisting(const std::vector<std::string>& paths);
};

} // namespace velk::platform::fbx
