#pragma once

#include "jsonengine/Callback.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace velk::jsonengine {

// A key a command cannot run without, with the failed reply's text when it is absent.
struct RequiredKey {
    const char* key;
    const char* missingText;
};

// Looks the keys up in the command's order. All present: fills `texts` with their texts, in the same order,
// and returns true. Otherwise sets `failure` to the failed reply for the first absent key and returns false.
// A present key counts whatever its text, the empty text included.
template <std::size_t N>
bool FindRequiredKeys(const Callback& command, const Parameters& parameters, const std::array<RequiredKey, N>& keys,
    std::array<const std::string*, N>& texts, std::string& failure)
{
    for (std::size_t i = 0; i < N; ++i) {
        const auto found = parameters.find(keys[i].key);
        if (found == parameters.end()) {
            failure = command.Reply(false, keys[i].missingText);
            return false;
        }
        texts[i] = &found->second;
    }
    return true;
}

// Several node uuids as one response text: "[", the uuids joined by ",", "]"; "[]" when there is none. Not a
// JSON array: no quotes, no blanks.
std::string UuidListResponse(const std::vector<std::string>& uuids);

} // namespace velk::jsonengine
