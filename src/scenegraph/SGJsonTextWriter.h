#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace velk::scenegraph {

// Appends JSON text byte for byte as Qt's compact writer (QJsonDocument::toJson(QJsonDocument::Compact)) writes
// the same values, so that a scene file written through it cannot be told from one written through a QJsonDocument:
// numbers with the shortest digits that read back as the same double, integral ones below 2^64 without a fraction
// or exponent, others with Qt's choice between decimal and exponent notation, non-finite ones as null; strings
// escaped as Qt escapes them. Numbers ignore the locale.
// Separators are the caller's: it writes '{', ',', ':' and the rest itself.
class SGJsonTextWriter {
public:
    // The longest text kept whole: what a QByteArray holds.
    static constexpr std::size_t kMaxHeldText = 0x7fffffffu - 64u;
    // The longest text handed over in pieces: what a scene file's four-byte length can state.
    static constexpr std::size_t kMaxDrainedText = 0xffffffffu;

    // Nothing more is written, or handed over, once the text would pass its limit; TakeText then gives an empty
    // array.
    bool Overflowed() const { return m_Overflowed; }
    std::size_t Size() const { return m_Size; }
    QByteArray TakeText();
    // Hands the text to `drain` in pieces of about `pieceSize` bytes as it is written, instead of keeping it whole:
    // a document of hundreds of megabytes then never sits in memory at once. The size limit still counts the whole
    // text, up to `limit` bytes. Call before writing; Flush hands over the rest.
    void DrainInPieces(std::size_t pieceSize, std::function<void(const char*, std::size_t)> drain,
        std::size_t limit = kMaxDrainedText);
    void Flush();
    // Room for this many bytes more without moving the text; pages not written to cost nothing.
    void Reserve(std::size_t length)
    {
        if (m_Capacity - m_Size < length) {
            Grow(length);
        }
    }

    void Raw(char character)
    {
        if (m_Size == m_Capacity && !Grow(1)) {
            return;
        }
        m_Data[m_Size++] = character;
    }
    // A literal, its length known where it is written.
    template <std::size_t N> void Raw(const char (&text)[N]) { Append(text, N - 1); }
    void Append(const char* text, std::size_t length)
    {
        if (m_Capacity - m_Size < length && !Grow(length)) {
            return;
        }
        std::memcpy(m_Data + m_Size, text, length);
        m_Size += length;
    }
    void Bool(bool value)
    {
        if (value) {
            Raw("true");
        } else {
            Raw("false");
        }
    }
    // A number as Qt writes a QJsonValue built from this double.
    void Number(double value);
    // Digits only, for counts that Qt would write the same way.
    void Integer(std::int64_t value);
    void String(std::string_view utf8);
    void String(const QString& text);
    // Any value, arrays and objects included; object members in the object's own (sorted) order.
    void Value(const QJsonValue& value);

private:
    bool Grow(std::size_t needed);
    void Ascii(unsigned char character);
    void EscapedUtf16(const QString& text);

    // A document runs to tens of megabytes: the array grows in place where the allocator can, and is handed over
    // without a copy.
    QByteArray m_Buffer;
    char* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Capacity = 0;
    std::size_t m_Drained = 0;
    std::size_t m_Limit = kMaxHeldText;
    std::function<void(const char*, std::size_t)> m_Drain;
    bool m_Overflowed = false;
};

} // namespace velk::scenegraph
