#pragma once

#include "command/AnimLayerImpl.h"

#include <string>
#include <vector>

namespace velk::command {

// The public animation-layer commands: each locks the scene mutex around its worker of AnimLayerImpl, then
// creates the undo version and emits its signals outside the mutex. Never call one while holding the mutex.
class AnimLayer {
public:
    // Layers. None of them requests a redraw.
    static std::string CreateNew(const std::string& name);
    static std::string Select(const std::string& layerUuid);
    static std::vector<std::string> GetAll();
    static std::vector<std::string> GetAllSorted();
    static std::string GetCurrent();
    static bool IsCurrent(const std::string& layerUuid);
    static int GetBlendingType(const std::string& layerUuid);
    static int SetBlendingType(const std::string& layerUuid, int blendingType);
    static double GetWeight(const std::string& layerUuid);
    static double SetWeight(const std::string& layerUuid, double weight);
    static int GetLevel(const std::string& layerUuid);

    // Keys the selection at the current frame into the current layer: always one undo step and
    // timelineKeysChanged, also when the layer refuses keys. The number of keys made.
    static int KeySelected();

    // Keys of the timeline. None of these creates an undo version: the deletion joins the next one.
    static AnimLayerImpl::KeyframeMap GetKeyframes();
    static std::vector<std::string> GetKeys(const std::string& curveUuid);
    static bool IsKeySelected(const std::string& keyUuid);
    static void SelectKeyframe(const std::vector<std::string>& keyUuids, bool eraseGroup, bool toggleIfSelected);
    static void DeselectKeyframe(const std::vector<std::string>& keyUuids);
    static void DeselectAllKeys();
    static void DeleteSelectedKeys();
};

} // namespace velk::command
