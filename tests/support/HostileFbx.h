#pragma once

// Small FBX files that once ended the process: in our element reader (an element ending inside its own header),
// in Assimp's importer (models linked in a cycle or nested thousands deep, material indices it trusts) and in the
// arrays Assimp inflates (a stated size of gigabytes, a stream inflating past its stated size). Each comes with
// the words of its refusal.
//
// Header only; needs zlib.

#include "support/FbxTextScene.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::test::hostile_fbx {

struct HostileFile {
    const char* name;
    std::string bytes;
    // A part of the reason the file is refused with.
    const char* reason;
    // Refused by the element reader itself; the others are read, and refused by the checks before the import.
    bool unreadable;
};

inline void PutLittleEndian(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A binary FBX 7.5 record (8-byte offsets) with raw property bytes, placed at `at` in the file.
inline std::string Record(std::size_t at, const std::string& name, int propertyCount, const std::string& properties,
    const std::string& children = std::string())
{
    std::string out;
    const std::size_t size = 25 + name.size() + properties.size() + children.size() + (children.empty() ? 0 : 25);
    PutLittleEndian(out, at + size, 8);
    PutLittleEndian(out, static_cast<std::uint64_t>(propertyCount), 8);
    PutLittleEndian(out, properties.size(), 8);
    out.push_back(static_cast<char>(name.size()));
    out += name + properties + children;
    if (!children.empty()) {
        out.append(25, '\0');
    }
    return out;
}

inline std::string BinaryHeader(std::uint32_t version)
{
    std::string out = std::string("Kaydara FBX Binary  ") + std::string("\0\x1a\0", 3);
    PutLittleEndian(out, version, 4);
    return out;
}

// The top level's closing record and the footer's last sixteen bytes, which readers check.
inline std::string BinaryEnd()
{
    static const unsigned char kFooterMagic[16]
        = { 0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b };
    return std::string(25, '\0') + std::string(reinterpret_cast<const char*>(kFooterMagic), 16);
}

// An array property: type, stated length, encoding 1 (zlib), the stream's size and the stream of `plain`.
inline std::string CompressedArray(char type, std::uint32_t statedLength, const std::string& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(plain.data()),
        static_cast<uLong>(plain.size()));
    packed.resize(size);
    std::string out(1, type);
    PutLittleEndian(out, statedLength, 4);
    PutLittleEndian(out, 1, 4);
    PutLittleEndian(out, packed.size(), 4);
    return out + packed;
}

// A binary file with one "Objects" record holding one "Geometry" record whose one child holds `properties`.
inline std::string GeometryWithArray(const std::string& childName, const std::string& properties, int count = 1)
{
    const std::size_t objectsAt = 27;
    const std::size_t geometryAt = objectsAt + 25 + 7;
    const std::size_t childAt = geometryAt + 25 + 8;
    const std::string child = Record(childAt, childName, count, properties);
    const std::string geometry = Record(geometryAt, "Geometry", 0, std::string(), child);
    return BinaryHeader(7500) + Record(objectsAt, "Objects", 0, std::string(), geometry) + BinaryEnd();
}

// Three models, each below the one before and the first below the last as well as below the root.
inline std::string ModelCycle()
{
    FbxTextScene scene;
    const std::int64_t a = scene.Model("A", "Null", 0);
    const std::int64_t b = scene.Model("B", "Null", a);
    const std::int64_t c = scene.Model("C", "Null", b);
    scene.Link(a, c);
    return scene.Text();
}

// Two models linked to each other alone, away from the root.
inline std::string ModelPair()
{
    FbxTextScene scene;
    scene.Model("Root", "Null", 0);
    const std::int64_t a = scene.Model("A", "Null", -1);
    const std::int64_t b = scene.Model("B", "Null", a);
    scene.Link(a, b);
    return scene.Text();
}

// A chain of `depth` models, each below the one before.
inline std::string ModelChain(int depth)
{
    FbxTextScene scene;
    std::int64_t parent = 0;
    for (int i = 0; i < depth; ++i) {
        parent = scene.Model("M" + std::to_string(i), "Null", parent);
    }
    return scene.Text();
}

// `levels` pairs of models, both of each pair linked below both of the pair above: 2^levels paths to the last.
inline std::string ModelLattice(int levels)
{
    FbxTextScene scene;
    std::int64_t above[2] = { scene.Model("L0a", "Null", 0), scene.Model("L0b", "Null", 0) };
    for (int level = 1; level < levels; ++level) {
        const std::int64_t left = scene.Model("L" + std::to_string(level) + "a", "Null", above[0]);
        const std::int64_t right = scene.Model("L" + std::to_string(level) + "b", "Null", above[0]);
        scene.Link(left, above[1]);
        scene.Link(right, above[1]);
        above[0] = left;
        above[1] = right;
    }
    return scene.Text();
}

// A cube whose material indices, mapped as `mapping`, are `indices`, on a model with `materials` materials.
inline std::string CubeMaterials(const std::string& mapping, const std::string& indices, int materials)
{
    FbxTextScene scene;
    const std::int64_t body = scene.Model("Body", "Mesh", 0);
    scene.Cube(body, 1.0, false, mapping);
    for (int i = 0; i < materials; ++i) {
        scene.Material(body, "Skin" + std::to_string(i), "");
    }
    std::string text = scene.Text();
    const std::string marker = "Materials: *";
    const std::size_t at = text.find(marker);
    const std::size_t end = text.find('}', at);
    const std::size_t count = 1 + static_cast<std::size_t>(std::count(indices.begin(), indices.end(), ','));
    text.replace(at, end - at, marker + std::to_string(count) + " {\n\t\t\t\ta: " + indices + "\n\t\t\t");
    return text;
}

// Bytes that do not shrink when compressed.
inline std::string Noise(std::size_t size)
{
    std::string out(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : out) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return out;
}

inline std::vector<HostileFile> HostileFiles()
{
    // Small streams could not inflate to much, so a file's streams are inflated to prove their size only past
    // 64 MiB of what they could reach: an array of 72 KiB that cannot shrink comes first.
    const std::string noise = Noise(72 * 1024);
    const std::string pastItsSize = CompressedArray('d', static_cast<std::uint32_t>(noise.size() / 8), noise)
        + CompressedArray('d', 4, std::string(1 << 20, '\0'));
    // An element whose end lies inside its own header, stating four billion properties in as many bytes.
    std::string insideHeader = BinaryHeader(7400);
    PutLittleEndian(insideHeader, 28, 4);
    PutLittleEndian(insideHeader, 0xffffffffu, 4);
    PutLittleEndian(insideHeader, 0xffffffffu, 4);
    insideHeader.push_back('\0');
    std::string insideWideHeader = BinaryHeader(7500);
    PutLittleEndian(insideWideHeader, 28, 8);
    PutLittleEndian(insideWideHeader, std::uint64_t(1) << 62, 8);
    PutLittleEndian(insideWideHeader, std::uint64_t(1) << 62, 8);
    insideWideHeader.push_back('\0');
    std::string perCorner(24 * 2 - 1, ',');
    for (std::size_t i = 0; i < perCorner.size(); i += 2) {
        perCorner[i] = i < 24 ? '0' : '1';
    }
    return {
        { "inside-header.fbx", insideHeader, "inside its own header", true },
        { "inside-wide-header.fbx", insideWideHeader, "inside its own header", true },
        { "array-of-gigabytes.fbx", GeometryWithArray("Vertices", CompressedArray('d', 0x40000000u, "0")),
            "more than the 512 MiB", true },
        // Just under the bound of one array, from a stream of a few bytes: Assimp would make room for all of it.
        { "lying-array.fbx", GeometryWithArray("Vertices", CompressedArray('d', 60000000u, "0")), "can inflate to",
            true },
        { "inflating-past-its-size.fbx", GeometryWithArray("Vertices", pastItsSize, 2),
            "does not inflate to its stated size", true },
        { "model-cycle.fbx", ModelCycle(), "linked below itself", false },
        { "model-pair.fbx", ModelPair(), "linked below itself", false },
        { "model-chain.fbx", ModelChain(1001), "nested more than 1000 deep", false },
        { "model-lattice.fbx", ModelLattice(20), "exceed 250000", false },
        { "per-corner-materials.fbx", CubeMaterials("ByPolygonVertex", perCorner, 2), "ByPolygonVertex", false },
        { "material-past-the-list.fbx", CubeMaterials("ByPolygon", "0,0,1,1,0,2", 2), "names material 2 of its 2",
            false },
    };
}

} // namespace velk::test::hostile_fbx
