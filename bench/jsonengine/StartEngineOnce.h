#pragma once

#include "jsonengine/JsonEngine.h"
#include "support/TestEnvironment.h"

#include <QString>

#include <mutex>

namespace velk::bench {

// The first text creates the engine, whose one-time start opens the log: in a private home, not the user's.
inline void StartEngineOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        test::IsolateUserFolders();
        jsonengine::ExecutionStatus status;
        jsonengine::ExecuteJsonText(QStringLiteral("{}"), status);
    });
}

} // namespace velk::bench
