#pragma once

// Fatal checks counted instead of stopping the program, for the life of the object; the failing code then carries
// on with its fallback. Header-only: any test that links velk_common can use it.

#include "common/FatalCheck.h"

#include <string>

namespace velk::test {

class FatalRecorder {
public:
    FatalRecorder()
    {
        gCount = 0;
        gMessage.clear();
        m_Previous = common::SetFatalHandler(&Record);
    }
    ~FatalRecorder() { common::SetFatalHandler(m_Previous); }
    FatalRecorder(const FatalRecorder&) = delete;
    FatalRecorder& operator=(const FatalRecorder&) = delete;

    int Count() const { return gCount; }
    // The last check's message.
    const std::string& Message() const { return gMessage; }

private:
    static void Record(const char*, int, const char* message)
    {
        ++gCount;
        gMessage = message;
    }

    static inline int gCount = 0;
    static inline std::string gMessage;
    common::FatalHandler m_Previous = nullptr;
};

} // namespace velk::test
