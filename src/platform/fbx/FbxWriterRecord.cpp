/*
 * Turns a tree of named records into the bytes of an FBX file, as text or binary. Callers build
 * typed values and nest records with Add; either writer then walks the finished tree depth first
 * and appends to one growing string. The text path shows nesting as braces and tabs, while the
 * binary path leaves room for sizes and patches them once the content is written. An offset too
 * large for its field sets a flag that is read at the end and empties the result.
 */
#include "platform/fbx/FbxWriterRecord.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

namespace velk::platform::fbx {

namespace {

using Kind = WriterValue::Kind;

// "Name\x00\x01Class" in the binary form is "Class::Name" in the text form.
const char kNameSeparator[] = { '\0', '\1' };

// ---- Text form ----

template <typename Number> void AppendNumber(std::string& out, Number value)
{
    // std::to_chars ignores the locale, so a decimal point stays a point, and it gives the
    // shortest digits that read back to the same number.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// The text form has no escapes: a quote would end the string, and a line end would end the record.
void AppendQuoted(std::string& out, const std::string& text)
{
    // The swap comes before the character loop, which would turn the separator's NUL into a space:
    // "Hips\x00\x01Model" becomes "Model::Hips". Text without a separator goes to the loop
    // unchanged.
    std::string shown = text;
    const std::string::size_type separator = text.find(std::string(kNameSeparator, 2));
    if (separator != std::string::npos) {
        shown = text.substr(separator + 2) + "::" + text.substr(0, separator);
    }
    out += '"';
    for (const char c : shown) {
        if (c == '"') {
            out += "&quot;";
        } else if (c == '\n' || c == '\r' || c == '\0') {
            out += ' ';
        } else {
            out += c;
        }
    }
    out += '"';
}

// The integers 1, 2 and 3 come out as "*3 {", an indented "a: 1,2,3" and a closing brace. The line
// end after that brace is left to AppendAsciiRecord.
template <typename List> void AppendList(std::string& out, const List& values, const std::string& indent)
{
    out += '*';
    AppendNumber(out, values.size());
    out += " {\n" + indent + "\ta: ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendNumber(out, values[i]);
    }
    out += '\n' + indent + '}';
}

void AppendAsciiValue(std::string& out, const WriterValue& value, const std::string& indent)
{
    switch (value.kind) {
    case Kind::Int32:
    case Kind::Int64:
        AppendNumber(out, value.integer);
        break;
    case Kind::Double:
        AppendNumber(out, value.real);
        break;
    case Kind::String:
    case Kind::Raw:
        AppendQuoted(out, value.text);
        break;
    case Kind::Int32Array:
    case Kind::Int64Array:
        AppendList(out, value.integers, indent);
        break;
    case Kind::FloatArray: {
        // Narrowed back before printing so that the shortest digits are those of a float: 0.1f
        // prints as 0.1, while its double would print as 0.10000000149011612.
        std::vector<float> floats(value.reals.begin(), value.reals.end());
        AppendList(out, floats, indent);
        break;
    }
    case Kind::DoubleArray:
        AppendList(out, value.reals, indent);
        break;
    }
}

void AppendAsciiRecord(std::string& out, const WriterRecord& record, const std::string& indent)
{
    out += indent + record.name + ": ";
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        if (i != 0) {
            out += ", ";
        }
        AppendAsciiValue(out, record.values[i], indent);
    }
    // Only a record with values and no children ends on its own line. One with neither still gets
    // empty braces, the same case in which PutBinaryRecord writes a null record.
    if (record.children.empty() && !record.values.empty()) {
        out += '\n';
        return;
    }
    out += " {\n";
    for (const WriterRecord& child : record.children) {
        AppendAsciiRecord(out, child, indent + '\t');
    }
    out += indent + "}\n";
}

// ---- Binary form ----

class BinaryOut {
public:
    explicit BinaryOut(int version)
        : m_Wide(version >= 7500)
    {
    }

    std::string& Bytes() { return m_Bytes; }
    bool Failed() const { return m_Failed; }

    template <typename T> void Put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_Bytes.append(raw, sizeof(T));
    }

    // A record offset or count, 32 bits before 7500 and 64 from there on.
    void PutOffset(std::uint64_t value)
    {
        if (m_Wide) {
            Put<std::uint64_t>(value);
            return;
        }
        // Writing goes on with the low 32 bits, so the field keeps its width; the flag later makes
        // ToBinaryFbx drop the whole result.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            m_Failed = true;
        }
        Put<std::uint32_t>(static_cast<std::uint32_t>(value));
    }

    // Overwrites a field PutOffset wrote earlier, so both must use the same width. The place is an
    // index, not a pointer, because the string may have moved as it grew.
    void PatchOffset(std::size_t at, std::uint64_t value)
    {
        if (m_Wide) {
            std::memcpy(&m_Bytes[at], &value, sizeof(value));
            return;
        }
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            m_Failed = true;
        }
        const auto narrow = static_cast<std::uint32_t>(value);
        std::memcpy(&m_Bytes[at], &narrow, sizeof(narrow));
    }

    std::size_t OffsetSize() const { return m_Wide ? 8 : 4; }
    // End offset, value count and value bytes, then the name length byte.
    std::size_t NullRecordSize() const { return 3 * OffsetSize() + 1; }
    // 3 * 4 + 1 = 13 zero bytes before version 7500, and 3 * 8 + 1 = 25 from there on.
    void PutNullRecord() { m_Bytes.append(NullRecordSize(), '\0'); }

private:
    std::string m_Bytes;
    bool m_Wide = false;
    bool m_Failed = false;
};

template <typename Element, typename Source> void PutArray(BinaryOut& out, const Source& values)
{
    if (values.size() > std::numeric_limits<std::uint32_t>::max() / sizeof(Element)) {
        out.Put<std::uint32_t>(0);
        out.Put<std::uint32_t>(0);
        out.Put<std::uint32_t>(0);
        return;
    }
    // Count, encoding and byte length lead the elements: three doubles give 3, 0 and 24, then 24
    // bytes.
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(values.size()));
    out.Put<std::uint32_t>(0); // stored as is, not deflated
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(values.size() * sizeof(Element)));
    // Grown once and filled in place: an exported take is hundreds of thousands of keys.
    std::string& bytes = out.Bytes();
    const std::size_t at = bytes.size();
    bytes.resize(at + values.size() * sizeof(Element));
    // For an empty list `at` equals the size, an index std::string allows, and the loop writes
    // nothing.
    char* next = &bytes[at];
    for (const auto value : values) {
        const auto element = static_cast<Element>(value);
        std::memcpy(next, &element, sizeof(Element));
        next += sizeof(Element);
    }
}

void PutText(BinaryOut& out, const std::string& text)
{
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
    out.Bytes() += text;
}

void PutBinaryValue(BinaryOut& out, const WriterValue& value)
{
    // The enumerators' character values are the file's type codes, so changing one changes the
    // format.
    out.Put<char>(static_cast<char>(value.kind));
    switch (value.kind) {
    case Kind::Int32:
        out.Put<std::int32_t>(static_cast<std::int32_t>(value.integer));
        break;
    case Kind::Int64:
        out.Put<std::int64_t>(value.integer);
        break;
    case Kind::Double:
        out.Put<double>(value.real);
        break;
    case Kind::String:
    case Kind::Raw:
        PutText(out, value.text);
        break;
    case Kind::Int32Array:
        PutArray<std::int32_t>(out, value.integers);
        break;
    case Kind::Int64Array:
        PutArray<std::int64_t>(out, value.integers);
        break;
    case Kind::FloatArray:
        PutArray<float>(out, value.reals);
        break;
    case Kind::DoubleArray:
        PutArray<double>(out, value.reals);
        break;
    }
}

// Writes a header with two gaps, then the values and children, and fills the gaps as the sizes
// become known. At version 7400, "Version" with Int32(100) starting at byte 27 takes 12 bytes of
// offsets, 1 + 7 of name and 5 of value: the value length becomes 5 and the end offset 52.
void PutBinaryRecord(BinaryOut& out, const WriterRecord& record)
{
    const std::size_t start = out.Bytes().size();
    out.PutOffset(0); // end offset, patched below
    out.PutOffset(record.values.size());
    const std::size_t valueBytesAt = out.Bytes().size();
    out.PutOffset(0);
    // The length field is one byte, so a longer name is cut to 255.
    const std::string name = record.name.substr(0, 255);
    out.Put<std::uint8_t>(static_cast<std::uint8_t>(name.size()));
    out.Bytes() += name;
    const std::size_t valuesStart = out.Bytes().size();
    for (const WriterValue& value : record.values) {
        PutBinaryValue(out, value);
    }
    // Patched before the children are written, since this length covers the values alone.
    out.PatchOffset(valueBytesAt, out.Bytes().size() - valuesStart);
    for (const WriterRecord& child : record.children) {
        PutBinaryRecord(out, child);
    }
    // Readers find the end of a nested list, and of a record with nothing in it, by a record of zeros.
    if (!record.children.empty() || record.values.empty()) {
        out.PutNullRecord();
    }
    // Taken after the children and the null record, which belong to this record. It counts from
    // the start of the file because the file header is already in the same string.
    out.PatchOffset(start, out.Bytes().size());
}

} // namespace

WriterValue WriterValue::Int32(std::int32_t value)
{
    WriterValue result;
    result.kind = Kind::Int32;
    result.integer = value;
    return result;
}

WriterValue WriterValue::Int64(std::int64_t value)
{
    WriterValue result;
    result.kind = Kind::Int64;
    result.integer = value;
    return result;
}

WriterValue WriterValue::Double(double value)
{
    WriterValue result;
    result.kind = Kind::Double;
    result.real = value;
    return result;
}

WriterValue WriterValue::String(std::string value)
{
    WriterValue result;
    result.kind = Kind::String;
    result.text = std::move(value);
    return result;
}

WriterValue WriterValue::Raw(std::string bytes)
{
    WriterValue result;
    result.kind = Kind::Raw;
    result.text = std::move(bytes);
    return result;
}

// Widened so that both integer array kinds share one field; `kind` alone remembers the width to
// write.
WriterValue WriterValue::Int32Array(std::vector<std::int32_t> values)
{
    WriterValue result;
    result.kind = Kind::Int32Array;
    result.integers.assign(values.begin(), values.end());
    return result;
}

WriterValue WriterValue::Int64Array(std::vector<std::int64_t> values)
{
    WriterValue result;
    result.kind = Kind::Int64Array;
    result.integers = std::move(values);
    return result;
}

WriterValue WriterValue::FloatArray(std::vector<float> values)
{
    WriterValue result;
    result.kind = Kind::FloatArray;
    result.reals.assign(values.begin(), values.end());
    return result;
}

WriterValue WriterValue::DoubleArray(std::vector<double> values)
{
    WriterValue result;
    result.kind = Kind::DoubleArray;
    result.reals = std::move(values);
    return result;
}

WriterRecord& WriterRecord::Add(std::string childName, std::vector<WriterValue> childValues)
{
    children.emplace_back(std::move(childName), std::move(childValues));
    return children.back();
}

std::string ToAsciiFbx(const std::vector<WriterRecord>& records, int version)
{
    std::string out = "; FBX ";
    // 7400 / 1000 is 7 and 7400 % 1000 / 100 is 4, so the line reads "; FBX 7.4.0 project file".
    AppendNumber(out, version / 1000);
    out += '.';
    AppendNumber(out, version % 1000 / 100);
    out += ".0 project file\n; ----------------------------------------------------\n\n";
    for (const WriterRecord& record : records) {
        AppendAsciiRecord(out, record, std::string());
    }
    return out;
}

std::string ToBinaryFbx(const std::vector<WriterRecord>& records, int version)
{
    BinaryOut out(version);
    out.Bytes().append("Kaydara FBX Binary  ", 20);
    // The length is given because these bytes include NULs, where a plain C string would end. With
    // the 20 before and the version after, the first record starts at byte 27.
    out.Bytes().append("\0\x1a\0", 3);
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(version));
    for (const WriterRecord& record : records) {
        PutBinaryRecord(out, record);
    }
    out.PutNullRecord();
    // The footer readers expect: an identifier, padding to a multiple of 16, the version and a fixed closing.
    static const unsigned char kFooterId[16]
        = { 0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66, 0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e };
    static const unsigned char kClosing[16]
        = { 0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b };
    out.Bytes().append(reinterpret_cast<const char*>(kFooterId), sizeof(kFooterId));
    out.Bytes().append(4, '\0');
    // From 1 to 16 bytes, not 0: size 100 gets 12 and size 96 a full 16, both ending at 112.
    const std::size_t padding = 16 - out.Bytes().size() % 16;
    out.Bytes().append(padding, '\0');
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(version));
    out.Bytes().append(120, '\0');
    out.Bytes().append(reinterpret_cast<const char*>(kClosing), sizeof(kClosing));
    if (out.Failed()) {
        return std::string();
    }
    // Bytes() returns a reference, so without the move the whole file would be copied.
    return std::move(out.Bytes());
}

} // namespace velk::platform::fbx
