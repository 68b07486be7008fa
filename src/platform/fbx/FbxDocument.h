#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk::platform::fbx {

class BinaryCursor;

// One value of an element's list. Numeric arrays keep only their length: nothing we read from the document
// needs their contents (Assimp reads geometry), so a declared length never costs memory.
struct FbxValue {
    enum class Kind { Integer, Real, Text, Array };

    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::uint64_t arrayLength = 0;

    bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
    double AsReal() const { return kind == Kind::Real ? real : static_cast<double>(integer); }
    std::int64_t AsInteger() const;
};

// A named element with its values and nested elements, as both FBX encodings write them.
struct FbxElement {
    std::string name;
    std::vector<FbxValue> values;
    std::vector<FbxElement> children;
    // The contents of the integer array of a "Materials" element (of its "a" child in text files): material
    // indices are checked before Assimp trusts them. Empty for every other element.
    std::vector<std::int64_t> integers;

    // The first child of that name, or null.
    const FbxElement* Find(const std::string& childName) const;
};

enum class FbxFileFormat { Binary, Ascii };

// The whole element tree of an FBX file. Reading checks every length against the bytes that are there,
// bounds the nesting depth and never allocates more than a small multiple of the input's size.
class FbxDocument {
public:
    static constexpr int kMaxDepth = 64;
    // The most an array of a binary file may state or inflate to: Assimp makes room for the stated size before it
    // inflates, and keeps whatever the stream inflates to. 64 million doubles, far above any real mesh.
    static constexpr std::uint64_t kMaxArrayBytes = std::uint64_t(512) << 20;
    static constexpr char kBinaryMagic[] = "Kaydara FBX Binary  ";

    // False with a reason in `error` when the bytes are not a complete FBX document.
    bool Parse(const std::string& bytes, std::string& error);
    // The same from a file, UTF-8 path.
    bool ReadFile(const std::string& path, std::string& error);

    FbxFileFormat GetFormat() const { return m_Format; }
    // The version as the file writes it: 7400 for 7.4.0; 0 when the file does not say.
    int GetVersion() const { return m_Version; }
    const std::vector<FbxElement>& GetElements() const { return m_Elements; }
    const FbxElement* Find(const std::string& name) const;
    // What the arrays of a binary file state they hold, in all: what Assimp makes room for as it reads them.
    std::uint64_t GetStatedArrayBytes() const { return m_StatedArrayBytes; }

    // True when the bytes start as a binary FBX file does.
    static bool HasBinaryMagic(const std::string& bytes);

private:
    bool ParseBinary(const std::string& bytes, std::string& error);
    bool ParseBinary(BinaryCursor& cursor, std::string& error);
    bool ParseAscii(const std::string& bytes, std::string& error);

    FbxFileFormat m_Format = FbxFileFormat::Ascii;
    int m_Version = 0;
    std::uint64_t m_StatedArrayBytes = 0;
    std::vector<FbxElement> m_Elements;
};

} // namespace velk::platform::fbx
