#pragma once

#include "command/logger/Logger.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace velk::scenegraph::test {

// The timeline values a time node publishes, enough for the solver's frame window (playback 0 to `lastFrame`).
class TimeStub : public SGBaseNode {
public:
    explicit TimeStub(double lastFrame)
        : SGBaseNode(scene::NodeTypes::Time, "defaultTime", false)
    {
        AddAttribute<double>("PlaybackStartFrame", AttributeKind::Input, 0.0);
        AddAttribute<double>("PlaybackEndFrame", AttributeKind::Input, lastFrame);
        AddAttribute<double>("CurrentFrame", AttributeKind::Input, 0.0);
        AddAttribute<double>("Snapping", AttributeKind::Input, 1.0);
    }
    bool UpdateInternals() override { return true; }
    bool Process() override { return true; }
    std::string GetName() override { return "defaultTime"; }
};

// A node with one double input "In", one double output "Out" = In + 1, and counters of what the graph did to it.
class CountingNode : public SGBaseNode {
public:
    explicit CountingNode(const std::string& name, bool undoTracked = false, int nodeType = scene::NodeTypes::Node)
        : SGBaseNode(nodeType, name, undoTracked)
        , m_Name(name)
    {
        AddAttribute<double>("In", AttributeKind::Input, 0.0);
        AddAttribute<double>("Out", AttributeKind::Output, 0.0);
    }

    bool UpdateInternals() override { return true; }
    bool Process() override
    {
        ++evaluations;
        Typed<double>("Out")->SetValue(Typed<double>("In")->GetValue() + 1.0);
        CopyParentTransform();
        return true;
    }
    std::string GetName() override { return m_Name; }
    void OnInputConnected(SGBaseAttribute* attribute) override { connected.push_back(attribute->GetName()); }
    void OnInputDisconnected(SGBaseAttribute* attribute) override { disconnected.push_back(attribute->GetName()); }

    template <typename T> SGAttribute<T>* Typed(const std::string& name)
    {
        return dynamic_cast<SGAttribute<T>*>(GetAttribute(name));
    }

    int evaluations = 0;
    std::vector<std::string> connected;
    std::vector<std::string> disconnected;

private:
    std::string m_Name;
};

// Each test starts from an empty scene graph and a fresh log file in a private folder, and leaves no node behind.
class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("sglog")));
        command::gLogger.Initialize();
        m_Graph = SceneGraph::GetInstance();
        m_Graph->SetChanged(false);
    }

    void TearDown() override
    {
        for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
            SGBaseNode* node = m_Graph->GetNode(uuid);
            if (node != nullptr) {
                m_Graph->UnregisterNode(node);
                delete node;
            }
        }
        for (SGBaseNode* node : m_Unregistered) {
            delete node;
        }
        m_Graph->ClearPendingConnections();
        // With no node left, this forgets every record the test made.
        m_Graph->ResetUndoBaseline();
        command::gLogger.Close();
    }

    // A registered node owned by the scene graph (deleted at the end of the test).
    CountingNode* AddNode(const std::string& name, bool undoTracked = false, int nodeType = scene::NodeTypes::Node)
    {
        auto* node = new CountingNode(name, undoTracked, nodeType);
        m_Graph->RegisterNode(node);
        return node;
    }

    static std::string LogText()
    {
        QFile file(command::gLogger.GetLogFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::string();
        }
        return QString::fromUtf8(file.readAll()).toStdString();
    }

    static std::vector<std::string> Sorted(std::vector<std::string> values)
    {
        std::sort(values.begin(), values.end());
        return values;
    }

    SceneGraph* m_Graph = nullptr;
    std::vector<SGBaseNode*> m_Unregistered;
};

} // namespace velk::scenegraph::test
