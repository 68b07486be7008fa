#pragma once

#include "command/CheckedMutex.h"
#include "scenegraph/SceneGraph.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace velk::test {

// An attribute read as the command layer reads it, under the scene mutex; a missing attribute fails the test.
template <typename V> V ReadAttribute(const std::string& node, const char* attribute)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    V value {};
    EXPECT_TRUE(scenegraph::SceneGraph::GetInstance()->GetAttributeValue(node, attribute, value)) << attribute;
    return value;
}

// An attribute written under the scene mutex; a missing attribute fails the test.
template <typename V> void WriteAttribute(const std::string& node, const char* attribute, const V& value)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    EXPECT_TRUE(scenegraph::SceneGraph::GetInstance()->SetAttributeValue(node, attribute, value)) << attribute;
}

} // namespace velk::test
