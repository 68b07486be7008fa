#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <QJsonObject>

#include <string>
#include <vector>

namespace velk::command {

// The public node commands: each locks the scene mutex around its worker of NodeImpl, then takes its
// follow-up steps outside the mutex. A uuid that names no node is reported as a Warning and answered with
// the neutral result.
class Node {
public:
    static bool Exists(const std::string& uuid);
    static std::string GetName(const std::string& uuid);
    static std::string GetType(const std::string& uuid);
    static int GetTypeId(const std::string& uuid);
    static QJsonObject GetInfos(const std::string& uuid);
    static QJsonObject GetAttributeInfos(const std::string& uuid, const std::string& attributeName);
    static std::vector<std::string> GetConnectedNodes(
        const std::string& uuid, const std::string& attributeName, const std::string& otherAttributeName);
    static std::vector<std::string> GetAnimCurves(const std::string& uuid);
    static bool IsSelected(const std::string& uuid);

    // Renaming closes an undo step and emits nodeNameChanged; the flags emit their signal only. A flag setter
    // given a uuid that names no node, or a node without the flag (uuids come from JSON, scripts and peers),
    // reports a Warning and answers false, with nothing written and no signal.
    static std::string SetName(const std::string& uuid, const std::string& name);
    static bool SetActive(const std::string& uuid, bool active);
    static bool SetVisible(const std::string& uuid, bool visible);
    // Any attribute from its text form, recorded for the next undo version; no signal. A rotation whose text is no
    // finite rotation is refused with a Warning, whose first text `refusal` receives.
    static bool SetAttributeValue(const std::string& uuid, const std::string& attributeName, const std::string& value,
        std::string* refusal = nullptr);

    // Transforms; space 0 world, 1 local, 2 screen, 3 parent, -1 the tool's space.
    static std::vector<std::string> GetUpstreamTransformNode(const std::vector<std::string>& uuids);
    static maths::QuatExpMap GetRotation(const std::string& uuid, int space);
    static maths::Real3 GetTranslation(const std::string& uuid, int space);
    static void SetRotation(const std::string& uuid, const maths::QuatExpMap& rotation, int space);
    static void SetTranslation(const std::string& uuid, const maths::Real3& translation, int space);
    static int SetRotationOrder(const std::string& uuid, unsigned order);
};

} // namespace velk::command
