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
    // Both false when the retime stood back (a long operation holds the scene), which changed nothing.
    static bool SetTime(const std::vector<std::string>& keyUuids, double frame);
    // The press of a drag of keys along the timeline; false when it stood back, and its moves and release then do
    // too.
    static bool StartTimeDrag();
    // A move of a drag: the drag is one undo step, which EndTimeDrag closes at the release.
    static bool SetTimeInDrag(const std::vector<std::string>& keyUuids, double frame);
    // The release: its undo step when the drag `moved` keys. False when the drag's start stood back (nothing
    // moved) or no version was made.
    static bool EndTimeDrag(bool moved);

    static std::string GetAnimatedNode(const std::string& keyUuid);
};

} // namespace velk::command
