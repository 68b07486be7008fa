#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::platform::fbx {

// A zipped COLLADA file (.zae): a zip archive of a COLLADA document and the textures it names. Assimp's COLLADA
// reader reads the document its manifest.xml names in a dae_root element or, without a manifest, the first entry
// ending in .dae by name, and takes the textures out of the archive beside it; it makes room for each entry's
// stated size before it inflates it, lists every entry first, and copies each entry's name into a buffer of 256
// bytes without looking at the name's length. The archive is measured before Assimp reads it, so that one that
// would take more than the reader may hold, or that Assimp could not read without harm, is refused with its reason:
// every entry the document could be (any entry, since a manifest may name any) is held to the COLLADA node measure.
class ColladaArchive {
public:
    // An archive of one document and its textures: more entries than this are no model's.
    static constexpr std::uint64_t kMaxEntries = 4096;
    // The longest entry name Assimp's reader copies whole.
    static constexpr std::size_t kMaxNameBytes = 255;
    // zlib inflates at most about 1032 bytes from one.
    static constexpr std::uint64_t kMaxInflationRatio = 1032;

    // Why an archive is refused: it is no zipped COLLADA file Assimp reads without harm (NotReadable), it holds
    // more than the reader may take in (TooLarge), or its document or manifest is compressed (or encrypted) in a
    // way Assimp's zip reader cannot inflate, which leaves it no document (Unsupported).
    enum class Failure { None, NotReadable, TooLarge, Unsupported };

    // Measures the archive at `path`; `budget` is what its entries may inflate to, together. A refusal's reason, in
    // the words of the other model files' refusals, goes to `reason`.
    static Failure Check(const std::string& path, std::uint64_t budget, std::string& reason);

    // Makes `name` (of an entry, or as the manifest names it) the name Assimp's reader looks an entry up by:
    // backslashes made slashes, the dots and slashes it starts with and every "folder/../" taken away. False for a
    // name the reader stops on ("../" with no folder before it), which fails the whole import.
    static bool EntryName(std::string& name);
    // The document a manifest.xml names, as Assimp reads it: the first text of its first dae_root element with its
    // references and the %-escapes of a URI decoded; empty when it names none.
    static std::string ManifestDocument(const std::string& manifest);
};

} // namespace velk::platform::fbx
