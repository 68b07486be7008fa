#pragma once

#include "maths/Real3.h"
#include "renderer/RdNodeClass.h"

#include <string>
#include <vector>

namespace velk::renderer {

// The renderer's copy of an animation curve, plotted in the curve view while a node it drives is selected.
class AncurveClass : public RdNodeClass {
public:
    struct Key {
        int manipulationMode = 0;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        float time = 0.0f;
        bool inViewSelection = false;
    };

    AncurveClass(const std::string& uuid, int nodeType);
    AncurveClass(const AncurveClass&) = delete;
    AncurveClass& operator=(const AncurveClass&) = delete;

    int m_NodeType = 0;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 20.0f;
    float m_OffsetZ = 40.0f;
    float m_ValueScale = 0.0f;
    bool m_Shown = false;
    int m_PickedChannel = -1;
    double m_PickedTime = -1.0;
    std::vector<Key> m_Keys;
    std::vector<maths::Real3> m_Samples;
};

} // namespace velk::renderer
