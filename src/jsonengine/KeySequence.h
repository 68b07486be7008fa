#pragma once

#include "jsonengine/Callback.h"
#include "jsonengine/Readings.h"

#include <cmath>
#include <string>

namespace velk::jsonengine {

// The execute of a command with several keys: each key is looked up and read in the command's order, and the
// first one that is absent or does not read ends the command with its failed reply; later keys are not looked at
// and the command layer is not called.
//
//     KeySequence keys(*this, parameters);
//     int x = 0;
//     int y = 0;
//     if (!keys.Read<Integer>("x", "could not find x", x) || !keys.Read<Integer>("y", "could not find y", y)) {
//         return keys.Failure();
//     }
class KeySequence {
public:
    KeySequence(const Callback& command, const Parameters& parameters)
        : m_Command(command)
        , m_Parameters(parameters)
    {
    }

    template <typename Reading> bool Read(const char* key, const char* missingText, typename Reading::Value& value)
    {
        const auto found = m_Parameters.find(key);
        if (found == m_Parameters.end()) {
            m_Failure = m_Command.Reply(false, missingText);
            return false;
        }
        if (!Reading::Read(found->second, value)) {
            m_Failure = m_Command.Reply(false, Reading::Invalid(key));
            return false;
        }
        return true;
    }

    // The failed reply of the key that stopped the sequence.
    const std::string& Failure() const { return m_Failure; }

private:
    const Callback& m_Command;
    const Parameters& m_Parameters;
    std::string m_Failure;
};

// A decimal that must be finite: moves and line ends take their values as positions, where NaN or an infinity
// would spread through every transform below them.
struct FiniteDecimal {
    using Value = double;
    static bool Read(const std::string& text, Value& value)
    {
        value = ReadDecimal(text);
        return std::isfinite(value);
    }
    static std::string Invalid(const std::string& key) { return key + " is not a number"; }
};

} // namespace velk::jsonengine
