#pragma once

// Zip archives written by the tests with minizip, the zip library Assimp's reader reads them with: each entry
// deflated from its bytes, or its bytes written as they are as the entry's deflated data, stated to inflate to a
// size of the test's choosing (a stated size no stream of that length can reach, or a bomb's). Zipped COLLADA
// files are such archives.
//
// Header only; a test program using it links minizip.

#include <zip.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::test {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // When set, `bytes` are the entry's deflated data as they are, stated to inflate to this many bytes.
    std::optional<std::uint64_t> statedSize = std::nullopt;
};

// Writes `entries` in order into a new archive at `path`; false when it could not be written whole.
inline bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) {
        return false;
    }
    bool written = true;
    for (const ZipEntry& entry : entries) {
        const bool raw = entry.statedSize.has_value();
        const zip_fileinfo info {};
        written = written
            && zipOpenNewFileInZip2_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                   Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 0)
                == ZIP_OK
            && zipWriteInFileInZip(archive, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK
            && (raw ? zipCloseFileInZipRaw64(archive, *entry.statedSize, 0) : zipCloseFileInZip(archive)) == ZIP_OK;
    }
    return zipClose(archive, nullptr) == ZIP_OK && written;
}

} // namespace velk::test
