/*
 * Computes one relative transform per joint from two lists of matrices. UpdateInternals copies the
 * input lists into members and Process reads those copies, not the attributes, so a changed input
 * counts only after another update.
 */
#include "scenegraph/SGDeltaPose.h"

#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

SGDeltaPose::SGDeltaPose(const std::string& name)
    : SGBaseNode(scene::NodeTypes::DeltaPose, name, false)
    , m_Name(name)
{
    AddAttribute<std::vector<maths::Matrix4x4>>("Froms", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Matrix4x4>>("Tos", AttributeKind::Input, {});
    AddAttribute<std::vector<std::string>>("JointNames", AttributeKind::Input, {});
    AddAttribute<std::vector<maths::Matrix4x4>>("Deltas", AttributeKind::Output, {});
}

SGDeltaPose::~SGDeltaPose() = default;

bool SGDeltaPose::UpdateInternals()
{
    common::Profiler profiler("velk::scenegraph::SGDeltaPose::UpdateInternals");
    // If the attribute is not found as this type, the member keeps its earlier contents.
    if (auto* froms = AttributeAs<std::vector<maths::Matrix4x4>>(*this, "Froms")) {
        m_Froms = froms->GetValue();
    }
    if (auto* tos = AttributeAs<std::vector<maths::Matrix4x4>>(*this, "Tos")) {
        m_Tos = tos->GetValue();
    }
    if (auto* names = AttributeAs<std::vector<std::string>>(*this, "JointNames")) {
        m_JointNames = names->GetValue();
    }
    return true;
}

bool SGDeltaPose::Process()
{
    common::Profiler profiler("velk::scenegraph::SGDeltaPose::Process");
    // Done ahead of the size check, so this step runs even when no deltas are computed.
    CopyParentTransform();
    const int fromCount = static_cast<int>(m_Froms.size());
    const int toCount = static_cast<int>(m_Tos.size());
    // Indexing m_Tos by the size of m_Froms below relies on equal sizes. Two empty lists pass and
    // give an empty Deltas.
    if (fromCount != toCount) {
        // The import leaves Tos unconnected until a pose is wired to it: expected, hence not shown.
        if (toCount != 0) {
            common::PrintMessage(2, "WARNING: size(nbFroms) != size(nbTos) -> %d != %d\n", fromCount, toCount);
        } else {
            common::PrintMessage(2, "Tos connection not done yet maybe... Tos nb = 0\n");
        }
        return false;
    }
    std::vector<maths::Matrix4x4> deltas;
    deltas.reserve(m_Froms.size());
    for (std::size_t i = 0; i < m_Froms.size(); ++i) {
        // InverseRigid suits rotation plus translation, not scale. The product solves from * delta
        // = to, so the order matters: going from a shift of 1 to a shift of 3 along one axis gives
        // a delta of 2.
        deltas.push_back(m_Froms[i].InverseRigid() * m_Tos[i]);
    }
    if (auto* output = AttributeAs<std::vector<maths::Matrix4x4>>(*this, "Deltas")) {
        output->SetValue(deltas);
    }
    return true;
}

std::string SGDeltaPose::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
