#pragma once

#include <cstdlib>
#include <string>

namespace velk::test {

// Sets an environment variable for a test's length, and restores what was there.
class VariableScope {
public:
    VariableScope(const char* name, const std::string& value)
        : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_Had = previous != nullptr;
        m_Previous = m_Had ? previous : "";
        ::setenv(name, value.c_str(), 1);
    }
    ~VariableScope()
    {
        if (m_Had) {
            ::setenv(m_Name, m_Previous.c_str(), 1);
        } else {
            ::unsetenv(m_Name);
        }
    }
    VariableScope(const VariableScope&) = delete;
    VariableScope& operator=(const VariableScope&) = delete;

private:
    const char* m_Name;
    bool m_Had = false;
    std::string m_Previous;
};

} // namespace velk::test
