#pragma once

#include "jsonengine/Callback.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"

#include <cstddef>
#include <string>

namespace velk::jsonengine {

// A text used as received (a uuid, a name): every text reads, the empty one included.
struct VerbatimText {
    using Value = std::string;
    static bool Read(const std::string& text, Value& value)
    {
        value = text;
        return true;
    }
    static std::string Invalid(const std::string&) { return std::string(); }
};

// The execute of a command on one node: "uuid" first (absent: the failed reply with `uuidMissingText`), then
// one value key as ExecuteOneKey reads it; `answer` gets the uuid text and the value.
template <typename Reading, typename Answer>
std::string ExecuteUuidAndKey(const Callback& command, const Parameters& parameters, const char* uuidMissingText,
    const char* key, const char* missingText, Answer&& answer)
{
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return command.Reply(false, uuidMissingText);
    }
    return ExecuteOneKey<Reading>(command, parameters, key, missingText,
        [&](const typename Reading::Value& value) { return answer(uuid->second, value); });
}

// A key read as a decimal, with the failed reply's text when it is absent.
struct DecimalKey {
    const char* key;
    const char* missingText;
};

// Looks the keys up in order and reads each as a decimal right after finding it. The missing text of the first
// absent key, or null when every key was found and `values` holds them all.
template <std::size_t N>
const char* ReadDecimalKeys(const Parameters& parameters, const DecimalKey (&keys)[N], double (&values)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        const auto found = parameters.find(keys[i].key);
        if (found == parameters.end()) {
            return keys[i].missingText;
        }
        Decimal::Read(found->second, values[i]);
    }
    return nullptr;
}

} // namespace velk::jsonengine
