#include "platform/fbx/ColladaArchive.h"

#include "platform/fbx/ColladaNodeCheck.h"
#include "platform/fbx/XmlText.h"

#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <istream>
#include <map>
#include <memory>
#include <streambuf>
#include <utility>

namespace velk::platform::fbx {

namespace {
namespace collada_archive {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Assimp keeps a name of the manifest in a string of this many bytes at most.
constexpr std::size_t kLongestAssimpString = 1023;
constexpr const char* kManifest = "manifest.xml";

struct ArchiveClose {
    void operator()(void* archive) const { unzClose(archive); }
};
using Archive = std::unique_ptr<void, ArchiveClose>;

// An entry as Assimp's list of the archive keeps it: where it is, and what it states it inflates to; and how it is
// stored.
struct Entry {
    unz64_file_pos position {};
    std::uint64_t size = 0;
    unsigned long method = 0;
    bool encrypted = false;
};

// The ways of storing an entry Assimp's zip reader inflates: stored as it is, and deflated.
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;

// The names of the other ways zip writers store an entry, for a refusal.
const char* MethodName(unsigned long method)
{
    switch (method) {
    case 9:
        return "Deflate64";
    case 12:
        return "bzip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstandard";
    case 95:
        return "XZ";
    case 98:
        return "PPMd";
    default:
        return nullptr;
    }
}

// Why Assimp's reader cannot take `entry` (named `name`) out of the archive; empty when it can.
std::string Uninflatable(const std::string& name, const Entry& entry)
{
    if (entry.encrypted) {
        return name + " in it is encrypted, which is not read: zip it again without a password";
    }
    if (entry.method == kStored || entry.method == kDeflated) {
        return std::string();
    }
    const char* known = MethodName(entry.method);
    return name + " in it is compressed with "
        + (known != nullptr ? std::string(known) : "method " + std::to_string(entry.method))
        + ", which is not read: zip it again with its files deflated or stored";
}
using Entries = std::map<std::string, Entry>;

std::string InMegabytes(std::uint64_t bytes)
{
    return std::to_string((bytes + kMiB - 1) / kMiB) + " MB";
}

// The open entry's bytes as they inflate, for a reader of streams; whether they all came is Whole().
class EntryBuffer : public std::streambuf {
public:
    explicit EntryBuffer(unzFile archive)
        : m_Archive(archive)
    {
    }
    bool Whole() const { return !m_Failed; }

protected:
    int_type underflow() override
    {
        const int got = unzReadCurrentFile(m_Archive, m_Chunk, sizeof(m_Chunk));
        if (got <= 0) {
            m_Failed = m_Failed || got < 0;
            return traits_type::eof();
        }
        setg(m_Chunk, m_Chunk, m_Chunk + got);
        return traits_type::to_int_type(m_Chunk[0]);
    }

private:
    unzFile m_Archive;
    char m_Chunk[64 * 1024];
    bool m_Failed = false;
};

// Opens `entry`; false when its bytes cannot be had.
bool OpenEntry(unzFile archive, const Entry& entry)
{
    unz64_file_pos position = entry.position;
    return unzGoToFilePos64(archive, &position) == UNZ_OK && unzOpenCurrentFile(archive) == UNZ_OK;
}

// The whole of `entry`, as Assimp takes an entry: empty when it does not inflate to its stated size.
std::string ReadEntry(unzFile archive, const Entry& entry)
{
    if (!OpenEntry(archive, entry)) {
        return std::string();
    }
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    std::size_t at = 0;
    while (at < bytes.size()) {
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
        const int got = unzReadCurrentFile(archive, &bytes[at], piece);
        if (got <= 0) {
            break;
        }
        at += static_cast<std::size_t>(got);
    }
    unzCloseCurrentFile(archive);
    return at == bytes.size() ? bytes : std::string();
}

// The extension Assimp gives a name: what follows its last dot, in lower case.
std::string Extension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the markup that starts at `at` (a '<') ends, one past its last character; npos when it does not.
std::size_t MarkupEnd(const std::string& xml, std::size_t at)
{
    const auto past = [&xml, at](const char* closing, std::size_t skip) {
        const std::size_t end = xml.find(closing, at + skip);
        return end == std::string::npos ? end : end + std::char_traits<char>::length(closing);
    };
    if (xml.compare(at, 4, "<!--") == 0) {
        return past("-->", 4);
    }
    if (xml.compare(at, 9, "<![CDATA[") == 0) {
        return past("]]>", 9);
    }
    if (xml.compare(at, 2, "<?") == 0) {
        return past("?>", 2);
    }
    // A tag or a declaration: its end is the first '>' outside quotes and, in a declaration, outside brackets.
    char quote = 0;
    int brackets = 0;
    for (std::size_t i = at + 1; i < xml.size(); ++i) {
        const char c = xml[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' || c == ']') {
            brackets += c == '[' ? 1 : -1;
        } else if (c == '>' && brackets <= 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

std::string TagName(const std::string& xml, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < xml.size() && !IsXmlSpace(xml[end]) && xml[end] != '/' && xml[end] != '>') {
        ++end;
    }
    return xml.substr(at + 1, end - at - 1);
}

// The first text of the element whose content starts at `at`: its first run of character data that is not blank
// alone, or its first CDATA section, among its own children; empty when it has none.
std::string FirstText(const std::string& xml, std::size_t at)
{
    int depth = 0;
    while (at < xml.size()) {
        const std::size_t open = std::min(xml.find('<', at), xml.size());
        if (depth == 0
            && !std::all_of(xml.begin() + static_cast<std::ptrdiff_t>(at),
                xml.begin() + static_cast<std::ptrdiff_t>(open), IsXmlSpace)) {
            return DecodeXmlText(xml.substr(at, open - at), XmlTextKind::Content);
        }
        const std::size_t end = open < xml.size() ? MarkupEnd(xml, open) : std::string::npos;
        if (end == std::string::npos) {
            return std::string();
        }
        if (xml.compare(open, 9, "<![CDATA[") == 0) {
            if (depth == 0) {
                return DecodeXmlText(xml.substr(open + 9, end - 3 - open - 9), XmlTextKind::Content);
            }
        } else if (xml.compare(open, 2, "</") == 0) {
            if (--depth < 0) {
                return std::string();
            }
        } else if (xml[open + 1] != '!' && xml[open + 1] != '?' && xml[end - 2] != '/') {
            ++depth;
        }
        at = end;
    }
    return std::string();
}

// A name as Assimp decodes a URI's path: "file://" and a slash before a drive letter taken away, and each "%xy"
// followed by at least one more character made the byte it names.
std::string DecodeUriPath(std::string path)
{
    path.resize(std::min(path.size(), kLongestAssimpString));
    if (path.compare(0, 7, "file://") == 0) {
        path.erase(0, 7);
    }
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':') {
        path.erase(0, 1);
    }
    std::string out;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] != '%' || i + 3 >= path.size()) {
            out.push_back(path[i++]);
            continue;
        }
        unsigned value = 0;
        for (std::size_t d = i + 1; d < i + 3; ++d) {
            const char c = path[d];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<char>(value & 0xff));
        i += 3;
    }
    // Assimp hands the name on as a C string: it ends at a zero byte.
    return out.substr(0, out.find('\0'));
}

// Lists the entries as Assimp does (by name, the first of each name, none that inflates to nothing), holding the
// archive to its bounds as it goes.
ColladaArchive::Failure ListEntries(unzFile archive, std::uint64_t budget, Entries& entries, std::string& reason)
{
    using Failure = ColladaArchive::Failure;
    std::uint64_t listed = 0;
    std::uint64_t stated = 0;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        if (++listed > ColladaArchive::kMaxEntries) {
            reason = "it holds more than " + std::to_string(ColladaArchive::kMaxEntries) + " files";
            return Failure::TooLarge;
        }
        unz_file_info64 info {};
        char name[ColladaArchive::kMaxNameBytes + 1] = {};
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        if (info.size_filename > ColladaArchive::kMaxNameBytes) {
            reason = "it holds a file whose name is longer than " + std::to_string(ColladaArchive::kMaxNameBytes)
                + " bytes";
            return Failure::NotReadable;
        }
        std::string entry(name, info.size_filename);
        const std::string stored = entry;
        if (!ColladaArchive::EntryName(entry)) {
            reason = "it holds " + stored + ", a name its reader cannot take";
            return Failure::NotReadable;
        }
        if (info.uncompressed_size == 0) {
            continue;
        }
        if (info.uncompressed_size
            > std::max<std::uint64_t>(info.compressed_size, 1) * ColladaArchive::kMaxInflationRatio) {
            reason = "it holds " + stored + ", stated to inflate to " + std::to_string(info.uncompressed_size)
                + " bytes, more than its " + std::to_string(info.compressed_size) + " bytes can";
            return Failure::NotReadable;
        }
        stated += info.uncompressed_size;
        if (stated > budget) {
            reason = "its files inflate to more than the reader may take in (" + InMegabytes(budget) + ")";
            return Failure::TooLarge;
        }
        Entry listedEntry;
        listedEntry.size = info.uncompressed_size;
        listedEntry.method = info.compression_method;
        listedEntry.encrypted = (info.flag & 1u) != 0;
        if (unzGetFilePos64(archive, &listedEntry.position) != UNZ_OK) {
            break;
        }
        entries.emplace(entry, listedEntry);
    }
    return Failure::None;
}

// The entry Assimp reads as the document; not None, with the reason, when it would read none.
ColladaArchive::Failure FindDocument(unzFile archive, const Entries& entries, std::string& reason)
{
    using Failure = ColladaArchive::Failure;
    const auto manifest = entries.find(kManifest);
    if (manifest != entries.end()) {
        reason = Uninflatable(manifest->first, manifest->second);
        if (!reason.empty()) {
            return Failure::Unsupported;
        }
    }
    const std::string manifestText = manifest != entries.end() ? ReadEntry(archive, manifest->second) : std::string();
    // A manifest that cannot be inflated is none: Assimp then looks for a document by its name, as without one.
    if (!manifestText.empty()) {
        const std::string named = ColladaArchive::ManifestDocument(manifestText);
        std::string entry = named;
        if (named.empty()) {
            reason = std::string("its ") + kManifest + " names no COLLADA document";
            return Failure::NotReadable;
        }
        if (!ColladaArchive::EntryName(entry) || entries.count(entry) == 0) {
            reason = std::string("its ") + kManifest + " names " + named + ", which it does not hold";
            return Failure::NotReadable;
        }
        reason = Uninflatable(entry, entries.at(entry));
        return reason.empty() ? Failure::None : Failure::Unsupported;
    }
    for (const auto& entry : entries) {
        if (Extension(entry.first) == "dae") {
            reason = Uninflatable(entry.first, entry.second);
            return reason.empty() ? Failure::None : Failure::Unsupported;
        }
    }
    reason = std::string("it holds no COLLADA document (no ") + kManifest + " naming one, and no file ending in .dae)";
    return Failure::NotReadable;
}

// Whether the file at `path` is a zip archive of no entry at all: nothing but the record that ends an archive.
bool EmptyArchive(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    return file.read(head, sizeof(head)) && std::string(head, sizeof(head)) == std::string("PK\x05\x06", 4);
}

} // namespace collada_archive
} // namespace

bool ColladaArchive::EntryName(std::string& name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    name.erase(0, std::min(name.find_first_not_of("./"), name.size()));
    const std::string up = "/../";
    for (std::size_t at = name.find(up); at != std::string::npos; at = name.find(up)) {
        // Assimp's reader takes the folder before "/../" away, and stops on a name with none.
        const std::size_t folder = name.rfind('/', at - 1);
        if (folder == std::string::npos) {
            return false;
        }
        name.erase(folder, at + up.size() - 1 - folder);
    }
    return true;
}

std::string ColladaArchive::ManifestDocument(const std::string& manifest)
{
    for (std::size_t at = manifest.find('<'); at != std::string::npos; at = manifest.find('<', at)) {
        const std::size_t end = collada_archive::MarkupEnd(manifest, at);
        if (end == std::string::npos) {
            return std::string();
        }
        const bool tag = manifest[at + 1] != '!' && manifest[at + 1] != '?' && manifest[at + 1] != '/';
        if (tag && collada_archive::TagName(manifest, at) == "dae_root") {
            const bool empty = manifest[end - 2] == '/';
            return empty ? std::string() : collada_archive::DecodeUriPath(collada_archive::FirstText(manifest, end));
        }
        at = end;
    }
    return std::string();
}

ColladaArchive::Failure ColladaArchive::Check(const std::string& path, std::uint64_t budget, std::string& reason)
{
    const collada_archive::Archive archive(unzOpen64(path.c_str()));
    if (archive == nullptr) {
        reason = collada_archive::EmptyArchive(path) ? "it is an empty zip archive, with no COLLADA document in it"
                                                     : "it is no zip archive";
        return Failure::NotReadable;
    }
    collada_archive::Entries entries;
    const Failure listed = collada_archive::ListEntries(archive.get(), budget, entries, reason);
    if (listed != Failure::None) {
        return listed;
    }
    const Failure document = collada_archive::FindDocument(archive.get(), entries, reason);
    if (document != Failure::None) {
        return document;
    }
    for (const auto& entry : entries) {
        if (!collada_archive::OpenEntry(archive.get(), entry.second)) {
            continue;
        }
        collada_archive::EntryBuffer bytes(archive.get());
        std::istream stream(&bytes);
        std::string measured;
        const bool fits = ColladaNodeCheck::Check(stream, measured);
        unzCloseCurrentFile(archive.get());
        if (!fits) {
            reason = "in " + entry.first + ", " + measured;
            return Failure::NotReadable;
        }
    }
    return Failure::None;
}

} // namespace velk::platform::fbx
