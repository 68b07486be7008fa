#pragma once

#include <QString>

#include <optional>

class QFileDevice;

namespace velk::command {

// Why a scene file could not be written, in the words the user reads: one table of causes for every route of a
// save (Ctrl+S, Save As, "Save & Quit", a script's save, a peer's save), which all reach SceneImpl::Save. Every
// cause keeps the words "File cannot be saved." and names itself, and what to do, after them.
class SaveFailure {
public:
    enum class Cause {
        // Found before anything is written.
        Folder,
        NotAFile,
        MissingFolder,
        NotAFolder,
        ReadOnlyFile,
        ReadOnlyDisk,
        Permissions,
        // While the file is written: the previous file stays whole.
        DiskFull,
        Other,
    };

    Cause cause = Cause::Other;
    // The file or folder the words name.
    QString subject;
    // The device's own words, quoted for Other.
    QString reason;

    // What keeps `path` from being written, found before anything is opened: a folder, a FIFO, a device or a
    // socket is refused before Qt's safe save would rename a new file over it (or over what a link names).
    static std::optional<SaveFailure> BeforeWriting(const QString& path);
    // Why opening `path` for writing, or writing `file` to it, failed: a cause the file system shows, else Other
    // with the device's reason.
    static SaveFailure OfOpenFailure(const QString& path, const QFileDevice& file);
    static SaveFailure OfWriteFailure(const QString& path, const QFileDevice& file);

    // Tells the user.
    void Report() const;
};

} // namespace velk::command
