/*
 * Turns FBX bytes into a tree of named elements with their property values, or fails with a short
 * reason. Parse and ReadFile pick the format by the leading magic and hand text to ParseAscii and
 * binary data to ParseBinary. A binary read moves one BinaryCursor forward through the file while
 * BinaryReader recurses over nested elements, and ReadProperty and ReadArray decode or skip each
 * value. An InflationBudget shared by the whole read decides when compressed arrays must be
 * inflated to prove their stated size. A binary tree is kept only if its top level is closed and
 * the file ends in the footer.
 */
#include "platform/fbx/FbxDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>

#include <zlib.h>

namespace velk::platform::fbx {

std::int64_t FbxValue::AsInteger() const
{
    if (kind != Kind::Real) {
        return integer;
    }
    // A real outside the integer range has no integer meaning; 0 keeps callers away from undefined casts.
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18) {
        return 0;
    }
    return static_cast<std::int64_t>(real);
}

// Looks at direct children only and returns the first match in file order, so later children of
// the same name are reached only by walking the list. The pointer leads into `children` and lasts
// only as long as that vector is unchanged.
const FbxElement* FbxElement::Find(const std::string& childName) const
{
    for (const FbxElement& child : children) {
        if (child.name == childName) {
            return &child;
        }
    }
    return nullptr;
}

// Searches the top level only. The result points into m_Elements, which Parse and ReadFile clear,
// so it must not be kept across another read.
const FbxElement* FbxDocument::Find(const std::string& name) const
{
    for (const FbxElement& element : m_Elements) {
        if (element.name == name) {
            return &element;
        }
    }
    return nullptr;
}

// Input shorter than the magic compares unequal rather than failing, so it is treated as text.
bool FbxDocument::HasBinaryMagic(const std::string& bytes)
{
    return bytes.compare(0, sizeof(kBinaryMagic) - 1, kBinaryMagic) == 0;
}

bool FbxDocument::Parse(const std::string& bytes, std::string& error)
{
    // Earlier results are dropped before anything is checked, so a failed parse does not leave the
    // previous document's elements or version behind.
    m_Elements.clear();
    m_Version = 0;
    if (bytes.empty()) {
        error = "the file is empty";
        return false;
    }
    if (HasBinaryMagic(bytes)) {
        m_Format = FbxFileFormat::Binary;
        return ParseBinary(bytes, error);
    }
    m_Format = FbxFileFormat::Ascii;
    return ParseAscii(bytes, error);
}

// Little-endian reads with every length checked against what is left. A file is read through a small window
// that follows the reads, so that array contents we skip are never loaded.
class BinaryCursor {
public:
    // The cursor keeps a pointer to the bytes, not a copy, so the string must outlive it. With
    // m_Bytes set, Fetch copies straight from memory and the window stays unused.
    explicit BinaryCursor(const std::string& bytes)
        : m_Bytes(&bytes)
        , m_Size(bytes.size())
    {
    }

    // `size` is the total length of the stream, and every bounds check relies on it. Offsets count
    // from the stream's start, and Fetch seeks for itself, so where the stream stands when it is
    // passed in does not matter.
    BinaryCursor(std::istream& stream, std::size_t size)
        : m_Stream(&stream)
        , m_Size(size)
    {
    }

    std::size_t Position() const { return m_Position; }
    std::size_t Size() const { return m_Size; }
    std::size_t Left() const { return m_Size - m_Position; }

    // Compares in 64 bits before narrowing, so a huge count cannot wrap into a small one. On
    // failure the position is unchanged. Nothing is read here: a stream only seeks at the next
    // Fetch outside the window.
    bool Skip(std::uint64_t count)
    {
        if (count > Left()) {
            return false;
        }
        m_Position += static_cast<std::size_t>(count);
        return true;
    }

    // Reads up to eight bytes, lowest first, whatever the host's byte order: E8 1C 00 00 gives 232
    // + 28 * 256 = 7400. The position moves only when all the bytes were there.
    bool ReadUnsigned(unsigned width, std::uint64_t& value)
    {
        unsigned char bytes[8];
        if (width > sizeof(bytes) || !Fetch(m_Position, width, reinterpret_cast<char*>(bytes))) {
            return false;
        }
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        }
        m_Position += width;
        return true;
    }

    // The length is checked against what is left before the string is resized, so a false length
    // in a small file cannot cause a large allocation.
    bool ReadText(std::uint64_t length, std::string& text)
    {
        if (length > Left()) {
            return false;
        }
        text.resize(static_cast<std::size_t>(length));
        if (length > 0 && !Fetch(m_Position, static_cast<std::size_t>(length), &text[0])) {
            return false;
        }
        m_Position += static_cast<std::size_t>(length);
        return true;
    }

    // `count` bytes from `at`, when they are all there.
    bool Fetch(std::size_t at, std::size_t count, char* out)
    {
        // Testing `at` first keeps the subtraction from wrapping, and subtracting rather than
        // adding keeps a large `count` from overflowing. Fetch never moves m_Position, which lets
        // a caller look elsewhere in the file.
        if (at > m_Size || count > m_Size - at) {
            return false;
        }
        if (m_Bytes != nullptr) {
            std::memcpy(out, m_Bytes->data() + at, count);
            return true;
        }
        // The window is refilled from `at` onward unless it already holds the whole request. It
        // takes 64 KiB, more if the request is larger, and less near the end: at 100,000 of
        // 120,000 bytes a small request loads 20,000.
        if (at < m_WindowStart || at + count > m_WindowStart + m_Window.size()) {
            const std::size_t length = std::min(m_Size - at, std::max(count, kWindowSize));
            m_Window.resize(length);
            // A stream left in a failed state would refuse the seek, so its flags are reset first.
            m_Stream->clear();
            m_Stream->seekg(static_cast<std::streamoff>(at));
            if (!m_Stream->read(&m_Window[0], static_cast<std::streamsize>(length))) {
                // After a failed read the window's contents are unreliable; emptying it makes the
                // next Fetch load again instead of using them.
                m_Window.clear();
                return false;
            }
            m_WindowStart = at;
        }
        std::memcpy(out, m_Window.data() + (at - m_WindowStart), count);
        return true;
    }

private:
    static constexpr std::size_t kWindowSize = 64 * 1024;

    const std::string* m_Bytes = nullptr;
    std::istream* m_Stream = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Position = 0;
    std::string m_Window;
    std::size_t m_WindowStart = 0;
};

namespace {

// Extends the sign of a value `width` bytes wide. For two bytes, 0xFFFF ^ 0x8000 is 32767, and
// minus 32768 that gives -1. Eight bytes are copied bit for bit instead, because the same
// subtraction would overflow a 64-bit integer.
std::int64_t Signed(std::uint64_t value, unsigned width)
{
    if (width == 8) {
        std::int64_t result;
        std::memcpy(&result, &value, sizeof(result));
        return result;
    }
    const std::uint64_t sign = std::uint64_t(1) << (8 * width - 1);
    return static_cast<std::int64_t>(value ^ sign) - static_cast<std::int64_t>(sign);
}

// Inflates a compressed array without ever holding more than `expected` bytes of it; true when the stream is whole
// and inflates to exactly that many. The bytes go to `out` when it is given.
bool InflateArray(const std::string& packed, std::uint64_t expected, std::string* out)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    char scratch[16 * 1024];
    if (out != nullptr) {
        out->assign(static_cast<std::size_t>(expected), '\0');
    }
    std::uint64_t total = 0;
    int outcome = Z_OK;
    while (outcome == Z_OK) {
        // One byte of room past the stated size shows a stream that would inflate further.
        const std::uint64_t room = expected - total + 1;
        // Output goes into `out` until it is full and to the scratch buffer after that, so the
        // extra byte of room never lands past the end of `out`. Without `out`, scratch is
        // overwritten on each pass and only the count is kept. With 100 bytes expected and 100
        // written, room is 1, and a stream that yields another byte brings the total to 101 and
        // fails.
        char* target = out != nullptr && total < expected ? &(*out)[static_cast<std::size_t>(total)] : scratch;
        const std::uint64_t window = out != nullptr && total < expected ? expected - total : sizeof(scratch);
        stream.next_out = reinterpret_cast<Bytef*>(target);
        stream.avail_out = static_cast<uInt>(std::min(room, window));
        const uInt before = stream.avail_out;
        outcome = inflate(&stream, Z_NO_FLUSH);
        total += before - stream.avail_out;
        // The second condition catches a stream that is cut short: no input is left, nothing came
        // out, and zlib has not reported the end.
        if (total > expected || (outcome == Z_OK && before == stream.avail_out && stream.avail_in == 0)) {
            outcome = Z_DATA_ERROR;
        }
    }
    inflateEnd(&stream);
    return outcome == Z_STREAM_END && total == expected;
}

// Little-endian integers of an 'i' or 'l' array.
std::vector<std::int64_t> ArrayIntegers(const std::string& bytes, unsigned width)
{
    std::vector<std::int64_t> values;
    values.reserve(bytes.size() / width);
    for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
        std::uint64_t raw = 0;
        for (unsigned i = 0; i < width; ++i) {
            raw |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        }
        values.push_back(Signed(raw, width));
    }
    return values;
}

// zlib inflates at most about 1032 bytes from one. Streams are inflated to prove their size only past this much of
// what they could inflate to, so that small files, which cannot make much of it, are read without inflating.
constexpr std::uint64_t kMaxInflationRatio = 1032;
// 64 MiB, which at 1032 to one is reached by about 65,000 compressed bytes over the whole file.
constexpr std::uint64_t kUncheckedInflation = std::uint64_t(64) << 20;

// What the compressed arrays not inflated so far could inflate to, at most, and what all arrays state.
struct InflationBudget {
    // One budget serves the whole file, so many small arrays add up just as one large array does.
    std::uint64_t unchecked = 0;
    std::uint64_t stated = 0;
};

// `integers`, when given, receives the contents of an integer array.
bool ReadArray(BinaryCursor& cursor, char type, std::vector<std::int64_t>* integers, InflationBudget& budget,
    FbxValue& value, std::string& error)
{
    // Element sizes in bytes: 8 for 'd' and 'l', 1 for 'b' and 'c', 4 for 'f' and 'i'.
    const unsigned elementSize = (type == 'd' || type == 'l') ? 8 : ((type == 'b' || type == 'c') ? 1 : 4);
    std::uint64_t length = 0;
    std::uint64_t encoding = 0;
    std::uint64_t stored = 0;
    value.kind = FbxValue::Kind::Array;
    if (!cursor.ReadUnsigned(4, length) || !cursor.ReadUnsigned(4, encoding) || !cursor.ReadUnsigned(4, stored)) {
        error = "a property is cut short";
        return false;
    }
    // Both factors are small enough for 64 bits: a 32-bit length times 8 cannot overflow, so the
    // limits below compare true sizes.
    const std::uint64_t bytes = length * elementSize;
    if (encoding > 1) {
        error = "an array has an unknown encoding";
        return false;
    }
    if (bytes > FbxDocument::kMaxArrayBytes) {
        error = "an array states " + std::to_string(bytes >> 20) + " MiB, more than the "
            + std::to_string(FbxDocument::kMaxArrayBytes >> 20) + " MiB an array may hold";
        return false;
    }
    // Uncompressed contents must be exactly as long as stated: ten doubles need 80 stored bytes.
    if (encoding == 0 && stored != bytes) {
        error = "an array's size does not match its length";
        return false;
    }
    // Assimp makes room for the stated size before it inflates: a size no stream of the stored length can
    // inflate to is refused before anything is made of it.
    if (encoding == 1 && bytes > stored * kMaxInflationRatio) {
        error = "a compressed array states " + std::to_string(bytes) + " bytes, more than its " + std::to_string(stored)
            + " bytes can inflate to";
        return false;
    }
    // Counted once the stated size has passed its checks, whether the contents are then skipped,
    // inflated or kept.
    budget.stated += bytes;
    value.arrayLength = length;
    const bool keep = integers != nullptr && (type == 'i' || type == 'l');
    // Kept as 64-bit numbers: one for each of sixteen million polygons is 128 MiB, beyond any mesh we import.
    if (keep && length > (std::uint64_t(1) << 24)) {
        error = "it states " + std::to_string(length) + " material indices, more than a mesh can use";
        return false;
    }
    // Contents that nobody asked for are stepped over; the value then carries only its kind and
    // arrayLength.
    if (encoding == 0 && !keep) {
        if (!cursor.Skip(stored)) {
            error = "a property is cut short";
            return false;
        }
        return true;
    }
    if (encoding == 1 && !keep) {
        // The sum never goes down, so once it passes the limit each later compressed array is
        // inflated too. Two arrays of 40,000 stored bytes show it: the first adds 41,280,000 and
        // is skipped, the second brings the sum to 82,560,000, past 67,108,864, and is inflated.
        // Arrays that are kept are always inflated and do not count here.
        budget.unchecked += stored * kMaxInflationRatio;
        if (budget.unchecked <= kUncheckedInflation) {
            if (!cursor.Skip(stored)) {
                error = "a property is cut short";
                return false;
            }
            return true;
        }
    }
    std::string packed;
    if (!cursor.ReadText(stored, packed)) {
        error = "a property is cut short";
        return false;
    }
    std::string plain;
    // When the contents are not kept, inflating serves only to prove the size, and the output is
    // discarded piece by piece.
    if (encoding == 1 && !InflateArray(packed, bytes, keep ? &plain : nullptr)) {
        error = "a compressed array does not inflate to its stated size";
        return false;
    }
    if (keep) {
        *integers = ArrayIntegers(encoding == 1 ? plain : packed, elementSize);
    }
    return true;
}

// Reads the type byte and then the value it announces. On failure `value` may be half filled, and
// the caller drops it along with the whole read.
bool ReadProperty(BinaryCursor& cursor, std::vector<std::int64_t>* integers, InflationBudget& budget, FbxValue& value,
    std::string& error)
{
    std::uint64_t raw = 0;
    if (!cursor.ReadUnsigned(1, raw)) {
        error = "a property is cut short";
        return false;
    }
    const char type = static_cast<char>(raw);
    auto integer = [&](unsigned width) {
        value.kind = FbxValue::Kind::Integer;
        if (!cursor.ReadUnsigned(width, raw)) {
            return false;
        }
        // A one-byte value is taken as unsigned, so 0xFF gives 255, while wider ones are
        // sign-extended, so 0xFFFF in two bytes gives -1.
        value.integer = width == 1 ? static_cast<std::int64_t>(raw) : Signed(raw, width);
        return true;
    };
    bool ok = true;
    switch (type) {
    case 'C':
        ok = integer(1);
        break;
    case 'Y':
        ok = integer(2);
        break;
    case 'I':
        ok = integer(4);
        break;
    case 'L':
        ok = integer(8);
        break;
    case 'F':
    case 'D': {
        const unsigned width = type == 'F' ? 4 : 8;
        value.kind = FbxValue::Kind::Real;
        ok = cursor.ReadUnsigned(width, raw);
        if (ok && width == 4) {
            // Narrowing to 32 bits before the copy makes sure the float's own four bytes are
            // copied on any host byte order.
            const std::uint32_t bits = static_cast<std::uint32_t>(raw);
            float f;
            std::memcpy(&f, &bits, sizeof(f));
            value.real = f;
        } else if (ok) {
            std::memcpy(&value.real, &raw, sizeof(value.real));
        }
        break;
    }
    // Both types are a four-byte length followed by that many bytes. They are stored by length, so
    // the text may contain NUL bytes.
    case 'S':
    case 'R':
        value.kind = FbxValue::Kind::Text;
        ok = cursor.ReadUnsigned(4, raw) && cursor.ReadText(raw, value.text);
        break;
    case 'f':
    case 'd':
    case 'l':
    case 'i':
    case 'b':
    case 'c':
        return ReadArray(cursor, type, integers, budget, value, error);
    default:
        error = "a property has an unknown type";
        return false;
    }
    if (!ok) {
        error = "a property is cut short";
    }
    return ok;
}

// Reads nested elements by mutual recursion: ReadList calls ReadElement for each entry, which
// calls ReadList for its children one level deeper. The cursor is borrowed and must outlive the
// reader. `wideOffsets` selects eight-byte instead of four-byte header fields.
class BinaryReader {
public:
    BinaryReader(BinaryCursor& cursor, bool wideOffsets)
        : m_Cursor(cursor)
        , m_Width(wideOffsets ? 8 : 4)
    {
    }

    std::uint64_t StatedArrayBytes() const { return m_Budget.stated; }

    // Elements until a null record or until `end`; `closed` tells which.
    bool ReadList(std::vector<FbxElement>& out, std::size_t end, int depth, bool& closed, std::string& error)
    {
        closed = false;
        // This bounds the recursion, so a file cannot exhaust the stack by nesting. The top level
        // is depth 0.
        if (depth > FbxDocument::kMaxDepth) {
            error = "elements are nested too deeply";
            return false;
        }
        while (m_Cursor.Position() < end) {
            bool isNull = false;
            FbxElement element;
            if (!ReadElement(element, end, depth, isNull, error)) {
                return false;
            }
            if (isNull) {
                closed = true;
                return true;
            }
            out.push_back(std::move(element));
        }
        return true;
    }

private:
    bool ReadElement(FbxElement& element, std::size_t end, int depth, bool& isNull, std::string& error)
    {
        // Offsets in the file are absolute, so the start is remembered to check that the element
        // ends after it.
        const std::size_t start = m_Cursor.Position();
        std::uint64_t endOffset = 0;
        std::uint64_t count = 0;
        std::uint64_t listLength = 0;
        std::uint64_t nameLength = 0;
        if (!m_Cursor.ReadUnsigned(m_Width, endOffset) || !m_Cursor.ReadUnsigned(m_Width, count)
            || !m_Cursor.ReadUnsigned(m_Width, listLength) || !m_Cursor.ReadUnsigned(1, nameLength)) {
            error = "an element header is cut short";
            return false;
        }
        // An end offset of zero is valid only in a null record, whose other fields are zero as
        // well: 13 zero bytes with narrow fields, 25 with wide ones. It returns true with isNull
        // set, which tells ReadList to stop.
        if (endOffset == 0) {
            isNull = count == 0 && listLength == 0 && nameLength == 0;
            if (!isNull) {
                error = "an element has no end";
            }
            return isNull;
        }
        // An end past the start and within the parent's end keeps each child inside its parent's
        // range.
        if (endOffset <= start || endOffset > end) {
            error = "an element ends outside its parent";
            return false;
        }
        if (!m_Cursor.ReadText(nameLength, element.name)) {
            error = "an element name is cut short";
            return false;
        }
        const std::size_t listStart = m_Cursor.Position();
        // The name may run past the stated end, so this must come before the subtraction below,
        // which would otherwise wrap.
        if (endOffset < listStart) {
            error = "an element ends inside its own header";
            return false;
        }
        // The shortest property, a one-byte integer, takes two bytes: a count beyond that is no count.
        if (listLength > endOffset - listStart || count > listLength / 2) {
            error = "an element's properties overrun it";
            return false;
        }
        // `count` is at most half of listLength, which itself fits in the element, so the
        // reservation is bounded by the file's size: 1000 bytes of properties allow at most 500
        // values.
        element.values.reserve(static_cast<std::size_t>(count));
        // Only elements named "Materials" keep their integer arrays. If one holds several, each
        // replaces the one before.
        std::vector<std::int64_t>* integers = element.name == "Materials" ? &element.integers : nullptr;
        for (std::uint64_t i = 0; i < count; ++i) {
            FbxValue value;
            if (!ReadProperty(m_Cursor, integers, m_Budget, value, error)) {
                return false;
            }
            element.values.push_back(std::move(value));
        }
        // Single properties are checked against the file's end, not against the list, so a
        // property that ran past the list, or a list with bytes left over, shows up here.
        if (m_Cursor.Position() != listStart + listLength) {
            error = "an element's properties do not fill their length";
            return false;
        }
        const std::size_t elementEnd = static_cast<std::size_t>(endOffset);
        bool closed = false;
        // Bytes after the properties can only be children. `closed` is not needed at this level,
        // because the position check that follows decides whether the children were complete.
        if (m_Cursor.Position() < elementEnd && !ReadList(element.children, elementEnd, depth + 1, closed, error)) {
            return false;
        }
        // Catches a null record that ended the child list before the element's stated end.
        if (m_Cursor.Position() != elementEnd) {
            error = "an element's children do not fill it";
            return false;
        }
        return true;
    }

    BinaryCursor& m_Cursor;
    unsigned m_Width;
    InflationBudget m_Budget;
};

} // namespace

bool FbxDocument::ParseBinary(const std::string& bytes, std::string& error)
{
    BinaryCursor cursor(bytes);
    return ParseBinary(cursor, error);
}

bool FbxDocument::ParseBinary(BinaryCursor& cursor, std::string& error)
{
    std::uint64_t version = 0;
    // The magic, a NUL, 0x1a 0x00, then the version.
    if (!cursor.Skip(sizeof(kBinaryMagic) + 2) || !cursor.ReadUnsigned(4, version)) {
        error = "the header is cut short";
        return false;
    }
    if (version < 6000 || version > 9999) {
        error = "the header names no known version";
        return false;
    }
    m_Version = static_cast<int>(version);
    // From version 7500 on, header fields are eight bytes wide: 7400 reads four, 7500 eight.
    BinaryReader reader(cursor, version >= 7500);
    bool closed = false;
    const bool read = reader.ReadList(m_Elements, cursor.Size(), 0, closed, error);
    // Taken before the result is looked at, so the total is set even when the read fails partway.
    m_StatedArrayBytes = reader.StatedArrayBytes();
    if (!read) {
        m_Elements.clear();
        return false;
    }
    // Writers close the top level with a null record and end the file with a fixed footer; without them the
    // file was cut short, even when the cut fell between two elements.
    static const char kFooterMagic[] = "\xf8\x5a\x8c\x6a\xde\xf5\xd9\x7e\xec\xe9\x0c\xe3\x75\x8f\x29\x0b";
    const std::size_t footerSize = sizeof(kFooterMagic) - 1;
    char footer[sizeof(kFooterMagic)] = {};
    // Fetch looks at the last 16 bytes of the file without moving the cursor. The Left() test
    // requires the footer to lie wholly after the closing null record, so bytes already read as
    // elements cannot pass for it.
    if (!closed || cursor.Left() < footerSize || !cursor.Fetch(cursor.Size() - footerSize, footerSize, footer)
        || std::memcmp(footer, kFooterMagic, footerSize) != 0) {
        m_Elements.clear();
        error = "the file is cut short";
        return false;
    }
    if (m_Elements.empty()) {
        error = "the file holds no elements";
        return false;
    }
    return true;
}

// Checks the magic first because the two formats are loaded differently: binary files are read
// through the cursor's window, text files are loaded whole and passed to Parse.
bool FbxDocument::ReadFile(const std::string& path, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "the file cannot be opened";
        return false;
    }
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    // tellg gives -1 on failure, which must be caught before the size is cast to an unsigned type.
    if (size < 0) {
        error = "the file cannot be read";
        return false;
    }
    stream.seekg(0, std::ios::beg);
    m_Elements.clear();
    m_Version = 0;
    char magic[sizeof(kBinaryMagic) - 1] = {};
    if (stream.read(magic, sizeof(magic)) && std::memcmp(magic, kBinaryMagic, sizeof(magic)) == 0) {
        // Binary files are read where the elements are: their arrays are skipped, never loaded.
        m_Format = FbxFileFormat::Binary;
        BinaryCursor cursor(stream, static_cast<std::size_t>(size));
        return ParseBinary(cursor, error);
    }
    // A file shorter than the magic leaves the stream failed, and the text path needs it usable
    // again and back at the start.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and goes on to Parse, which reports it as empty.
    if (size > 0 && !stream.read(&bytes[0], size)) {
        error = "the file cannot be read";
        return false;
    }
    return Parse(bytes, error);
}

} // namespace velk::platform::fbx
