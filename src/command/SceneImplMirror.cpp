#include "command/SceneImpl.h"

#include "command/NodeAttributes.h"
#include "scene/SceneEnumerations.h"

namespace velk::command {

namespace mirrorsettings {

// Rewriting a node with its own value records nothing, so the mirror's re-application of the stored
// settings leaves the undo history alone.
template <typename E> void WriteWhenDifferent(const char* attributeName, int mode)
{
    const std::string node = SceneImpl::GetDefaultMirrorSettings();
    const E value = static_cast<E>(mode);
    if (attributes::Find<E>(node, attributeName) == nullptr || attributes::Read<E>(node, attributeName) == value) {
        return;
    }
    attributes::Write<E>(node, attributeName, value);
}

} // namespace mirrorsettings

void SceneImpl::SetMirrorDirection(int mode)
{
    mirrorsettings::WriteWhenDifferent<scene::MirrorDirection>("Direction", mode);
}

void SceneImpl::SetMirrorOperation(int mode)
{
    mirrorsettings::WriteWhenDifferent<scene::MirrorOperation>("Operation", mode);
}

void SceneImpl::SetMirrorReferencePlane(int mode)
{
    mirrorsettings::WriteWhenDifferent<scene::MirrorPlane>("ReferencePlane", mode);
}

} // namespace velk::command
