// A scene document as the open and merge commands read it, then its node entries as the undo history and the
// sketch state replay them, then the scene written again.

#include "FuzzSupport.h"

#include "command/logger/Logger.h"
#include "scenegraph/SGBaseAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>

using velk::scenegraph::SceneGraph;

namespace {

// Every node and attribute is found under its own identity: a document must never make one unreachable.
void CheckRegistry(SceneGraph& graph)
{
    for (const std::string& uuid : graph.GetAllNodeUuids()) {
        velk::scenegraph::SGBaseNode* node = graph.GetNode(uuid);
        if (node == nullptr || node->GetUuid() != uuid) {
            std::abort();
        }
        for (const auto& entry : node->GetAttributes()) {
            if (graph.GetAttribute(entry.second->GetUuid()) != entry.second) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::IsolateProcess();
    static QCoreApplication application(*argc, *argv);
    velk::command::gLogger.SetLogFolder(QString::fromStdString(velk::fuzz::PrivateFolder()));
    velk::command::gLogger.Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!document.isObject()) {
        return 0;
    }
    SceneGraph* graph = SceneGraph::GetInstance();
    graph->Reset();
    graph->FromJsonDocument(document, true);
    graph->FromJsonDocument(document, false);
    for (const QJsonValue& entry : document.object().value("Nodes").toArray()) {
        const QJsonObject node = entry.toObject();
        graph->CreateNodeFromJson(node.value("uuid").toString().toStdString(), node);
    }
    graph->RestorePendingConnections();
    CheckRegistry(*graph);
    graph->CommitDiff();
    graph->Undo();
    graph->Redo();
    CheckRegistry(*graph);
    graph->ToJsonDocument();

    graph->Clear();
    graph->ResetUndoBaseline();
    graph->ClearPendingConnections();
    return 0;
}
