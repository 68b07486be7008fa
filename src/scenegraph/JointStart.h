#pragma once

#include "maths/QuatExpMap.h"
#include "maths/Real3.h"

#include <optional>

namespace velk::scenegraph {

// The rotation and translation of a joint as a solve reads and writes them.
struct JointValues {
    maths::QuatExpMap rotation;
    maths::Real3 translation;

    // To the bit, and both halves of the rotation: a map that is equal may carry a quaternion of the other sign.
    bool operator==(const JointValues& other) const;
    bool operator!=(const JointValues& other) const { return !(*this == other); }
};

// Where the frame's solve starts a joint, and whether its inputs still hold what a solve wrote over them. The start
// is the joint's own value, the one a document and undo keep: as last set by anything but a solve (a file, a
// command, a sketch, an undo, a key), or kept from the pose a drag of the joint left. A write-back changes nothing
// of it, so the frame's pose depends on the scene alone, never on what was solved or shown before. The rotation and
// the translation are two inputs, each with its own start: setting one leaves the other's start as it was, whatever
// a solve wrote over it.
struct JointStart {
    JointValues start;
    // The values a solve wrote back, each while its input still holds it.
    std::optional<maths::QuatExpMap> writtenRotation;
    std::optional<maths::Real3> writtenTranslation;

    enum class Event {
        // The joint read its inputs.
        Read,
        // A solve wrote these values into the inputs.
        WrittenBack,
        // The values the inputs hold are the start from now on: the frame's start given back to them, the pose a
        // released drag of the joint left, or a value written by a command, an undo or a file, also one that left
        // the input as it was.
        Kept,
    };
    // The inputs an event is about: a write sets one of them.
    enum class Inputs { Both, Rotation, Translation };

    // The state after `event` on `which` inputs, with `inputs` the values the inputs hold then.
    static JointStart Next(
        const JointStart& state, Event event, const JointValues& inputs, Inputs which = Inputs::Both);

    // Whether the rotation input, the translation input, both or either of them, reading `inputs`, hold a solve's
    // write-back rather than the start.
    bool RotationHoldsWriteBack(const maths::QuatExpMap& rotation) const;
    bool TranslationHoldsWriteBack(const maths::Real3& translation) const;
    bool HoldsWriteBack(const JointValues& inputs) const
    {
        return RotationHoldsWriteBack(inputs.rotation) && TranslationHoldsWriteBack(inputs.translation);
    }
    bool HoldsAnyWriteBack(const JointValues& inputs) const
    {
        return RotationHoldsWriteBack(inputs.rotation) || TranslationHoldsWriteBack(inputs.translation);
    }

    bool operator==(const JointStart& other) const;
    bool operator!=(const JointStart& other) const { return !(*this == other); }
};

} // namespace velk::scenegraph
