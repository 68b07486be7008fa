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

namespace velk::scenegraph {

namespace {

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

} // namespace

bool SGJsonTextReader::Parse(const char* text, std::size_t size)
{
    // Qt reads UTF-8 only and refuses broken sequences; numbers come as text so that they are read by Qt's rules.
    constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag
        | rapidjson::kParseIterativeFlag;
    bool accepted = false;
    auto generate = [&](rapidjson::Document& document) {
        rapidjson::Reader reader;
        rapidjson::MemoryStream stream(text, size);
        QtRulesHandler<rapidjson::Document> handler(document);
        accepted = !reader.Parse<kFlags>(stream, handler).IsError();
        return accepted;
    };
    m_Document.SetNull();
    m_Document.Populate(generate);
    // Qt's top level is an object or an array.
    return accepted && (m_Document.IsObject() || m_Document.IsArray());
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
    const std::size_t length = std::strlen(key);
    const rapidjson::Value* found = nullptr;
    for (const auto& member : m_Object->GetObject()) {
        if (member.name.GetStringLength() == length && std::memcmp(member.name.GetString(), key, length) == 0) {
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

} // namespace velk::scenegraph
