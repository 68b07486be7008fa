#pragma once

#include <QJsonValue>
#include <QString>

#include <cstdint>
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
    std::string& Text() { return m_Text; }

    void Raw(char character) { m_Text.push_back(character); }
    void Raw(const char* text) { m_Text.append(text); }
    void Bool(bool value) { m_Text.append(value ? "true" : "false"); }
    // A number as Qt writes a QJsonValue built from this double.
    void Number(double value);
    // Digits only, for counts that Qt would write the same way.
    void Integer(std::int64_t value);
    void String(const std::string& utf8);
    void String(const QString& text);
    // Any value, arrays and objects included; object members in the object's own (sorted) order.
    void Value(const QJsonValue& value);

private:
    void EscapedUtf16(const QString& text);

    std::string m_Text;
};

} // namespace velk::scenegraph
