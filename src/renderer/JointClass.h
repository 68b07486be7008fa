#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "renderer/RdNodeClass.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::renderer {

// The renderer's copy of one joint: its matrices and the selection, influence and hover state that the bone
// pass turns into a colour, a size and a bone shape, and the pickers test against.
class JointClass : public RdNodeClass {
public:
    JointClass();

    // Back to the state of a joint not read yet, for that node.
    void Reset(const std::string& uuid);

    // Palette index of the joint shape for the brush; index 9 means the colour between palette 9 and 10 at `t`.
    int GetColourId(int brush, int selectedJointCount, bool onPath, int pathLength, double& t) const;
    double GetDisplaySize(double a, double b) const;
    // Bone shape code 0..11 for the brush.
    int GetBoneMeshId(int brush) const;
    void AddInfluencedChild(const std::string& uuid);
    bool HasInfluencedChild(const std::string& uuid) const;

    std::string m_Name;
    std::string m_ParentUuid;
    maths::Matrix4x4 m_WorldMatrix;
    maths::Matrix4x4 m_ParentMatrix;
    maths::QuatExpMap m_LocalRotation;
    std::vector<std::string> m_InfluencedChildren;
    std::int64_t m_SelectionIndex = 0;
    bool m_Root = false;
    bool m_Leaf = false;
    bool m_Selected = false;
    bool m_Influenced = false;
    bool m_DownInfluencedBySelection = false;
    bool m_UpInfluencedBySelection = false;
    bool m_UpInfluencedByEffector = false;
    bool m_Hovered = false;
    bool m_ParentSelected = false;
    bool m_ParentInfluenced = false;
    bool m_ParentDownInfluenced = false;
    bool m_ParentUpInfluenced = false;
    bool m_ParentUpInfluencedByEffector = false;
    double m_ViewAlignment = 0.0;
    std::array<float, 4> m_BoneColour { 0.0f, 0.0f, 0.0f, 1.0f };
    bool m_Sketchable = true;
    bool m_Visible = true;
    bool m_Leader = false;
    int m_AnatomicalType = 7;

private:
    int SelectedColour(int selectedJointCount, double& t) const;
};

} // namespace velk::renderer
