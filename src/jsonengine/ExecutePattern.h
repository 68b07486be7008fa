#pragma once

#include "jsonengine/Callback.h"

#include <string>

namespace velk::jsonengine {

// The execute of a command with one key: look the key up (absent: the failed reply with `missingText`), read
// it with `Reading` (a text that does not read: the failed reply naming the key; nothing is called), then
// answer the success reply with what `answer` makes of the value: the command-layer call and the response form.
template <typename Reading, typename Answer>
std::string ExecuteOneKey(
    const Callback& command, const Parameters& parameters, const char* key, const char* missingText, Answer&& answer)
{
    const auto found = parameters.find(key);
    if (found == parameters.end()) {
        return command.Reply(false, missingText);
    }
    typename Reading::Value value {};
    if (!Reading::Read(found->second, value)) {
        return command.Reply(false, Reading::Invalid(key));
    }
    return command.Reply(true, answer(value));
}

// Calls a command-layer setter with a value read by an integer reading, converted to the setter's own argument
// type (an enumeration, an unsigned or an int).
template <typename Result, typename Argument, typename Value> Result CallWith(Result (*setter)(Argument), Value value)
{
    return setter(static_cast<Argument>(value));
}

} // namespace velk::jsonengine
