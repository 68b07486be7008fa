#pragma once

#include <string>
#include <vector>

namespace velk::command {

// The public key-property commands: each locks the scene mutex around its worker of KeyImpl; an accepted
// change is one undo step. Signals and redraws follow outside the mutex. Never call one while holding it.
class Key {
public:
    static double GetTension(const std::string& keyUuid);
    static double GetContinuity(const std::string& keyUuid);
    static double GetBias(const std::string& keyUuid);
    static double SetTension(const std::string& keyUuid, double value);
    static double SetContinuity(const std::string& keyUuid, double value);
    static double SetBias(const std::string& keyUuid, double value);

    static int GetXTangentMode(const std::string& keyUuid);
    static int GetYTangentMode(const std::string& keyUuid);
    static int GetZTangentMode(const std::string& keyUuid);
    static int SetXTangentMode(const std::string& keyUuid, int mode);
    static int SetYTangentMode(const std::string& keyUuid, int mode);
    static int SetZTangentMode(const std::string& keyUuid, int mode);
    static int SetSelectedKeysXTangentMode(const std::vector<std::string>& keyUuids, int mode);
    static int SetSelectedKeysYTangentMode(const std::vector<std::string>& keyUuids, int mode);
    static int SetSelectedKeysZTangentMode(const std::vector<std::string>& keyUuids, int mode);

    static void SetSelectedKeysLeader(const std::string& keyUuid);
    static void SetTime(const std::vector<std::string>& keyUuids, double frame);
    // A move of a drag: the drag is one undo step, which the caller closes with Scene::CreateVersion at the
    // release, as the end of every drag does.
    static void SetTimeInDrag(const std::vector<std::string>& keyUuids, double frame);

    static std::string GetAnimatedNode(const std::string& keyUuid);
};

} // namespace velk::command
