#pragma once

#include "scene/BaseNode.h"

#include <string>

namespace velk::motionedit {

// An animation layer: how its curves blend with the layers below, with which weight, at which level.
class AnimLayer : public scene::BaseNode {
public:
    enum BlendingType : int { Ignore = 0, Override = 1, Additive = 2 };

    // Takes its level from a process-wide counter, which every new layer advances.
    explicit AnimLayer(const std::string& name);

    int GetBlendingType() const { return m_BlendingType; }
    void SetBlendingType(int type) { m_BlendingType = type; }
    double GetWeight() const { return m_Weight; }
    void SetWeight(double weight) { m_Weight = weight; }
    int GetLevel() const { return m_Level; }
    void SetLevel(int level) { m_Level = level; }

    // The next layer made gets level 0. Not locked: layers are made under the scene mutex.
    static void ResetLevelCounter();

private:
    int m_BlendingType = Additive;
    double m_Weight = 100.0;
    int m_Level;
};

// The same reset for callers that name it as a free function.
inline void ResetAnimLayerLevelCounter()
{
    AnimLayer::ResetLevelCounter();
}

} // namespace velk::motionedit
