#pragma once

// A processor count fixed for one scope of a solver test, and the counts the tests compare.
//
// Use it with the IK library linked (velk_numik).

#include "numik/ProcessorCount.h"

namespace velk::test {

inline int OneProcessor()
{
    return 1;
}

inline int FourProcessors()
{
    return 4;
}

inline int EightProcessors()
{
    return 8;
}

// Installs a processor count source for its lifetime and restores the previous one.
class ProcessorCountScope {
public:
    explicit ProcessorCountScope(numik::ProcessorCountSource source)
        : m_Previous(numik::SetProcessorCountSource(source))
    {
    }
    ~ProcessorCountScope() { numik::SetProcessorCountSource(m_Previous); }

    ProcessorCountScope(const ProcessorCountScope&) = delete;
    ProcessorCountScope& operator=(const ProcessorCountScope&) = delete;

private:
    numik::ProcessorCountSource m_Previous;
};

} // namespace velk::test
