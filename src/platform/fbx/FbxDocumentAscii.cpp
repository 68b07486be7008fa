/*
 * Reads the text form of FBX into the element tree, then decides whether that tree is an FBX
 * document and which version it has. One position moves forward through the text: ReadList and
 * ReadElement call each other for nested braces, while ReadValue and ReadNumber take the values in
 * between. A failure sets the error with the current line number and stops the whole read. The
 * version in the leading comment is picked up while blanks are skipped, so it is asked for after
 * the tree has been read.
 */
#include "platform/fbx/FbxDocument.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace velk::platform::fbx {

namespace {

// Newlines are blanks like the rest, so a line break does not end an element; the next key, brace
// or missing comma does.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Digits, "|", "-" and "." may continue a word but not start one, so a value that opens with a
// digit or a sign goes to ReadNumber.
bool IsWordPart(char c)
{
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '|' || c == '-' || c == '.';
}

// The text form: "Key: value, value {" ... "}", ";" comments, "*N" array lengths, "a:" array contents.
class AsciiReader {
public:
    explicit AsciiReader(const std::string& text)
        : m_Text(text)
    {
    }

    bool ReadTop(std::vector<FbxElement>& out, std::string& error)
    {
        // ReadList also stops, with success, at a "}" it did not open. At depth 0 nothing has
        // opened one, so text left over here is a stray brace.
        if (!ReadList(out, 0, std::string(), error)) {
            return false;
        }
        SkipBlanks();
        if (m_Position != m_Text.size()) {
            return Fail("unexpected \"}\"", error);
        }
        return true;
    }

    // The version from the first comment ("; FBX 7.4.0 project file"), 0 when there is none.
    int CommentVersion() const { return m_CommentVersion; }

private:
    bool Fail(const std::string& what, std::string& error) const
    {
        error = what + " on line " + std::to_string(Line());
        return false;
    }

    // Counts newlines from the start of the text up to the position, 1 for the first line. The
    // cost falls on failures alone, and reading keeps no line counter.
    int Line() const
    {
        int line = 1;
        for (std::size_t i = 0; i < m_Position && i < m_Text.size(); ++i) {
            line += m_Text[i] == '\n' ? 1 : 0;
        }
        return line;
    }

    void SkipBlanks()
    {
        while (m_Position < m_Text.size()) {
            const char c = m_Text[m_Position];
            if (IsSpace(c)) {
                ++m_Position;
            } else if (c == ';') {
                // A comment runs up to its newline, which the next turn of the loop skips as a
                // blank; without a newline it runs to the end of the text.
                const std::size_t end = m_Text.find('\n', m_Position);
                const std::size_t stop = end == std::string::npos ? m_Text.size() : end;
                if (m_CommentVersion == 0) {
                    ReadCommentVersion(m_Text.substr(m_Position, stop - m_Position));
                }
                m_Position = stop;
            } else {
                return;
            }
        }
    }

    // "; FBX 7.4.0 project file" gives 7 * 1000 + 4 * 100 + 0 = 7400, the scale of the FBXVersion
    // element. Parts left out count as 0, so "FBX 7.4" gives 7400 too. A part that is no number or
    // lies outside 0 to 99 leaves the version at 0, and a later comment may still supply it.
    void ReadCommentVersion(const std::string& comment)
    {
        const std::size_t at = comment.find("FBX ");
        if (at == std::string::npos) {
            return;
        }
        int parts[3] = { 0, 0, 0 };
        const char* p = comment.c_str() + at + 4;
        const char* end = comment.c_str() + comment.size();
        for (int i = 0; i < 3 && p < end; ++i) {
            const auto result = std::from_chars(p, end, parts[i]);
            if (result.ec != std::errc() || parts[i] < 0 || parts[i] > 99) {
                return;
            }
            p = result.ptr < end && *result.ptr == '.' ? result.ptr + 1 : end;
        }
        m_CommentVersion = parts[0] * 1000 + parts[1] * 100 + parts[2];
    }

    bool AtEnd() const { return m_Position >= m_Text.size(); }
    char Peek() const { return m_Text[m_Position]; }

    // A word directly followed by ":" starts an element.
    bool AtKey() const
    {
        if (AtEnd() || !IsWordStart(Peek())) {
            return false;
        }
        // Looks ahead with its own pointer and leaves the position alone. This is what tells a
        // bare word value such as "T" from the name of the next element.
        std::size_t p = m_Position;
        while (p < m_Text.size() && IsWordPart(m_Text[p])) {
            ++p;
        }
        return p < m_Text.size() && m_Text[p] == ':';
    }

    bool ReadList(std::vector<FbxElement>& out, int depth, const std::string& parent, std::string& error)
    {
        // Bounds the recursion through ReadElement: the top list is depth 0 and a list at depth 64
        // is still read, one deeper is refused.
        if (depth > FbxDocument::kMaxDepth) {
            return Fail("elements are nested too deeply", error);
        }
        for (;;) {
            SkipBlanks();
            // The "}" is left in place for the caller, which knows whether it opened a brace.
            if (AtEnd() || Peek() == '}') {
                return true;
            }
            if (!AtKey()) {
                return Fail("an element name was expected", error);
            }
            FbxElement element;
            if (!ReadElement(element, depth, parent, error)) {
                return false;
            }
            out.push_back(std::move(element));
        }
    }

    bool ReadElement(FbxElement& element, int depth, const std::string& parent, std::string& error)
    {
        // The caller has checked AtKey, so the word is known to end at a ":" inside the text.
        const std::size_t start = m_Position;
        while (IsWordPart(Peek())) {
            ++m_Position;
        }
        element.name = m_Text.substr(start, m_Position - start);
        ++m_Position; // the ":"
        SkipBlanks();
        // An array's contents ("a: 1,2,3") are counted, not kept.
        const bool countOnly = element.name == "a";
        // Material indices are kept: they are checked before Assimp trusts them.
        const bool keepIntegers = countOnly && parent == "Materials";
        std::vector<std::int64_t> integers;
        std::uint64_t counted = 0;
        // Writers put an embedded file as "Content: ," with its data on the next line: the list opens with an
        // empty value, and a value must follow it.
        if (!AtEnd() && Peek() == ',') {
            ++m_Position;
            SkipBlanks();
            if (AtEnd() || Peek() == '{' || Peek() == '}' || AtKey()) {
                return Fail("a value was expected", error);
            }
        }
        // An element may have no values at all, as in "Name: {" or a key followed by another key.
        bool expectValue = !AtEnd() && Peek() != '{' && Peek() != '}' && !AtKey();
        while (expectValue) {
            FbxValue value;
            // Material indices need their real values, so they are read in full; other array
            // contents are read as counted.
            if (!ReadValue(value, countOnly && !keepIntegers, error)) {
                return false;
            }
            if (countOnly) {
                ++counted;
                if (keepIntegers && value.kind == FbxValue::Kind::Integer) {
                    integers.push_back(value.integer);
                }
            } else {
                element.values.push_back(std::move(value));
            }
            SkipBlanks();
            expectValue = !AtEnd() && Peek() == ',';
            if (expectValue) {
                ++m_Position;
                SkipBlanks();
                // ReadValue looks at the current character without a check, so the end must be
                // caught first. Anything else that is no value fails there or back in ReadList.
                if (AtEnd()) {
                    return Fail("a value was expected", error);
                }
            }
        }
        // The contents become a single Array value: "a: 1,2,3" ends with arrayLength 3, an empty
        // list with 0. Under "Materials" a value that is not an integer is counted but not kept,
        // so `integers` can be shorter than arrayLength.
        if (countOnly) {
            FbxValue value;
            value.kind = FbxValue::Kind::Array;
            value.arrayLength = counted;
            element.values.push_back(value);
            element.integers = std::move(integers);
        }
        if (!AtEnd() && Peek() == '{') {
            ++m_Position;
            if (!ReadList(element.children, depth + 1, element.name, error)) {
                return false;
            }
            SkipBlanks();
            // ReadList succeeds at a "}" or at the end of the text, and just the first closes this
            // element.
            if (AtEnd()) {
                return Fail("a \"}\" is missing", error);
            }
            ++m_Position;
        }
        return true;
    }

    // `counted`: only the value's kind is wanted, as of an array's contents, so a real number that surely reads
    // need not be converted.
    bool ReadValue(FbxValue& value, bool counted, std::string& error)
    {
        const char c = Peek();
        if (c == '"') {
            // Text runs to the next quote, across line breaks if need be; no escape sequence is
            // interpreted, and a ";" or brace inside it is plain text.
            const std::size_t end = m_Text.find('"', m_Position + 1);
            if (end == std::string::npos) {
                return Fail("a text value has no end", error);
            }
            value.kind = FbxValue::Kind::Text;
            value.text = m_Text.substr(m_Position + 1, end - m_Position - 1);
            m_Position = end + 1;
            return true;
        }
        if (c == '*') {
            ++m_Position;
            const char* begin = m_Text.data() + m_Position;
            const char* end = m_Text.data() + m_Text.size();
            std::uint64_t length = 0;
            const auto result = std::from_chars(begin, end, length);
            // Fails for a missing or negative number and for one beyond 64 bits.
            if (result.ec != std::errc()) {
                return Fail("an array length was expected", error);
            }
            value.kind = FbxValue::Kind::Array;
            value.arrayLength = length;
            m_Position += static_cast<std::size_t>(result.ptr - begin);
            return true;
        }
        if (IsWordStart(c)) {
            // A bare word ("T", "Y", "W" in older files) is kept as text.
            const std::size_t start = m_Position;
            while (!AtEnd() && IsWordPart(Peek())) {
                ++m_Position;
            }
            value.kind = FbxValue::Kind::Text;
            value.text = m_Text.substr(start, m_Position - start);
            return true;
        }
        return ReadNumber(value, counted, error);
    }

    bool ReadNumber(FbxValue& value, bool counted, std::string& error)
    {
        const char* begin = m_Text.data() + m_Position;
        const char* end = m_Text.data() + m_Text.size();
        const char* p = begin;
        if (p < end && (*p == '-' || *p == '+')) {
            ++p;
        }
        // One pass notes what a plain decimal needs: its digits, points and whether it has an exponent.
        int digitCount = 0;
        int points = 0;
        bool exponent = false;
        const char* digits = p;
        // A sign inside the number is taken just after "e" or "E", as in "1e-5". Looking back at
        // p[-1] stays within the text, because a sign at the very start was consumed before the
        // loop.
        for (; p < end; ++p) {
            const char c = *p;
            if (c >= '0' && c <= '9') {
                ++digitCount;
            } else if (c == '.') {
                ++points;
            } else if (c == 'e' || c == 'E') {
                exponent = true;
            } else if (!((c == '-' || c == '+') && (p[-1] == 'e' || p[-1] == 'E'))) {
                break;
            }
        }
        if (p == digits) {
            return Fail("a value was expected", error);
        }
        const bool real = points > 0 || exponent;
        // std::from_chars accepts a leading "-" but not a "+", so the plus is stepped over.
        const char* start = *begin == '+' ? begin + 1 : begin;
        if (!real) {
            value.kind = FbxValue::Kind::Integer;
            const auto result = std::from_chars(start, p, value.integer);
            // An integer too large for 64 bits falls through and is read as a real:
            // 9223372036854775808 is one past the largest.
            if (result.ec == std::errc() && result.ptr == p) {
                m_Position += static_cast<std::size_t>(p - begin);
                return true;
            }
        }
        value.kind = FbxValue::Kind::Real;
        // A decimal of a few dozen characters with one point and no exponent reads as a finite double whatever its
        // digits: a number that is only counted then needs no conversion.
        constexpr std::ptrdiff_t kLongestPlain = 30;
        // "0.25" passes here with value.real left at 0. "1.2.3" has two points and "1e999" an
        // exponent, so both go on to the conversion, which refuses them.
        if (counted && !exponent && points == 1 && digitCount > 0 && p - digits <= kLongestPlain) {
            m_Position += static_cast<std::size_t>(p - begin);
            return true;
        }
        const auto result = std::from_chars(start, p, value.real);
        // The conversion must use up all that the scan took; "1.2.3" stops after "1.2" and is
        // refused.
        if (result.ec != std::errc() || result.ptr != p) {
            return Fail("a number is not valid", error);
        }
        m_Position += static_cast<std::size_t>(p - begin);
        return true;
    }

    // Borrowed, not copied: the text must outlive the reader.
    const std::string& m_Text;
    std::size_t m_Position = 0;
    int m_CommentVersion = 0;
};

} // namespace

bool FbxDocument::ParseAscii(const std::string& bytes, std::string& error)
{
    AsciiReader reader(bytes);
    if (!reader.ReadTop(m_Elements, error)) {
        // Elements read before the failure are dropped, so no partial tree is left behind.
        m_Elements.clear();
        return false;
    }
    // Any text of "Key: value" lines parses; an FBX text has its header or its objects.
    const FbxElement* header = Find("FBXHeaderExtension");
    if (header == nullptr && Find("Objects") == nullptr) {
        m_Elements.clear();
        error = "the text holds no FBX header and no objects";
        return false;
    }
    const FbxElement* version = header != nullptr ? header->Find("FBXVersion") : nullptr;
    if (version != nullptr && !version->values.empty() && version->values[0].IsNumber()) {
        const std::int64_t number = version->values[0].AsInteger();
        // A number outside 1 to 99999 counts as no version, which also keeps the cast to int in
        // range.
        m_Version = number > 0 && number < 100000 ? static_cast<int>(number) : 0;
    }
    // The header element goes first; the comment fills in when it gave nothing usable.
    if (m_Version == 0) {
        m_Version = reader.CommentVersion();
    }
    return true;
}

} // namespace velk::platform::fbx
