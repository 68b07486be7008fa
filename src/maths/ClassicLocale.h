#pragma once

#include <ios>
#include <locale>

namespace velk::maths {

// Number text of the maths types reads and writes "1.5" whatever locale the stream
// or the process was given.
class ClassicLocale {
public:
    explicit ClassicLocale(std::ios_base& stream)
        : m_Stream(stream)
        , m_Previous(stream.imbue(std::locale::classic()))
    {
    }
    ~ClassicLocale() { m_Stream.imbue(m_Previous); }
    ClassicLocale(const ClassicLocale&) = delete;
    ClassicLocale& operator=(const ClassicLocale&) = delete;

private:
    std::ios_base& m_Stream;
    std::locale m_Previous;
};

} // namespace velk::maths
