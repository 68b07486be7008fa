#pragma once

// A table of setting commands run through their public functions: each case names what the caller sees
// afterwards (the result, the value stored, the Warning, and the bus in order, where "sceneModified" stands
// for the undo version and "glViewportChanged" for the redraw request).

#include "command/CheckedMutex.h"
#include "command/SettingSetter.h"
#include "scene/Color.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace velk::test {

inline std::string Text(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

inline std::string Text(const scene::Color& c)
{
    return Text(c.GetR()) + " " + Text(c.GetG()) + " " + Text(c.GetB()) + " " + Text(c.GetA());
}

template <typename E> std::string EnumText(E value)
{
    return Text(static_cast<double>(static_cast<int>(value)));
}

const std::vector<std::string> kNoSignals;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

struct SettingCase {
    SettingCase(const char* label_, std::function<std::string()> call_, std::string result_,
        std::vector<std::string> bus_, const char* warning_ = nullptr, std::function<std::string()> stored_ = nullptr,
        std::string storedValue_ = std::string())
        : label(label_)
        , call(std::move(call_))
        , result(std::move(result_))
        , bus(std::move(bus_))
        , warning(warning_)
        , stored(std::move(stored_))
        , storedValue(std::move(storedValue_))
    {
    }

    const char* label;
    std::function<std::string()> call; // the public function, its result as text
    std::string result;
    std::vector<std::string> bus; // signals in order
    const char* warning; // a text of the one Warning expected, nullptr for none
    std::function<std::string()> stored; // read back afterwards, when given
    std::string storedValue;
};

class SettingsHarness : public CommandHarness {
protected:
    template <typename V> V Stored(const std::string& node, const char* attribute)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SettingSetter::Read(node, attribute, V {});
    }

    template <typename V> void Store(const std::string& node, const char* attribute, const V& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(command::SettingSetter::Write(node, attribute, value)) << attribute;
    }

    void Run(const std::vector<SettingCase>& cases)
    {
        for (const SettingCase& c : cases) {
            {
                std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
                m_Graph->SetModified(false);
            }
            m_Bus->Clear();
            EXPECT_EQ(c.call(), c.result) << c.label;
            EXPECT_EQ(m_Bus->Signals(), c.bus) << c.label;
            const std::vector<std::string> reports = m_Bus->Reports();
            if (c.warning == nullptr) {
                EXPECT_TRUE(reports.empty()) << c.label << ": " << (reports.empty() ? "" : reports.front());
            } else {
                ASSERT_EQ(reports.size(), 1U) << c.label;
                EXPECT_NE(reports.front().find(c.warning), std::string::npos) << c.label << ": " << reports.front();
                EXPECT_NE(reports.front().find("orange"), std::string::npos) << c.label << " is a Warning";
            }
            if (c.stored) {
                EXPECT_EQ(c.stored(), c.storedValue) << c.label;
            }
        }
    }
};

} // namespace velk::test
