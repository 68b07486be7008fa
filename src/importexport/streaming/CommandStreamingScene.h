#pragma once

#include "importexport/streaming/StreamingScene.h"

#include <atomic>

namespace velk::importexport {

// The streaming server's scene: the command layer's queries and commands, the JSON command engine and the
// usage-event sink.
class CommandStreamingScene : public StreamingScene {
public:
    std::vector<std::string> GetJoints() override;
    std::string GetName(const std::string& uuid) override;
    std::string GetJointByName(const std::string& name) override;
    bool GetRestPose(std::vector<std::string>& names, std::vector<maths::Quaternion>& rotations) override;
    maths::Matrix3x3 GetParentWorldRotation(const std::string& uuid) override;
    JointState GetJointState(const std::string& uuid) override;
    bool IsSelected(const std::string& uuid) override;
    streaming::JointEntry GetStreamingTransform(
        const std::string& uuid, const maths::Quaternion& orient, const maths::Matrix3x3& reference) override;
    void SetJointsValues(const std::vector<streaming::ReceivedJoint>& joints) override;
    void SetStreamingJointOrientMode(int mode) override;
    void ExecuteJsonText(const QString& text) override;
    void SendUsageEvent(const QString& category, const QString& action) override;

    int GetStreamingFPS() override;
    bool GetStreamInactive() override;
    bool GetSendInactive() override;
    int GetJointOrientMode() override;
    double GetFbxImportScaling() override;
    bool TakeStoodBack() override;

private:
    // Runs `read` under the scene mutex unless the scene's long operations refuse this thread a read; then
    // remembers that it stood back and answers `fallback`.
    template <typename Read, typename V> V ReadScene(Read&& read, V fallback);

    std::atomic<bool> m_StoodBack { false };
};

} // namespace velk::importexport
