#pragma once

#include "command/CommandStatus.h"

#include <string>

namespace velk::command {

// How a setting compares the requested value with the stored one.
enum class SettingEquality {
    Exact,
    Tolerance, // doubles within an absolute 1e-05, colours per component (Color::operator==)
    Never, // every accepted value is written, equal or not
};

// What becomes of a value that is not a number (a double, or a colour with such a component).
enum class SettingNaN {
    Refuse, // with the record's message pair
    RefuseSilently,
    Accept, // the value goes on to the record's own rule
};

// One setting command as data: the attribute it writes and the rules that tell how. The worker of every
// setter runs the same steps on its record (SettingSetter::Set), so the commands differ only here.
template <typename V> struct SettingRecord {
    const char* attribute = nullptr;
    // Refuses a value besides NaN; reads what else it needs from the node (nullptr: every value passes).
    bool (*refuses)(const std::string& node, const V& value) = nullptr;
    // The Warning pair of a refusal; no error text means the refusal is silent.
    const char* error = nullptr;
    const char* solution = nullptr;
    SettingNaN nan = SettingNaN::Refuse;
    SettingEquality equality = SettingEquality::Exact;
    CommandStatus equalStatus = status::Unchanged;
    // The equality test runs before the refusal rule (a value equal to the stored one is never refused).
    bool compareFirst = false;
    // Turns the accepted request into the value stored (a frame snapped to the timeline), before comparing.
    V (*adjust)(const std::string& node, const V& value) = nullptr;
    // Further writes after the attribute changed, each recorded (the timeline's range coupling).
    void (*sideWrites)(const std::string& node, const V& value) = nullptr;

    explicit constexpr SettingRecord(const char* name)
        : attribute(name)
    {
    }
    constexpr SettingRecord Refuses(bool (*rule)(const std::string&, const V&), const char* errorText = nullptr,
        const char* solutionText = nullptr) const
    {
        SettingRecord copy = *this;
        copy.refuses = rule;
        copy.error = errorText;
        copy.solution = solutionText;
        return copy;
    }
    constexpr SettingRecord NaN(SettingNaN rule) const
    {
        SettingRecord copy = *this;
        copy.nan = rule;
        return copy;
    }
    constexpr SettingRecord Compare(SettingEquality rule, CommandStatus whenEqual = status::Unchanged) const
    {
        SettingRecord copy = *this;
        copy.equality = rule;
        copy.equalStatus = whenEqual;
        return copy;
    }
    constexpr SettingRecord CompareFirst() const
    {
        SettingRecord copy = *this;
        copy.compareFirst = true;
        return copy;
    }
    constexpr SettingRecord Adjust(V (*rule)(const std::string&, const V&)) const
    {
        SettingRecord copy = *this;
        copy.adjust = rule;
        return copy;
    }
    constexpr SettingRecord Then(void (*writes)(const std::string&, const V&)) const
    {
        SettingRecord copy = *this;
        copy.sideWrites = writes;
        return copy;
    }
};

// The one setter routine of the settings and light commands; the caller holds the scene mutex.
class SettingSetter {
public:
    // Reads the stored value of the record's attribute on `node`, refuses (Warning pair where the record has
    // one, status Rejected), compares (the record's equal status), or writes and records the value (status
    // Changed). The result is the value in effect afterwards. A missing node or attribute writes nothing,
    // leaves the status as it is and gives back the request.
    template <typename V>
    static V Set(const SettingRecord<V>& record, const std::string& node, const V& value, CommandStatus& status);

    // The stored value, or `fallback` when the node or the attribute is missing.
    template <typename V> static V Read(const std::string& node, const char* attribute, const V& fallback);
    // Writes and records; false when the node or the attribute is missing.
    template <typename V> static bool Write(const std::string& node, const char* attribute, const V& value);
};

} // namespace velk::command
