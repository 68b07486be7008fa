#pragma once

#include "maths/Matrix4x4.h"
#include "renderer/RdNodeClass.h"

#include <string>

namespace velk::renderer {

// The renderer's copy of a smart foot: its pivots and the two control shapes drawn under the foot.
class FootControlClass : public RdNodeClass {
public:
    explicit FootControlClass(const std::string& uuid);

    bool m_FirstFlag = false;
    bool m_Selected = false;
    bool m_Visible = true;
    bool m_Highlighted = false;
    maths::Matrix4x4 m_WorldMatrix;
    maths::Matrix4x4 m_HeelPivot;
    maths::Matrix4x4 m_HeelControl;
    maths::Matrix4x4 m_BallPivot;
    maths::Matrix4x4 m_ToePivot;
    maths::Matrix4x4 m_ToeControl;
    double m_FootprintScale = 1.0;
    double m_PivotScale = 1.0;
    // The size of the control shapes, kept while the foot's joints are missing.
    double m_ControlScale = 1.0;
    long long m_HoveredPart = 0;
};

} // namespace velk::renderer
