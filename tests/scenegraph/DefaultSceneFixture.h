#pragma once

#include "command/logger/Logger.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/DocumentSnapshot.h"
#include "support/ImportedCharacter.h"
#include "support/SmallCharacter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::scenegraph::test {

// Each test starts from a freshly built default scene in a private log folder and clears the graph at the end.
class DefaultSceneTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("sgdoclog")));
        command::gLogger.Initialize();
        m_Graph = SceneGraph::GetInstance();
        m_Graph->Reset();
    }

    void TearDown() override
    {
        m_Graph->Clear();
        m_Graph->ResetUndoBaseline();
        command::gLogger.Close();
    }

    // The small character's skeleton under a transform, imported as a model file is; returns the root joint.
    SGBaseNode* ImportCharacter(const std::string& prefix = std::string())
    {
        return velk::test::ImportSmallCharacter(*m_Graph, prefix);
    }

    // A translation curve with `keys` keys in the current layer, driving the joint when `drive` is set.
    std::string Animate(SGBaseNode* joint, int keys, bool drive = true)
    {
        const std::string curve = m_Graph->CreateNode(scene::NodeTypes::TAnimCurve, joint->GetName() + "T");
        m_Graph->SetAttributeValue<std::string>(curve, "AnimLayer", m_Graph->GetCurrentAnimLayer());
        for (int k = 0; k < keys; ++k) {
            const std::string key = m_Graph->CreateNode(scene::NodeTypes::TKey, joint->GetName() + "Key");
            m_Graph->SetAttributeValue<double>(key, "KnotValue", 10.0 * k);
            EXPECT_TRUE(m_Graph->Connect(key, "Self", curve, "ControlPoints"));
        }
        if (drive) {
            EXPECT_TRUE(m_Graph->Connect(curve, "CurrentT", joint->GetUuid(), "LocalTranslation"));
        }
        return curve;
    }

    // The small character with translation curves on its hips (4 keys) and left elbow (3 keys), and a barycenter.
    void BuildCurvedCharacter()
    {
        SGBaseNode* hips = ImportCharacter();
        ASSERT_NE(hips, nullptr);
        m_Graph->InitAnimLayers();
        Animate(hips, 4);
        Animate(m_Graph->GetNode(m_Graph->GetNodeUuidByName(scene::NodeTypes::Joint, "LeftElbow")), 3);
        m_Graph->CreateNode(scene::NodeTypes::Barycenter, "Barycenter");
    }

    static QJsonObject Normalised(const QJsonDocument& document) { return velk::test::NormalisedDocument(document); }

    static void ExpectSameDocument(const QJsonObject& expected, const QJsonObject& actual)
    {
        velk::test::ExpectSameDocument(expected, actual);
    }

    static std::vector<std::string> Sorted(std::vector<std::string> values)
    {
        std::sort(values.begin(), values.end());
        return values;
    }

    static std::string LogText()
    {
        QFile file(command::gLogger.GetLogFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::string();
        }
        return QString::fromUtf8(file.readAll()).toStdString();
    }

    // Every node and attribute is registered under its own identity, once.
    void ExpectRegistryConsistent() const
    {
        std::vector<std::string> seenAttributes;
        for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
            SGBaseNode* node = m_Graph->GetNode(uuid);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetUuid(), uuid);
            for (const auto& entry : node->GetAttributes()) {
                EXPECT_EQ(m_Graph->GetAttribute(entry.second->GetUuid()), entry.second)
                    << node->GetName() << "." << entry.first;
                seenAttributes.push_back(entry.second->GetUuid());
            }
        }
        std::sort(seenAttributes.begin(), seenAttributes.end());
        EXPECT_EQ(std::adjacent_find(seenAttributes.begin(), seenAttributes.end()), seenAttributes.end());
    }

    SceneGraph* m_Graph = nullptr;
};

} // namespace velk::scenegraph::test
