#include "scenegraph/SGJsonTextReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace velk::scenegraph {
// Names the document class below; nothing else uses it.
struct ExactContainersTag { };
} // namespace velk::scenegraph

namespace rapidjson {

// Values offer no public way to make a container of exactly its entries: one built member by member gets room for
// sixteen, most of it unused, and the document's objects are mostly small. The value class lets every document
// class set a container in one block, as the document's own parser does; this document class, for a tag no other
// code uses, is that and nothing more. The entries are copied bit for bit, which leaves nothing to release with a
// pool allocator.
template <> class GenericDocument<UTF8<>, MemoryPoolAllocator<>, velk::scenegraph::ExactContainersTag> {
public:
    static_assert(!MemoryPoolAllocator<>::kNeedFree);
    static_assert(sizeof(Value::Member) == 2 * sizeof(Value));

    static void SetObject(Value& target, Value::Member* members, SizeType count, MemoryPoolAllocator<>& allocator)
    {
        target.SetObjectRaw(members, count, allocator);
    }
    static void SetArray(Value& target, Value* values, SizeType count, MemoryPoolAllocator<>& allocator)
    {
        target.SetArrayRaw(values, count, allocator);
    }
};

} // namespace rapidjson

namespace velk::scenegraph {

namespace {

using ExactContainers
    = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, ExactContainersTag>;

// QJsonDocument::fromJson refuses deeper nesting.
constexpr int kQtNestingLimit = 1024;

// Forwards the parser's events to the document, with two of Qt's rules the compiled parser does not have: the
// nesting limit, and numbers read as Qt reads them (an integer that fits in 64 bits stays one; any other number is
// a double, and one that overflows or underflows to zero refuses the whole text).
template <typename Target> class QtRulesHandler {
public:
    using Ch = char;

    explicit QtRulesHandler(Target& target)
        : m_Target(target)
    {
    }

    bool Null() { return m_Target.Null(); }
    bool Bool(bool value) { return m_Target.Bool(value); }
    bool Int(int value) { return m_Target.Int64(value); }
    bool Uint(unsigned value) { return m_Target.Int64(value); }
    bool Int64(std::int64_t value) { return m_Target.Int64(value); }
    bool Uint64(std::uint64_t value) { return m_Target.Double(static_cast<double>(value)); }
    bool Double(double value) { return m_Target.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        const char* end = text + length;
        const auto notInteger = [](char character) { return character == '.' || character == 'e' || character == 'E'; };
        if (std::find_if(text, end, notInteger) == end) {
            std::int64_t integer = 0;
            const std::from_chars_result result = std::from_chars(text, end, integer);
            if (result.ec == std::errc() && result.ptr == end) {
                return m_Target.Int64(integer);
            }
        }
        double number = 0.0;
        const std::from_chars_result result = std::from_chars(text, end, number);
        if (result.ec != std::errc() || result.ptr != end) {
            return false;
        }
        return m_Target.Double(number);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return m_Target.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Target.Key(text, length, copy); }
    bool StartObject() { return ++m_Depth <= kQtNestingLimit && m_Target.StartObject(); }
    bool EndObject(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Target.EndObject(count);
    }
    bool StartArray() { return ++m_Depth <= kQtNestingLimit && m_Target.StartArray(); }
    bool EndArray(rapidjson::SizeType count)
    {
        --m_Depth;
        return m_Target.EndArray(count);
    }

private:
    Target& m_Target;
    int m_Depth = 0;
};

// Builds the values on a stack of its own. The compiled parser's document, and its reader in iterative mode, keep
// their stacks in a buffer made at the first push, and that push offsets a null pointer: undefined behaviour on
// every parse. The reader's recursive mode needs no stack for in-place text, and QtRulesHandler bounds its depth.
class ValueBuilder {
public:
    // `escapes`: whether the text holds a backslash; only an escape can write a surrogate's bytes.
    ValueBuilder(rapidjson::Document::AllocatorType& allocator, bool escapes)
        : m_Allocator(allocator)
        , m_Escapes(escapes)
    {
        m_Stack.reserve(256);
    }

    bool Null()
    {
        m_Stack.emplace_back();
        return true;
    }
    bool Bool(bool value)
    {
        m_Stack.emplace_back(value);
        return true;
    }
    bool Int64(std::int64_t value)
    {
        m_Stack.emplace_back(value);
        return true;
    }
    bool Double(double value)
    {
        m_Stack.emplace_back(value);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        if (m_Escapes && HoldsEncodedSurrogate(text, length)) {
            return false;
        }
        if (copy) {
            m_Stack.emplace_back(text, length, m_Allocator);
        } else {
            m_Stack.emplace_back(rapidjson::StringRef(text, length));
        }
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
    bool StartObject() { return true; }
    bool StartArray() { return true; }
    bool EndObject(rapidjson::SizeType count)
    {
        const std::size_t first = m_Stack.size() - 2 * static_cast<std::size_t>(count);
        rapidjson::Value object;
        ExactContainers::SetObject(
            object, reinterpret_cast<rapidjson::Value::Member*>(m_Stack.data() + first), count, m_Allocator);
        return Close(first, object);
    }
    bool EndArray(rapidjson::SizeType count)
    {
        const std::size_t first = m_Stack.size() - count;
        rapidjson::Value array;
        ExactContainers::SetArray(array, m_Stack.data() + first, count, m_Allocator);
        return Close(first, array);
    }

    // The one value left when the whole text was read.
    bool TakeRoot(rapidjson::Value& root)
    {
        if (m_Stack.size() != 1) {
            return false;
        }
        root = std::move(m_Stack.back());
        m_Stack.clear();
        return true;
    }

private:
    // The compiled parser refuses a lone high surrogate escape but writes a lone low one as the three bytes of its
    // code unit, which Qt would read as a lone surrogate: such a text is left to Qt. The text was checked to be
    // well-formed UTF-8, which holds no such bytes, so only an escape can have made them.
    static bool HoldsEncodedSurrogate(const char* text, rapidjson::SizeType length)
    {
        const char* at = text;
        const char* end = text + length;
        while ((at = static_cast<const char*>(std::memchr(at, 0xed, static_cast<std::size_t>(end - at)))) != nullptr) {
            if (++at < end && static_cast<unsigned char>(*at) >= 0xa0) {
                return true;
            }
        }
        return false;
    }

    bool Close(std::size_t first, rapidjson::Value& container)
    {
        m_Stack.erase(m_Stack.begin() + static_cast<std::ptrdiff_t>(first), m_Stack.end());
        m_Stack.push_back(std::move(container));
        return true;
    }

    rapidjson::Document::AllocatorType& m_Allocator;
    bool m_Escapes;
    std::vector<rapidjson::Value> m_Stack;
};

// Well-formed UTF-8 as the compiled parser's own check has it: no overlong form, no surrogate, nothing past
// U+10FFFF. Runs of ASCII, nearly the whole of a document, are passed eight bytes at a time.
bool IsValidUtf8(const char* text, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof(word));
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned low = 0x80;
        unsigned high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (size - i < static_cast<std::size_t>(length) || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (int k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80) {
                return false;
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace

bool SGJsonTextReader::Parse(QByteArray text)
{
    m_Document.SetNull();
    m_Buffer.Clear();
    m_Text = std::move(text);
    // The string scan reads whole aligned blocks of sixteen bytes, past the final nul: they must be the text's own.
    m_Text.reserve(m_Text.size() + 16);
    return ParseInPlace(m_Text.data(), static_cast<std::size_t>(m_Text.size()));
}

bool SGJsonTextReader::Parse(common::ByteBuffer text)
{
    m_Document.SetNull();
    m_Text = QByteArray();
    m_Buffer = std::move(text);
    // The buffer's own padding is the room the string scan reads past the nul.
    if (m_Buffer.Data() == nullptr && !m_Buffer.Resize(0)) {
        return false;
    }
    return ParseInPlace(m_Buffer.Data(), m_Buffer.Size());
}

bool SGJsonTextReader::ParseInPlace(char* text, std::size_t size)
{
    // Qt reads UTF-8 only and refuses broken sequences, and reads past a nul byte that would end the in-place
    // stream: such texts are left to Qt. Checked once over the whole text, the strings are then scanned
    // sixteen bytes at a time.
    if (std::memchr(text, '\0', size) != nullptr || !IsValidUtf8(text, size)) {
        return false;
    }
    // Numbers come as text so that they are read by Qt's rules.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text);
    const bool escapes = std::memchr(text, '\\', size) != nullptr;
    ValueBuilder builder(m_Document.GetAllocator(), escapes);
    QtRulesHandler<ValueBuilder> handler(builder);
    rapidjson::Value root;
    if (reader.Parse<kFlags>(stream, handler).IsError() || !builder.TakeRoot(root)) {
        return false;
    }
    static_cast<rapidjson::Value&>(m_Document) = std::move(root);
    // Qt's top level is an object or an array.
    return m_Document.IsObject() || m_Document.IsArray();
}

QJsonValue SGJsonTextReader::ToQt(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        return QJsonValue(QJsonValue::Null);
    case rapidjson::kFalseType:
        return QJsonValue(false);
    case rapidjson::kTrueType:
        return QJsonValue(true);
    case rapidjson::kStringType:
        return QJsonValue(QString::fromUtf8(value.GetString(), static_cast<int>(value.GetStringLength())));
    case rapidjson::kNumberType:
        if (value.IsInt64()) {
            return QJsonValue(static_cast<qint64>(value.GetInt64()));
        }
        return QJsonValue(value.GetDouble());
    case rapidjson::kArrayType: {
        QJsonArray array;
        for (const rapidjson::Value& element : value.GetArray()) {
            array.append(ToQt(element));
        }
        return array;
    }
    case rapidjson::kObjectType: {
        QJsonObject object;
        for (const auto& member : value.GetObject()) {
            object.insert(QString::fromUtf8(member.name.GetString(), static_cast<int>(member.name.GetStringLength())),
                ToQt(member.value));
        }
        return object;
    }
    }
    return QJsonValue();
}

const rapidjson::Value* SGJsonTextObject::Find(const char* key) const
{
    if (m_Object == nullptr) {
        return nullptr;
    }
    const std::string_view name(key);
    const rapidjson::Value* found = nullptr;
    for (const auto& member : m_Object->GetObject()) {
        if (IsNamed(member.name, name)) {
            found = &member.value;
        }
    }
    return found;
}

std::string SGJsonTextObject::String(const char* key) const
{
    const rapidjson::Value* value = Find(key);
    if (value == nullptr || !value->IsString()) {
        return std::string();
    }
    return std::string(value->GetString(), value->GetStringLength());
}

bool SGJsonTextObject::Bool(const char* key) const
{
    const rapidjson::Value* value = Find(key);
    return value != nullptr && value->IsBool() && value->GetBool();
}

QJsonValue SGJsonTextObject::Value(const char* key) const
{
    const rapidjson::Value* value = Find(key);
    return value != nullptr ? SGJsonTextReader::ToQt(*value) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject SGJsonTextObject::ToQt() const
{
    return m_Object != nullptr ? SGJsonTextReader::ToQt(*m_Object).toObject() : QJsonObject();
}

long long SGJsonTextObject::ArraySize(const char* key) const
{
    const rapidjson::Value* value = Find(key);
    return value != nullptr && value->IsArray() ? static_cast<long long>(value->Size()) : -1;
}

} // namespace velk::scenegraph
