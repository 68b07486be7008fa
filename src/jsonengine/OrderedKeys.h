#pragma once

#include "jsonengine/Callback.h"

#include <string>

namespace velk::jsonengine {

// The execute steps of a command with several keys: each key is looked up and read in the command's order,
// before the next one is looked at. The first key that is absent, or whose text does not read, ends the
// walk: every later lookup answers false and Failure() holds the failed reply (the key's missing text, or the
// reading's text naming it). Nothing reaches the command layer before every key was read.
class OrderedKeys {
public:
    OrderedKeys(const Callback& command, const Parameters& parameters)
        : m_Command(command)
        , m_Parameters(parameters)
    {
    }

    // The text unchanged.
    bool Text(const char* key, const char* missingText, std::string& value)
    {
        const std::string* text = Find(key, missingText);
        if (text == nullptr) {
            return false;
        }
        value = *text;
        return true;
    }

    // Only the key's presence counts; its text is not read.
    bool Present(const char* key, const char* missingText) { return Find(key, missingText) != nullptr; }

    template <typename Reading> bool Read(const char* key, const char* missingText, typename Reading::Value& value)
    {
        const std::string* text = Find(key, missingText);
        if (text == nullptr) {
            return false;
        }
        if (!Reading::Read(*text, value)) {
            m_Failure = m_Command.Reply(false, Reading::Invalid(key));
            return false;
        }
        return true;
    }

    // The failed reply of the key that ended the walk.
    const std::string& Failure() const { return m_Failure; }

private:
    const std::string* Find(const char* key, const char* missingText)
    {
        if (!m_Failure.empty()) {
            return nullptr;
        }
        const auto found = m_Parameters.find(key);
        if (found == m_Parameters.end()) {
            m_Failure = m_Command.Reply(false, missingText);
            return nullptr;
        }
        return &found->second;
    }

    const Callback& m_Command;
    const Parameters& m_Parameters;
    std::string m_Failure;
};

} // namespace velk::jsonengine
