#include "scenegraph/SGPosesSequence.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

SGPosesSequence::SGPosesSequence(const std::string& name)
    : SGBaseNode(scene::NodeTypes::PosesSequence, name, false)
    , m_Name(name)
{
    AddAttribute<std::vector<std::string>>("Poses", AttributeKind::Input, {});
    AddAttribute<int>("CurrentPoseIndex", AttributeKind::Input, 0);
    AddAttribute<std::string>("CurrentPose", AttributeKind::Output, std::string());
}

SGPosesSequence::~SGPosesSequence() = default;

int SGPosesSequence::WrapIndex(int index, int count)
{
    if (count <= 0) {
        return index;
    }
    // The remainder first, so that no index read from a file can overflow on its way into range.
    const int remainder = index % count;
    return remainder < 0 ? remainder + count : remainder;
}

bool SGPosesSequence::UpdateInternals()
{
    if (auto* poses = AttributeAs<std::vector<std::string>>(*this, "Poses")) {
        m_Poses = poses->GetValue();
    }
    if (auto* index = AttributeAs<int>(*this, "CurrentPoseIndex")) {
        m_CurrentIndex = index->GetValue();
    }
    m_CurrentIndex = WrapIndex(m_CurrentIndex, static_cast<int>(m_Poses.size()));
    return true;
}

bool SGPosesSequence::Process()
{
    CopyParentTransform();
    if (m_Poses.empty()) {
        return true;
    }
    if (auto* pose = AttributeAs<std::string>(*this, "CurrentPose")) {
        pose->SetValue(m_Poses[static_cast<std::size_t>(m_CurrentIndex)]);
    }
    // A wrapped index changes the input and so dirties the node once more; the next evaluation finds it in
    // range and changes nothing.
    if (auto* index = AttributeAs<int>(*this, "CurrentPoseIndex")) {
        index->SetValue(m_CurrentIndex);
    }
    return true;
}

std::string SGPosesSequence::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
