#pragma once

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
};

} // namespace velk::command
