#pragma once

// A harness with reads and writes of attribute values under the scene mutex, for tests that look at the
// graph between commands, and the joint of a name as the commands find it.

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "scenegraph/SceneGraph.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace velk::test {

template <typename Harness> class LockedValues : public Harness {
protected:
    template <typename V> V Value(const std::string& uuid, const char* attribute) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        V value = V();
        const bool found = this->m_Graph->GetAttributeValue(uuid, attribute, value);
        EXPECT_TRUE(found) << attribute;
        return found ? value : V();
    }

    template <typename V> void SetValue(const std::string& uuid, const char* attribute, const V& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        EXPECT_TRUE(this->m_Graph->SetAttributeValue(uuid, attribute, value)) << attribute;
    }
};

// Apart, because a member named Joint hides the command class of that name in the tests' bodies.
template <typename Harness> class LockedValuesAndJoints : public LockedValues<Harness> {
protected:
    std::string Joint(const std::string& name)
    {
        return command::CommandRunner::Query([&name] { return command::SceneImpl::GetJointByName(name); });
    }
};

} // namespace velk::test
