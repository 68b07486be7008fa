#include "command/CommandState.h"
#include "command/CommandStream.h"
#include "command/SceneImpl.h"

#include <string>

namespace velk::command {

namespace {

using Gesture = SceneImpl::Gate::Gesture;

struct GestureName {
    Gesture gesture;
    const char* name;
    // The command that ends it, for a script or a peer.
    const char* end;
    // A stroke makes its work at its end only: one ended for its owner is dropped, and this says what it did not
    // make; null for the others, whose steps changed the scene already.
    const char* dropped;
};

constexpr GestureName kGestureNames[] = {
    { Gesture::NodeDrag, "drag of the selection", "endNodesManipulation", nullptr },
    { Gesture::Sketch, "sketch stroke", "endSketch", "Nothing was posed from it." },
    { Gesture::CurveEdit, "curve-edit stroke", "endCurveEdit", "No key was changed by it." },
    { Gesture::RectangleSelection, "rectangle selection", "endSelectByRect", nullptr },
    { Gesture::CurveKeyDrag, "key drag in the curve view", "endManipulateSelectedKeysAndTangents", nullptr },
    { Gesture::TimelineKeyDrag, "key drag along the timeline", "endKeysManipulation", nullptr },
};

std::string OwnerName(const CommandStream::Description& owner)
{
    switch (owner.kind) {
    case CommandStream::Kind::Script:
        return "the script";
    case CommandStream::Kind::Peer:
        return "the streaming peer " + owner.name;
    case CommandStream::Kind::Interface:
        break;
    }
    return "the view";
}

const GestureName& NameOf(Gesture gesture)
{
    for (const GestureName& name : kGestureNames) {
        if (name.gesture == gesture) {
            return name;
        }
    }
    // A node drag's temporary effectors hold operations back before the gate knows of a gesture.
    return kGestureNames[0];
}

} // namespace

bool SceneImpl::IsGestureOpen()
{
    return OpenOperations().IsGestureOpen() || IsNodeDragOpen();
}

SceneImpl::UserWords SceneImpl::RefusalByGesture(const Gate::OpenGesture& open)
{
    const GestureName& name = NameOf(open.gesture);
    const CommandStream::Description owner = CommandStream::Describe(open.owner);
    const std::string what = std::string("This action was ignored because a ") + name.name + " is open ";
    switch (owner.kind) {
    case CommandStream::Kind::Script:
        return { what + "in the running script.",
            std::string("Please end it in the script (") + name.end + ") before this action." };
    case CommandStream::Kind::Peer:
        return { what + "from the streaming peer " + owner.name + ".",
            std::string("Please end it from that peer (") + name.end + ") or close its connection, then try again." };
    case CommandStream::Kind::Interface:
        break;
    }
    return { what + "in the view.", "Please release the mouse button, then try again." };
}

SceneImpl::UserWords SceneImpl::EndedWithItsOwner(
    Gesture gesture, const CommandStream::Description& owner, const char* when)
{
    const GestureName& name = NameOf(gesture);
    const std::string what = std::string("The ") + name.name + " that " + OwnerName(owner) + " left open was ";
    if (name.dropped != nullptr) {
        return { what + "dropped " + when + ".", name.dropped };
    }
    return { what + "ended " + when + ".", "What it changed is kept, as one step of the undo history." };
}

void CommandState::ResetGestures()
{
    SceneImpl::OpenOperations().ResetGestures();
}

} // namespace velk::command
