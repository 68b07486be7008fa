#include "scenegraph/SGJsonTextWriter.h"

#include "common/LargeBuffer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk::scenegraph {

namespace {

// Qt writes an integral double below 2^64 in fixed notation ('f'), any other in its general one ('g'), both with
// the shortest digits that read back as the same double.
constexpr double kFixedBound = 18446744073709551616.0;
constexpr double kExactIntegerBound = 9007199254740992.0;

char HexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

// How many leading bytes need no escape: ASCII from 0x20 up, neither a quote nor a backslash. Nearly every text of
// a document (identities, names) is all such bytes, checked sixteen, then eight, bytes at a time.
std::size_t PlainAsciiPrefix(const unsigned char* bytes, std::size_t length)
{
    std::size_t plain = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (plain + 16 <= length) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + plain));
        // Compared as signed bytes, one at or above 0x80 is negative and so below 0x20 too.
        const __m128i special = _mm_or_si128(
            _mm_cmplt_epi8(chunk, space), _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) {
            return plain + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        plain += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto hasZeroByte = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighs; };
    while (plain + 8 <= length) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + plain, sizeof(word));
        const std::uint64_t special
            = (word | (word - kOnes * 0x20) | hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\')))
            & kHighs;
        if (special != 0) {
            break;
        }
        plain += 8;
    }
    while (
        plain < length && bytes[plain] >= 0x20 && bytes[plain] < 0x80 && bytes[plain] != '"' && bytes[plain] != '\\') {
        ++plain;
    }
    return plain;
}

} // namespace

QByteArray SGJsonTextWriter::TakeText()
{
    if (m_Overflowed || m_Drain) {
        return QByteArray();
    }
    m_Buffer.resize(static_cast<int>(m_Size));
    QByteArray text = std::move(m_Buffer);
    m_Buffer = QByteArray();
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
    return text;
}

void SGJsonTextWriter::DrainInPieces(
    std::size_t pieceSize, std::function<void(const char*, std::size_t)> drain, std::size_t limit)
{
    m_Drain = std::move(drain);
    m_Limit = limit;
    Reserve(pieceSize);
}

void SGJsonTextWriter::Flush()
{
    // Writes that fit the piece's room are not counted one by one: the piece is checked before it goes.
    if (m_Drained + m_Size > m_Limit) {
        m_Overflowed = true;
    }
    if (m_Drain && m_Size > 0 && !m_Overflowed) {
        m_Drain(m_Data, m_Size);
        m_Drained += m_Size;
        m_Size = 0;
    }
}

bool SGJsonTextWriter::Grow(std::size_t needed)
{
    if (m_Overflowed || m_Drained + m_Size > m_Limit || needed > m_Limit - m_Drained - m_Size) {
        m_Overflowed = true;
        return false;
    }
    if (m_Drain) {
        Flush();
        if (needed <= m_Capacity) {
            return true;
        }
    }
    const std::size_t capacity
        = std::min(kMaxHeldText, std::max({ m_Capacity * 2, m_Size + needed, std::size_t(4096) }));
    m_Buffer.resize(static_cast<int>(capacity));
    m_Data = m_Buffer.data();
    common::AdviseLargeBuffer(m_Data + m_Size, capacity - m_Size);
    m_Capacity = capacity;
    return true;
}

// An ASCII character the way Qt's writer escapes it.
void SGJsonTextWriter::Ascii(unsigned char character)
{
    if (character >= 0x20 && character != '"' && character != '\\') {
        Raw(static_cast<char>(character));
        return;
    }
    Raw('\\');
    switch (character) {
    case '"':
        Raw('"');
        break;
    case '\\':
        Raw('\\');
        break;
    case '\b':
        Raw('b');
        break;
    case '\f':
        Raw('f');
        break;
    case '\n':
        Raw('n');
        break;
    case '\r':
        Raw('r');
        break;
    case '\t':
        Raw('t');
        break;
    default:
        Raw("u00");
        Raw(HexDigit(character >> 4));
        Raw(HexDigit(character & 0xf));
        break;
    }
}

void SGJsonTextWriter::Number(double value)
{
    if (!std::isfinite(value)) {
        Raw("null");
        return;
    }
    if (value == 0.0) {
        // QJsonValue keeps a zero as the integer 0, sign dropped.
        Raw('0');
        return;
    }
    // An integral value that a 64-bit integer holds exactly has no shorter form than its own digits.
    if (std::fabs(value) < kExactIntegerBound && std::trunc(value) == value) {
        Integer(static_cast<std::int64_t>(value));
        return;
    }
    char buffer[40];
    const std::to_chars_result result
        = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const char* cursor = buffer;
    if (*cursor == '-') {
        Raw('-');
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
            Raw("0.");
            for (int i = 0; i < -point; ++i) {
                Raw('0');
            }
            Append(digits, static_cast<std::size_t>(count));
        } else if (point >= count) {
            Append(digits, static_cast<std::size_t>(count));
            for (int i = count; i < point; ++i) {
                Raw('0');
            }
        } else {
            Append(digits, static_cast<std::size_t>(point));
            Raw('.');
            Append(digits + point, static_cast<std::size_t>(count - point));
        }
        return;
    }
    Raw(digits[0]);
    if (count > 1) {
        Raw('.');
        Append(digits + 1, static_cast<std::size_t>(count - 1));
    }
    Raw('e');
    Raw(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        Raw('0');
    }
    Integer(magnitude);
}

void SGJsonTextWriter::Integer(std::int64_t value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    Append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void SGJsonTextWriter::String(std::string_view utf8)
{
    Raw('"');
    const std::size_t length = utf8.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t plain = PlainAsciiPrefix(bytes, length);
    if (plain == length) {
        // An empty view may point nowhere.
        if (length != 0) {
            Append(utf8.data(), length);
        }
        Raw('"');
        return;
    }
    for (std::size_t i = plain; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            // Qt reads the bytes as UTF-8 first (a broken sequence becomes U+FFFD), then writes them back.
            EscapedUtf16(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
            return;
        }
    }
    for (const char character : utf8) {
        Ascii(static_cast<unsigned char>(character));
    }
    Raw('"');
}

void SGJsonTextWriter::String(const QString& text)
{
    Raw('"');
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
            Ascii(static_cast<unsigned char>(unit));
            continue;
        }
        unsigned codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            codePoint = QChar::surrogateToUcs4(static_cast<ushort>(unit), text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            const char escape[6] = { '\\', 'u', HexDigit((unit >> 12) & 0xf), HexDigit((unit >> 8) & 0xf),
                HexDigit((unit >> 4) & 0xf), HexDigit(unit & 0xf) };
            Append(escape, sizeof(escape));
            continue;
        }
        if (codePoint < 0x800) {
            Raw(static_cast<char>(0xc0 | (codePoint >> 6)));
        } else if (codePoint < 0x10000) {
            Raw(static_cast<char>(0xe0 | (codePoint >> 12)));
            Raw(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        } else {
            Raw(static_cast<char>(0xf0 | (codePoint >> 18)));
            Raw(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f)));
            Raw(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        }
        Raw(static_cast<char>(0x80 | (codePoint & 0x3f)));
    }
    Raw('"');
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
        Raw('[');
        bool first = true;
        for (const QJsonValue& element : value.toArray()) {
            if (!first) {
                Raw(',');
            }
            first = false;
            Value(element);
        }
        Raw(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        Raw('{');
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member != object.begin()) {
                Raw(',');
            }
            String(member.key());
            Raw(':');
            Value(member.value());
        }
        Raw('}');
        break;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        Raw("null");
        break;
    }
}

} // namespace velk::scenegraph
