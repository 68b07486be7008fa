// The developer dump of the undo history, kept apart from the command functions it has nothing in common with.
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "maths/QuatExpMap.h"
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/SceneGraph.h"

#include <QJsonArray>

#include <iostream>
#include <string>
#include <vector>

namespace velk::command {

namespace {

using Operations = std::vector<scenegraph::SGDiffOperation>;

// 110 characters wide: 40 signs, 10 blanks, 10 of title, 10 blanks, 40 signs.
const std::string kBanner
    = std::string(40, '=') + std::string(10, ' ') + "UNDO QUEUE" + std::string(10, ' ') + std::string(40, '=');

// The count covers all operations, but details appear only for LocalRotation attributes of Joint
// nodes, so "# undos: 5" may be followed by no LR line.
void PrintOperations(const char* label, const Operations& operations)
{
    std::cout << label << operations.size() << std::endl;
    for (const scenegraph::SGDiffOperation& operation : operations) {
        const QJsonObject node = operation.GetNodeData();
        if (node.value("type").toString() != QLatin1String("Joint")) {
            continue;
        }
        for (const QJsonValue& entry : node.value("attributes").toArray()) {
            const QJsonObject attribute = entry.toObject();
            if (attribute.value("name").toString() != QLatin1String("LocalRotation")) {
                continue;
            }
            const QJsonArray v = attribute.value("value").toArray();
            // The attribute holds three exponential map numbers; they are converted so that the
            // dump shows x, y, z, w.
            const maths::Quaternion q
                = maths::QuatExpMap(maths::Real3(v.at(0).toDouble(), v.at(1).toDouble(), v.at(2).toDouble()))
                      .GetQuaternion();
            std::cout << "LR = [" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << "]" << std::endl;
        }
    }
}

} // namespace

void Scene::PrintUndoFromHead()
{
    CommandRunner::Query([] {
        scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
        std::cout << kBanner << std::endl;
        std::string diff;
        // If this read leaves diff untouched, it is still empty and only the two banners are
        // printed.
        graph->GetAttributeValue<std::string>(graph->GetHeadUuid(), "PointedDiff", diff);
        // Walks from the diff the head points at through its ancestors, until a parent is empty or
        // names no existing node.
        while (!diff.empty() && graph->NodeExists(diff)) {
            std::cout << std::string(20, '=') << std::string(10, ' ') << "Diff: " << diff << std::endl;
            // Fresh on every pass: if "Parent" is not read, the empty string ends the walk. A
            // string kept from the pass before would equal diff and repeat it forever.
            std::string parent;
            std::vector<std::string> children;
            Operations undos;
            Operations redos;
            graph->GetAttributeValue(diff, "Parent", parent);
            graph->GetAttributeValue(diff, "Children", children);
            graph->GetAttributeValue(diff, "Undos", undos);
            graph->GetAttributeValue(diff, "Redos", redos);
            std::cout << "Parent: " << parent << std::endl;
            std::cout << "Children: " << std::endl;
            for (const std::string& child : children) {
                std::cout << child << std::endl;
            }
            PrintOperations("# undos: ", undos);
            PrintOperations("# redos: ", redos);
            diff = parent;
        }
        std::cout << kBanner << std::endl;
        return true;
    });
}

} // namespace velk::command
