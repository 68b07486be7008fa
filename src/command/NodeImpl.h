#pragma once

#include "command/CommandStatus.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <QJsonObject>

#include <string>
#include <vector>

namespace velk::command {

// The workers of the node commands; the caller holds the scene mutex. Queries on a uuid that names no node
// answer the empty value of their result and report nothing: the public functions of Node report it.
class NodeImpl {
public:
    static bool Exists(const std::string& uuid);
    static std::string GetName(const std::string& uuid);
    // The node-type name; "" for a missing node.
    static std::string GetType(const std::string& uuid);
    // The node-type number; 0 for a missing node.
    static int GetTypeId(const std::string& uuid);
    // The node's JSON form; empty for a missing node and for the history's diff and branch nodes.
    static QJsonObject GetInfos(const std::string& uuid);
    static QJsonObject GetAttributeInfos(const std::string& uuid, const std::string& attributeName);
    // The nodes at the other end of the attribute's connections whose attribute is `otherAttributeName` (for
    // an input: the node that feeds it, whatever its attribute).
    static std::vector<std::string> GetConnectedNodes(
        const std::string& uuid, const std::string& attributeName, const std::string& otherAttributeName);
    static std::vector<std::string> GetConnectedAttributes(const std::string& uuid, const std::string& attributeName);
    // The curves of the current layer that drive the node's keyable attributes, in the order of those.
    static std::vector<std::string> GetAnimCurves(const std::string& uuid, CommandStatus& status);
    static std::vector<std::string> GetKeyableAttributes(const std::string& uuid);
    static maths::Real3 GetWorldPosition(const std::string& uuid);
    // Selected in the 3D view or as a key in the curve view.
    static bool IsSelected(const std::string& uuid);

    static std::string SetName(const std::string& uuid, const std::string& name, CommandStatus& status);
    static bool SetActive(const std::string& uuid, bool active, CommandStatus& status);
    static bool SetVisible(const std::string& uuid, bool visible, CommandStatus& status);
    // Any attribute from its text form, recorded. A rotation (QuatExpMap) whose text is no finite rotation is
    // refused with a Warning naming the node; `refusal` then receives what the Warning says happened.
    static bool SetAttributeFromText(
        const std::string& uuid, const std::string& attributeName, const std::string& text, std::string* refusal);

    // Transforms. The node that carries a node's transform: itself for joints, transforms and cameras, the
    // node feeding a pivot's translation, otherwise the node whose world transform is its parent. "" when
    // the node is missing or that node is not exactly one.
    static std::string GetUpstreamTransformNode(const std::string& uuid);
    static std::vector<std::string> GetUpstreamTransformNodes(const std::vector<std::string>& uuids);
    // Space: 0 world, 1 local, 2 screen, 3 parent; -1 the tool's space.
    static maths::QuatExpMap GetRotation(const std::string& uuid, int space);
    static maths::Real3 GetTranslation(const std::string& uuid, int space);
    // The gizmo's frame in the tool's space, at the node's world position.
    static maths::Matrix4x4 GetSpaceTransform(const std::string& uuid);
    static void SetRotation(
        const std::string& uuid, const maths::QuatExpMap& rotation, int space, CommandStatus& status);
    static void SetTranslation(
        const std::string& uuid, const maths::Real3& translation, int space, CommandStatus& status);
    static int SetRotationOrder(const std::string& uuid, unsigned order, CommandStatus& status);

    // For the public functions: false, with a Warning naming `command`, when the uuid names no node or a node
    // whose transform carrier cannot be found.
    static bool CheckNode(const std::string& uuid, const char* command);
    static bool CheckTransformCarrier(const std::string& uuid, const char* command);

    // Picking, tool modes, undo and redo, camera navigation.
    // The node of that type under a view pixel within the tolerance, "" when none; through the renderer.
    static std::string Pick(double x, double y, int nodeType, double tolerance);
    // The 3D view's click and rectangle selection (scene mode 0); the caller holds the scene mutex.
    static std::string SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected);
    static void StartSelectByRect(bool eraseGroup, CommandStatus& status);
    static void SelectByRect(
        double startX, double startY, double endX, double endY, bool drawRect, CommandStatus& status);
};

} // namespace velk::command
