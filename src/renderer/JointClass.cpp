/*
 * Turns the flags set on a joint into a palette index, a display size and a bone shape code for
 * the current brush. The answers are worked out from the public fields at each call and nothing is
 * cached, so those fields must be up to date before the bone pass asks. Reset hands the object
 * over to another node with empty links and identity matrices.
 */
#include "renderer/JointClass.h"

#include "common/PrintMessage.h"
#include "scene/NodeType.h"

#include <algorithm>

namespace velk::renderer {

namespace {

constexpr int kSixDegreesOfFreedom = 7;

} // namespace

JointClass::JointClass()
{
    SetType(scene::NodeTypes::Joint);
}

void JointClass::Reset(const std::string& uuid)
{
    m_Name.clear();
    m_Uuid = uuid;
    SetType(scene::NodeTypes::Joint);
    m_ParentUuid.clear();
    m_WorldMatrix.SetIdentity();
    m_ParentMatrix.SetIdentity();
    m_Root = m_Leaf = m_Selected = m_Influenced = false;
    m_DownInfluencedBySelection = m_UpInfluencedBySelection = m_UpInfluencedByEffector = m_Hovered = false;
    m_ParentSelected = m_ParentInfluenced = m_ParentDownInfluenced = m_ParentUpInfluenced = false;
    m_ParentUpInfluencedByEffector = false;
    m_InfluencedChildren.clear();
}

// The leader wins over the selection order, and index 0 has a colour of its own. The others blend:
// with 5 selected joints, index 2 gives t = 2 / 4 = 0.5. `t` is written only when the answer is 9.
int JointClass::SelectedColour(int selectedJointCount, double& t) const
{
    if (m_Leader)
        return 1;
    if (m_SelectionIndex == 0)
        return 8;
    const int last = selectedJointCount - 1;
    t = last <= 0 ? 0.0 : static_cast<double>(m_SelectionIndex) / static_cast<double>(last);
    return 9;
}

// The order of the tests is the priority: a joint that cannot be sketched answers 6 whatever the
// brush or selection.
int JointClass::GetColourId(int brush, int selectedJointCount, bool onPath, int pathLength, double& t) const
{
    if (!m_Sketchable)
        return 6;
    if (brush > 8) {
        common::PrintMessage(2, "%s(%d): ", __FILE__, __LINE__);
        common::PrintMessage(2, "WARNING: JointClass::GetColourId case not handled\n");
        return 0;
    }
    if (brush == 8)
        return 0;
    if (brush == 4) {
        if (m_Selected)
            return SelectedColour(selectedJointCount, t);
        return m_UpInfluencedByEffector ? 11 : 0;
    }
    if (brush == 5 || brush == 6) {
        int c = 0;
        const int n = selectedJointCount;
        if (n == 0) {
            if (onPath)
                c = 3;
        } else if (n == 1) {
            if (onPath || (pathLength == 0 && m_UpInfluencedBySelection))
                c = 3;
        } else if (n == 2) {
            if (onPath && m_UpInfluencedBySelection)
                c = 3;
            else if (m_Influenced)
                c = 12;
        } else if (m_Selected || m_Influenced) {
            c = 12;
        }
        // The effector's colour only fills in where the path and selection tests left c at 0.
        if (m_UpInfluencedByEffector && c != 3 && c != 12)
            return 11;
        return c;
    }
    if (m_Selected)
        return SelectedColour(selectedJointCount, t);
    if (m_UpInfluencedBySelection || m_DownInfluencedBySelection)
        return 2;
    return m_UpInfluencedByEffector ? 11 : 0;
}

// A selected or influenced root takes 0.05 and another root 0.03; with a = 2 and b = 10 that is
// 1.0 against 0.6.
double JointClass::GetDisplaySize(double a, double b) const
{
    const bool highlighted = m_Selected || m_Influenced;
    double factor = 0.018;
    if (m_Root)
        factor = highlighted ? 0.05 : 0.03;
    else if (highlighted)
        factor = 0.04;
    return a * b * factor;
}

int JointClass::GetBoneMeshId(int brush) const
{
    const bool sketch = brush == 5 || brush == 6;
    const bool x = m_Selected || (m_UpInfluencedBySelection && !m_DownInfluencedBySelection);
    int code = 0;
    bool highlighted = false;
    if (m_Root) {
        code = 4;
        highlighted = sketch ? m_Selected : x;
    } else if (m_Leaf) {
        code = 6;
        highlighted = sketch ? m_Selected : x;
    } else {
        highlighted = (sketch || brush == 4) ? m_Selected : x;
    }
    // The even codes 0, 4 and 6 are the plain shapes and the next odd one is the highlighted
    // shape. A highlighted inner joint of anatomical type 7 goes from 0 to 1 and then to 11, while
    // a highlighted leaf stays at 7.
    if (highlighted)
        ++code;
    if (m_AnatomicalType == kSixDegreesOfFreedom) {
        if (code == 0)
            code = 10;
        else if (code == 1)
            code = 11;
    }
    return code;
}

void JointClass::AddInfluencedChild(const std::string& uuid)
{
    if (!HasInfluencedChild(uuid))
        m_InfluencedChildren.push_back(uuid);
}

bool JointClass::HasInfluencedChild(const std::string& uuid) const
{
    return std::find(m_InfluencedChildren.begin(), m_InfluencedChildren.end(), uuid) != m_InfluencedChildren.end();
}

} // namespace velk::renderer
