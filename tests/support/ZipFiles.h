#pragma once

// Zip archives written by the tests with minizip, the zip library Assimp's reader reads them with: each entry
// deflated from its bytes, or its bytes written as they are as the entry's compressed data (deflated, or by another
// method the entry names), stated to inflate to a size of the test's choosing (a stated size no stream of that length
// can reach, or a bomb's). Zipped COLLADA files are such archives.
//
// Header only; a test program using it links minizip.

#include <zip.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace velk::test {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // When set, `bytes` are the entry's compressed data as they are, stated to inflate to this many bytes.
    std::optional<std::uint64_t> statedSize = std::nullopt;
    // The compression the entry names (zip's method numbers: 8 deflated, 12 bzip2, 14 LZMA).
    int method = Z_DEFLATED;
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
    if (zipClose(archive, nullptr) != ZIP_OK || !written) {
        return false;
    }
    // minizip writes no entry of a method it does not know: such an entry is written deflated, and its method put in
    // its two headers afterwards (the local header's, 8 bytes in; the central directory's, 10 bytes in).
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    bool changed = false;
    for (const ZipEntry& entry : entries) {
        if (entry.method == Z_DEFLATED) {
            continue;
        }
        for (const auto& [signature, method, nameLength, name] :
            { std::tuple<const char*, std::size_t, std::size_t, std::size_t> { "PK\x03\x04", 8, 26, 30 },
                std::tuple<const char*, std::size_t, std::size_t, std::size_t> { "PK\x01\x02", 10, 28, 46 } }) {
            for (std::size_t at = bytes.find(signature); at != std::string::npos && at + name <= bytes.size();
                 at = bytes.find(signature, at + 4)) {
                const std::size_t length = static_cast<unsigned char>(bytes[at + nameLength])
                    | (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + nameLength + 1])) << 8);
                if (bytes.compare(at + name, length, entry.name) == 0 && length == entry.name.size()) {
                    bytes[at + method] = static_cast<char>(entry.method & 0xff);
                    bytes[at + method + 1] = static_cast<char>((entry.method >> 8) & 0xff);
                    changed = true;
                }
            }
        }
    }
    if (changed) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return true;
}

} // namespace velk::test
