#pragma once

// Binary FBX fixtures written by Assimp's exporter. Assimp 5.2's binary writer leaves out the 25 zero bytes
// that close every nested element list (assimp#4686: its null record turns into an empty string), so neither
// FBX readers nor Assimp's own importer accept its files. Its element offsets are right all the same: the
// elements are read back at those offsets and written again with their closing records and the standard
// footer. Property bytes are copied as they are.
//
// Header only; link assimp.

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace velk::test {

namespace binary_fbx_detail {

struct Record {
    std::uint64_t propertyCount = 0;
    std::string name;
    std::string properties;
    std::vector<Record> children;
};

inline std::uint64_t ReadU64(const std::string& bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

inline void PutU64(std::string& out, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// Records from `at` until `end` or a zero header; false on anything out of bounds.
inline bool ReadRecords(const std::string& bytes, std::size_t& at, std::size_t end, std::vector<Record>& out)
{
    while (at + 25 <= end) {
        const std::uint64_t recordEnd = ReadU64(bytes, at);
        if (recordEnd == 0) {
            at += 25;
            return true;
        }
        Record record;
        record.propertyCount = ReadU64(bytes, at + 8);
        const std::uint64_t propertyLength = ReadU64(bytes, at + 16);
        const std::size_t nameLength = static_cast<unsigned char>(bytes[at + 24]);
        const std::size_t propertiesAt = at + 25 + nameLength;
        if (recordEnd > end || recordEnd <= at || propertiesAt + propertyLength > recordEnd) {
            return false;
        }
        record.name = bytes.substr(at + 25, nameLength);
        record.properties = bytes.substr(propertiesAt, static_cast<std::size_t>(propertyLength));
        std::size_t child = propertiesAt + static_cast<std::size_t>(propertyLength);
        if (!ReadRecords(bytes, child, static_cast<std::size_t>(recordEnd), record.children)) {
            return false;
        }
        at = static_cast<std::size_t>(recordEnd);
        out.push_back(std::move(record));
    }
    return at == end || end == bytes.size();
}

inline void WriteRecord(const Record& record, std::string& out)
{
    const std::size_t start = out.size();
    out.append(25, '\0');
    PutU64(out, start + 8, record.propertyCount);
    PutU64(out, start + 16, record.properties.size());
    out[start + 24] = static_cast<char>(record.name.size());
    out += record.name;
    out += record.properties;
    for (const Record& child : record.children) {
        WriteRecord(child, out);
    }
    if (!record.children.empty() || record.propertyCount == 0) {
        out.append(25, '\0');
    }
    PutU64(out, start, out.size());
}

} // namespace binary_fbx_detail

// The scene as binary FBX 7.5 bytes, or empty when Assimp cannot export it.
inline std::string ExportBinaryFbxBytes(const aiScene& scene)
{
    using namespace binary_fbx_detail;
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, "fbx");
    if (blob == nullptr) {
        return std::string();
    }
    const std::string bytes(static_cast<const char*>(blob->data), blob->size);
    const std::size_t headerSize = 27;
    if (bytes.size() < headerSize || bytes.compare(0, 18, "Kaydara FBX Binary") != 0) {
        return std::string();
    }
    std::vector<Record> records;
    std::size_t at = headerSize;
    // The top level ends at its own zero header, before the footer.
    while (at + 25 <= bytes.size() && ReadU64(bytes, at) != 0) {
        std::vector<Record> one;
        const std::size_t end = static_cast<std::size_t>(ReadU64(bytes, at));
        if (end > bytes.size() || !ReadRecords(bytes, at, end, one)) {
            return std::string();
        }
        records.insert(records.end(), one.begin(), one.end());
    }
    std::string out = bytes.substr(0, headerSize);
    for (const Record& record : records) {
        WriteRecord(record, out);
    }
    out.append(25, '\0');
    static const unsigned char kFooterId[16]
        = { 0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66, 0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e };
    static const unsigned char kFooterMagic[16]
        = { 0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b };
    out.append(reinterpret_cast<const char*>(kFooterId), sizeof(kFooterId));
    out.append(4, '\0');
    out.append((16 - out.size() % 16) % 16, '\0');
    out += bytes.substr(23, 4); // the version
    out.append(120, '\0');
    out.append(reinterpret_cast<const char*>(kFooterMagic), sizeof(kFooterMagic));
    return out;
}

inline bool ExportBinaryFbx(const aiScene& scene, const std::string& path)
{
    const std::string bytes = ExportBinaryFbxBytes(scene);
    if (bytes.empty()) {
        return false;
    }
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace velk::test
