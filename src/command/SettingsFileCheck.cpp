#include "command/SettingsFileCheck.h"
#include "common/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <cstdint>
#include <string>

namespace velk::command {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c)
{
    return c <= '9' ? unsigned(c - '0') : (c <= 'F' ? unsigned(c - 'A' + 10) : unsigned(c - 'a' + 10));
}

char EscapedCharacter(char c)
{
    static const char kCodes[][2] = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' }, { 'r', '\r' },
        { 't', '\t' }, { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' }, { '\\', '\\' } };
    for (const auto& code : kCodes) {
        if (c == code[0]) {
            return code[1];
        }
    }
    return 0;
}

// One value, or one element of a list value, as QSettings unescapes it from `from`: leading blanks skipped, quotes
// dropped, backslash escapes read, up to an unquoted comma; each character as the byte QDataStream is handed. QSettings
// stops at the end of the line; going on to the end of the text makes the checked value longer than the one it
// reads, never shorter, so the value QSettings streams is the start of the one checked (its last byte at most
// different). At most `limit` bytes.
std::string ReadElement(const QByteArray& text, int from, std::size_t limit)
{
    std::string out;
    const int end = text.size();
    int i = from;
    bool quoted = false;
    auto skipBlanks = [&] {
        while (i < end && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
    };
    auto put = [&](unsigned code) { out.push_back(static_cast<char>(code > 0xff ? '?' : code)); };
    skipBlanks();
    while (i < end && out.size() < limit) {
        const char c = text[i];
        if (c == '\\') {
            if (++i >= end) {
                break;
            }
            const char escaped = text[i++];
            if (EscapedCharacter(escaped) != 0) {
                put(static_cast<unsigned char>(EscapedCharacter(escaped)));
            } else if (escaped == 'x' && i < end && IsHexDigit(text[i])) {
                unsigned code = 0;
                while (i < end && IsHexDigit(text[i])) {
                    code = ((code << 4) | HexValue(text[i++])) & 0xffff;
                }
                put(code);
            } else if (escaped >= '0' && escaped <= '7') {
                unsigned code = unsigned(escaped - '0');
                while (i < end && text[i] >= '0' && text[i] <= '7') {
                    code = ((code << 3) | unsigned(text[i++] - '0')) & 0xffff;
                }
                put(code);
            } else if ((escaped == '\n' || escaped == '\r') && i < end && (text[i] == '\n' || text[i] == '\r')
                && text[i] != escaped) {
                ++i;
            }
        } else if (c == '"') {
            ++i;
            quoted = !quoted;
            if (!quoted) {
                skipBlanks();
            }
        } else if (c == ',' && !quoted) {
            break;
        } else {
            put(static_cast<unsigned char>(c));
            ++i;
        }
    }
    return out;
}

// A QVariant as QSettings streams it (QDataStream's Qt 4.0 format: no null flag, Qt 4's numbers for the kinds
// past 127, single-precision floats in four bytes), of the kinds a settings store holds.
class VariantWalk {
public:
    explicit VariantWalk(const std::string& bytes, std::size_t from)
        : m_Bytes(bytes)
        , m_Position(from)
    {
    }

    bool Variant(int depth)
    {
        std::uint32_t type = 0;
        if (depth > SettingsFileCheck::kMaxNesting || !Unsigned(type)) {
            return false;
        }
        // Qt 4 numbered its extended core kinds from 128; Qt 5 moved them down by 97.
        if (type >= 128) {
            type -= 97;
        }
        switch (type) {
        case 0: // invalid: Qt 4 streams an empty text after it
        case 10: // text
        case 17: // URL, as text before Qt 4.4
        case 18: // locale, by its name
            return Text();
        case 1: // bool
        case 34: // char
        case 37: // unsigned char
            return Skip(1);
        case 7: // QChar
        case 33: // short
        case 36: // unsigned short
            return Skip(2);
        case 2: // int
        case 3: // unsigned int
        case 14: // date
        case 15: // time
        case 38: // float
            return Skip(4);
        case 4: // long long
        case 5: // unsigned long long
        case 6: // double
        case 21: // size
        case 25: // point
        case 32: // long
        case 35: // unsigned long
            return Skip(8);
        case 16: // date and time: date, time, time spec
            return Skip(9);
        case 19: // rectangle
        case 22: // size in reals
        case 23: // line
        case 26: // point in reals
            return Skip(16);
        case 20: // rectangle in reals
        case 24: // line in reals
            return Skip(32);
        case 12: // byte array
            return Bytes();
        case 13: // bit array: its length in bits, then the bits
            return BitArray();
        case 9: // list
            return List(depth);
        case 11: // text list
            return TextList();
        case 8: // map
        case 28: // hash
            return Map(depth);
        default:
            return false;
        }
    }

private:
    std::size_t Left() const { return m_Bytes.size() - m_Position; }

    bool Skip(std::uint64_t count)
    {
        if (count > Left()) {
            return false;
        }
        m_Position += static_cast<std::size_t>(count);
        return true;
    }

    bool Unsigned(std::uint32_t& value)
    {
        if (Left() < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(m_Bytes[m_Position++]);
        }
        return true;
    }

    // A count no larger than the entries the bytes left can hold, each taking at least `smallest` bytes.
    bool Count(std::uint32_t& count, std::size_t smallest) { return Unsigned(count) && count <= Left() / smallest; }

    bool Text()
    {
        std::uint32_t length = 0;
        return Unsigned(length) && (length == 0xffffffffu || (length % 2 == 0 && Skip(length)));
    }

    bool Bytes()
    {
        std::uint32_t length = 0;
        return Unsigned(length) && (length == 0xffffffffu || Skip(length));
    }

    bool BitArray()
    {
        std::uint32_t bits = 0;
        return Unsigned(bits) && Skip((std::uint64_t(bits) + 7) / 8);
    }

    bool List(int depth)
    {
        std::uint32_t count = 0;
        if (!Count(count, 4)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!Variant(depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool TextList()
    {
        std::uint32_t count = 0;
        if (!Count(count, 4)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!Text()) {
                return false;
            }
        }
        return true;
    }

    bool Map(int depth)
    {
        std::uint32_t count = 0;
        if (!Count(count, 8)) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!Text() || !Variant(depth + 1)) {
                return false;
            }
        }
        return true;
    }

    const std::string& m_Bytes;
    std::size_t m_Position;
};

const std::string kVariantPrefix = "@Variant(";
const std::string kDateTimePrefix = "@DateTime(";

} // namespace

QString SettingsFileCheck::CheckText(const QByteArray& text)
{
    if (text.size() > kMaxFileSize) {
        return QStringLiteral("it is larger than %1 MiB").arg(kMaxFileSize >> 20);
    }
    // A value starts after an "=" or, in a list, after a comma; every such place is checked, whatever line or
    // quotes it stands in, so that nothing QSettings would read goes unchecked. Overlapping values are paid for
    // once each; a file built to make them overlap without end is refused.
    std::size_t budget = 4 * static_cast<std::size_t>(text.size()) + (std::size_t(1) << 20);
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != '=' && text[i] != ',') {
            continue;
        }
        const std::string head = ReadElement(text, i + 1, kDateTimePrefix.size());
        if (head.compare(0, kDateTimePrefix.size(), kDateTimePrefix) == 0) {
            return QStringLiteral("it holds a date value (byte %1), which no setting of ours is").arg(i + 1);
        }
        if (head.compare(0, kVariantPrefix.size(), kVariantPrefix) != 0) {
            continue;
        }
        const std::string value = ReadElement(text, i + 1, budget + 1);
        if (value.size() > budget) {
            return QStringLiteral("its values overlap beyond what a settings file holds");
        }
        budget -= value.size();
        if (!VariantWalk(value, kVariantPrefix.size()).Variant(0)) {
            return QStringLiteral("the value at byte %1 is damaged or of a kind no setting of ours is").arg(i + 1);
        }
    }
    return QString();
}

QStringList SettingsFileCheck::StoreFiles(const QString& organization, const QString& application)
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.prepend(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    folders.append(QLibraryInfo::location(QLibraryInfo::SettingsPath));
    QStringList files;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) {
            continue;
        }
        // A store without an application name (Qt's own "QtProject") is the organisation's file alone.
        const QStringList names = application.isEmpty()
            ? QStringList { organization }
            : QStringList { organization + QLatin1Char('/') + application, organization };
        for (const QString& name : names) {
            const QString file = QDir(folder).filePath(name + QStringLiteral(".conf"));
            if (!files.contains(file)) {
                files.append(file);
            }
        }
    }
    return files;
}

QString SettingsFileCheck::CheckStore(const QString& organization, const QString& application)
{
    for (const QString& path : StoreFiles(organization, application)) {
        QFile file(path);
        if (!file.exists()) {
            continue;
        }
        const common::FileCheck kind = common::CheckRegularFile(QFile::encodeName(path).toStdString());
        if (kind.NamesNoFile()) {
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromStdString(kind.reason));
        }
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString problem = file.size() > kMaxFileSize
            ? QStringLiteral("it is larger than %1 MiB").arg(kMaxFileSize >> 20)
            : CheckText(file.readAll());
        if (!problem.isEmpty()) {
            return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), problem);
        }
    }
    return QString();
}

} // namespace velk::command
