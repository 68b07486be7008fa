#include "scenegraph/SGJsonTextWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velk::scenegraph {

namespace {

// Qt writes an integral double below 2^64 in fixed notation ('f'), any other in its general one ('g'), both with
// the shortest digits that read back as the same double.
constexpr double kFixedBound = 18446744073709551616.0;

char HexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

void AppendUnicodeEscape(std::string& text, unsigned unit)
{
    const char escape[6] = { '\\', 'u', HexDigit((unit >> 12) & 0xf), HexDigit((unit >> 8) & 0xf),
        HexDigit((unit >> 4) & 0xf), HexDigit(unit & 0xf) };
    text.append(escape, sizeof(escape));
}

// Appends an ASCII character the way Qt's writer escapes it.
void AppendAscii(std::string& text, unsigned char character)
{
    if (character >= 0x20 && character != '"' && character != '\\') {
        text.push_back(static_cast<char>(character));
        return;
    }
    text.push_back('\\');
    switch (character) {
    case '"':
        text.push_back('"');
        break;
    case '\\':
        text.push_back('\\');
        break;
    case '\b':
        text.push_back('b');
        break;
    case '\f':
        text.push_back('f');
        break;
    case '\n':
        text.push_back('n');
        break;
    case '\r':
        text.push_back('r');
        break;
    case '\t':
        text.push_back('t');
        break;
    default:
        text.append("u00");
        text.push_back(HexDigit(character >> 4));
        text.push_back(HexDigit(character & 0xf));
        break;
    }
}

} // namespace

void SGJsonTextWriter::Number(double value)
{
    if (!std::isfinite(value)) {
        m_Text.append("null");
        return;
    }
    if (value == 0.0) {
        // QJsonValue keeps a zero as the integer 0, sign dropped.
        m_Text.push_back('0');
        return;
    }
    char buffer[40];
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const char* cursor = buffer;
    if (*cursor == '-') {
        m_Text.push_back('-');
        ++cursor;
    }
    const char* exponentMark = std::find(cursor, static_cast<const char*>(result.ptr), 'e');
    char digits[24];
    int count = 0;
    for (const char* c = cursor; c != exponentMark; ++c) {
        if (*c != '.') {
            digits[count++] = *c;
        }
    }
    const char* exponentText = exponentMark + 1;
    if (*exponentText == '+') {
        ++exponentText;
    }
    int exponent = 0;
    std::from_chars(exponentText, static_cast<const char*>(result.ptr), exponent);

    const int point = exponent + 1; // digits before the decimal point
    const bool fixed = std::fabs(value) < kFixedBound && std::trunc(value) == value;
    // The general form takes the exponent notation when it is shorter by Qt's count.
    const int bias = 4 + (point > 10 ? 1 : 0);
    const bool decimal = fixed || (point <= 0 ? 1 - point <= bias : point <= count + bias);
    if (decimal) {
        if (point <= 0) {
            m_Text.append("0.");
            m_Text.append(static_cast<std::size_t>(-point), '0');
            m_Text.append(digits, static_cast<std::size_t>(count));
        } else if (point >= count) {
            m_Text.append(digits, static_cast<std::size_t>(count));
            m_Text.append(static_cast<std::size_t>(point - count), '0');
        } else {
            m_Text.append(digits, static_cast<std::size_t>(point));
            m_Text.push_back('.');
            m_Text.append(digits + point, static_cast<std::size_t>(count - point));
        }
        return;
    }
    m_Text.push_back(digits[0]);
    if (count > 1) {
        m_Text.push_back('.');
        m_Text.append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    m_Text.push_back('e');
    m_Text.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        m_Text.push_back('0');
    }
    Integer(magnitude);
}

void SGJsonTextWriter::Integer(std::int64_t value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    m_Text.append(buffer, result.ptr);
}

void SGJsonTextWriter::String(const std::string& utf8)
{
    m_Text.push_back('"');
    for (const char character : utf8) {
        if (static_cast<unsigned char>(character) >= 0x80) {
            // Qt reads the bytes as UTF-8 first (a broken sequence becomes U+FFFD), then writes them back.
            EscapedUtf16(QString::fromStdString(utf8));
            return;
        }
    }
    for (const char character : utf8) {
        AppendAscii(m_Text, static_cast<unsigned char>(character));
    }
    m_Text.push_back('"');
}

void SGJsonTextWriter::String(const QString& text)
{
    m_Text.push_back('"');
    EscapedUtf16(text);
}

// The text after the opening quote, and the closing quote: UTF-8 for whole characters, a \u escape for a lone
// surrogate, as Qt does.
void SGJsonTextWriter::EscapedUtf16(const QString& text)
{
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const unsigned unit = text.at(i).unicode();
        if (unit < 0x80) {
            AppendAscii(m_Text, static_cast<unsigned char>(unit));
            continue;
        }
        unsigned codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            codePoint = QChar::surrogateToUcs4(static_cast<ushort>(unit), text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            AppendUnicodeEscape(m_Text, unit);
            continue;
        }
        if (codePoint < 0x800) {
            m_Text.push_back(static_cast<char>(0xc0 | (codePoint >> 6)));
        } else if (codePoint < 0x10000) {
            m_Text.push_back(static_cast<char>(0xe0 | (codePoint >> 12)));
            m_Text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        } else {
            m_Text.push_back(static_cast<char>(0xf0 | (codePoint >> 18)));
            m_Text.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f)));
            m_Text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        }
        m_Text.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    }
    m_Text.push_back('"');
}

void SGJsonTextWriter::Value(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        Bool(value.toBool());
        break;
    case QJsonValue::Double:
        // Qt writes what toDouble gives, whether the value holds a double or a 64-bit integer.
        Number(value.toDouble());
        break;
    case QJsonValue::String:
        String(value.toString());
        break;
    case QJsonValue::Array: {
        m_Text.push_back('[');
        bool first = true;
        for (const QJsonValue& element : value.toArray()) {
            if (!first) {
                m_Text.push_back(',');
            }
            first = false;
            Value(element);
        }
        m_Text.push_back(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        m_Text.push_back('{');
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member != object.begin()) {
                m_Text.push_back(',');
            }
            String(member.key());
            m_Text.push_back(':');
            Value(member.value());
        }
        m_Text.push_back('}');
        break;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_Text.append("null");
        break;
    }
}

} // namespace velk::scenegraph
