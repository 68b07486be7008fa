#pragma once

// Node helpers for scene-graph tests, taken in as a second base of the test fixture: nodes registered in the
// scene graph (the fixture that empties the graph frees them), typed reads and writes of attributes by name,
// and keys joined to curves. An attribute missing, or not of the asked type, fails the test and is named.
//
// Use it with the scene-graph library linked (velk_scenegraph).

#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::test {

class NodeAccess {
protected:
    template <class Node> static Node* Add(Node* node)
    {
        scenegraph::SceneGraph::GetInstance()->RegisterNode(node);
        return node;
    }

    template <typename T> static T Get(scenegraph::SGBaseNode* node, const std::string& name)
    {
        auto* attribute = dynamic_cast<scenegraph::SGAttribute<T>*>(node->GetAttribute(name));
        EXPECT_NE(attribute, nullptr) << name;
        return attribute != nullptr ? attribute->GetValue() : T();
    }

    template <typename T> static void Set(scenegraph::SGBaseNode* node, const std::string& name, const T& value)
    {
        auto* attribute = dynamic_cast<scenegraph::SGAttribute<T>*>(node->GetAttribute(name));
        ASSERT_NE(attribute, nullptr) << name;
        attribute->SetValue(value);
    }

    // The key node's `Self` to the curve's `ControlPoints` hub, as the animation commands join them.
    static bool Connect(scenegraph::SGBaseNode* key, scenegraph::SGBaseNode* curve)
    {
        return scenegraph::SceneGraph::GetInstance()->Connect(
            key->GetUuid(), "Self", curve->GetUuid(), "ControlPoints");
    }
};

} // namespace velk::test
