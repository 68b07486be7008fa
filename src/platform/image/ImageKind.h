#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::platform::image {

// What kind of image a file holds, told by its first bytes and never by its name: a texture named skin.jpg may hold
// anything, and a decoder that picks its format by content would read it as whatever it is. Textures are read only
// as the kinds artists save them in, PNG, JPEG, TGA and BMP; a file of any other content, an image of another kind
// among them, is refused before any decoder sees it, with its kind named where its bytes tell it.
class ImageKind {
public:
    // The kinds a texture is read as. The numbers travel in the image reader's requests.
    enum Kind : std::uint32_t { None = 0, Png = 1, Jpeg = 2, Tga = 3, Bmp = 4 };
    // How many first bytes tell a kind: the longest signature, and a TGA or BMP header.
    static constexpr std::size_t kHeadBytes = 32;
    // The kinds a texture is read as, in a refusal's words.
    static constexpr const char* kReadKinds = "PNG, JPEG, TGA or BMP";

    // The kind of the file whose first `size` bytes are `head` (all of them, for a file shorter than kHeadBytes).
    static ImageKind Of(const unsigned char* head, std::size_t size);
    // "PNG", "JPEG", "TGA" or "BMP"; null for None or a number that names no kind.
    static const char* Name(std::uint32_t kind);

    Kind kind = None;
    // The other kind of image the bytes show, as a refusal names it ("a TIFF image"); null when they show none.
    const char* other = nullptr;

    bool Readable() const { return kind != None; }
    // Why `file` is not read as a texture: "<file> is a TIFF image; textures are read as PNG, JPEG, TGA or BMP",
    // or, when its bytes show no kind, "<file> is not a PNG, JPEG, TGA or BMP image".
    std::string Refusal(const std::string& file) const;
};

} // namespace velk::platform::image
