/*
 * Gives the import tests a fixture that writes model files into a folder of their own and looks at
 * what the import left in the scene graph. A test writes a file, imports it itself, turns a type
 * and name into a uuid with Node and reads that node's attributes with Value. The graph accessors
 * lock the scene mutex for one call and let it go on return, so two calls in a row are two
 * separate looks at the scene.
 */
#pragma once

// The command layer with the FBX importer installed, a private folder for the files the tests write, and
// reads of the imported nodes under the scene mutex.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/fbx/FbxLoaders.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/FbxTextScene.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk::test {

class FbxImportHarness : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        importexport::InstallFbxLoaders();
        m_Dir = MakeTempDir("fbximport");
    }

    // Usable once SetUp has filled m_Dir, so a derived fixture calls this SetUp before it writes
    // files.
    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    std::string Write(const FbxTextScene& scene, const std::string& name) const
    {
        const std::string path = PathOf(name);
        // A failed write is recorded without stopping the test, which goes on with the path.
        EXPECT_TRUE(scene.Write(path));
        return path;
    }

    // The uuid of the node of that type and name, "" when there is none.
    std::string Node(int type, const std::string& name) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetNodeUuidByName(type, name);
    }

    template <typename T> T Value(const std::string& uuid, const char* attribute) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // Value-initialised, so that a failed read, which does not end the test, hands the checks
        // no indeterminate number.
        T value {};
        EXPECT_TRUE(m_Graph->GetAttributeValue(uuid, attribute, value)) << attribute;
        return value;
    }

    template <typename T> void SetValue(const std::string& uuid, const char* attribute, const T& value)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        EXPECT_TRUE(m_Graph->SetAttributeValue(uuid, attribute, value)) << attribute;
    }

    std::vector<std::string> NodesOfType(int type) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetNodesOfType(type);
    }

    // Every node uuid of the scene.
    std::set<std::string> AllNodes() const
    {
        std::set<std::string> all;
        // Covers the type numbers 0 to 63. NodesOfType takes the mutex itself, so it is not held
        // here.
        for (int type = 0; type < 64; ++type) {
            for (const std::string& uuid : NodesOfType(type)) {
                all.insert(uuid);
            }
        }
        return all;
    }

    // The uuid to give SetValue for changing an option such as "FbxImportScaling" before an
    // import.
    std::string FbxOptions() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetDefaultFbxOptionsSettings();
    }

    double UnitSystemScale() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetUnitSystemScale();
    }

    std::string m_Dir;
};

} // namespace velk::test
