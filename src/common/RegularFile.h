#pragma once

#include <string>

namespace velk::common {

// Whether a path named from outside (a file the user chose, a texture a model names, a script, a settings
// store) can be read as a file. A FIFO blocks its reader until someone writes to it, a device never ends, a
// folder reads as nothing: each is refused with its reason before anything opens it for reading.
enum class FileKind { Regular, Missing, Folder, NotRegular, Unreadable };

struct FileCheck {
    FileKind kind = FileKind::Missing;
    // Empty for a regular file; else the reason in the words of the other file reasons ("the file is a folder").
    std::string reason;

    bool IsRegular() const { return kind == FileKind::Regular; }
    // A folder, a FIFO, a device or a socket: refused here. A missing or unreadable file is left to the reader's
    // own words for it.
    bool NamesNoFile() const { return kind == FileKind::Folder || kind == FileKind::NotRegular; }
};

// Looks at what `path` names (symbolic links followed) without opening anything that is not a regular file,
// then opens it without blocking and checks the opened descriptor too, so that a path changed between the two
// looks is still caught. Never blocks on the path.
FileCheck CheckRegularFile(const std::string& path);

} // namespace velk::common
