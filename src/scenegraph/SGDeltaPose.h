#pragma once

#include "maths/Matrix4x4.h"
#include "scenegraph/SGBaseNode.h"

#include <string>
#include <vector>

namespace velk::scenegraph {

// For each joint, the transform that takes its "from" matrix to its "to" matrix: Deltas[i] is the inverse of
// Froms[i] times Tos[i]. The import fills Froms with the skinning joints' bind matrices and JointNames with
// their names, which the renderer reads when it builds a skinned mesh.
class SGDeltaPose : public SGBaseNode {
public:
    explicit SGDeltaPose(const std::string& name);
    ~SGDeltaPose() override;

    bool UpdateInternals() override;
    // False, keeping Deltas, when Froms and Tos differ in number.
    bool Process() override;
    std::string GetName() override;

private:
    std::string m_Name;
    std::vector<maths::Matrix4x4> m_Froms;
    std::vector<maths::Matrix4x4> m_Tos;
    std::vector<std::string> m_JointNames;
};

} // namespace velk::scenegraph
