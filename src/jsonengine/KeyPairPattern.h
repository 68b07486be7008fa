#pragma once

#include "jsonengine/Callback.h"

#include <string>

namespace velk::jsonengine {

// The execute of a command with two keys, the second looked up only once the first was found and read: a
// pointer position, a drag delta. Either key absent gives the failed reply with its own missing text; a text
// that does not read gives the failed reply naming its key, and nothing is called. Otherwise the success reply
// with what `answer` makes of the two values.
template <typename FirstReading, typename SecondReading, typename Answer>
std::string ExecuteKeyPair(const Callback& command, const Parameters& parameters, const char* firstKey,
    const char* firstMissingText, const char* secondKey, const char* secondMissingText, Answer&& answer)
{
    const auto first = parameters.find(firstKey);
    if (first == parameters.end()) {
        return command.Reply(false, firstMissingText);
    }
    typename FirstReading::Value firstValue {};
    if (!FirstReading::Read(first->second, firstValue)) {
        return command.Reply(false, FirstReading::Invalid(firstKey));
    }
    const auto second = parameters.find(secondKey);
    if (second == parameters.end()) {
        return command.Reply(false, secondMissingText);
    }
    typename SecondReading::Value secondValue {};
    if (!SecondReading::Read(second->second, secondValue)) {
        return command.Reply(false, SecondReading::Invalid(secondKey));
    }
    return command.Reply(true, answer(firstValue, secondValue));
}

} // namespace velk::jsonengine
