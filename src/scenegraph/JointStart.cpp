/*
 * Tracks a joint's start values and the values a solve last wrote over them, rotation and
 * translation apart. Next copies the state and runs Step on the inputs the event concerns; exact
 * comparison then tells whether an input still holds a write-back.
 */
#include "scenegraph/JointStart.h"

#include "scenegraph/SGExactEquality.h"

namespace velk::scenegraph {

namespace {

bool Same(const maths::QuatExpMap& a, const maths::QuatExpMap& b)
{
    return ExactlyEqual(a, b) && ExactlyEqual(a.GetQuaternion(), b.GetQuaternion());
}

bool Same(const maths::Real3& a, const maths::Real3& b)
{
    return ExactlyEqual(a, b);
}

template <typename T> bool Same(const std::optional<T>& a, const std::optional<T>& b)
{
    // Two empty optionals are equal; the values are dereferenced only once both are known to be
    // present.
    return a.has_value() == b.has_value() && (!a.has_value() || Same(*a, *b));
}

// One input's start and write-back after `event`, the input reading `input`.
template <typename T> void Step(JointStart::Event event, const T& input, T& start, std::optional<T>& written)
{
    switch (event) {
    case JointStart::Event::Read:
        // Reading back the solve's own output must not move the start: with start 10 and 12
        // written, reading 12 keeps 10, while reading 15 makes 15 the start and forgets the 12.
        if (written.has_value() && Same(*written, input)) {
            return;
        }
        start = input;
        written.reset();
        return;
    case JointStart::Event::WrittenBack:
        written = input;
        return;
    case JointStart::Event::Kept:
        // Unlike Read, this takes the input even when it equals the write-back, which is how a
        // solved pose becomes the start.
        start = input;
        written.reset();
        return;
    }
}

} // namespace

bool JointValues::operator==(const JointValues& other) const
{
    return Same(rotation, other.rotation) && Same(translation, other.translation);
}

JointStart JointStart::Next(const JointStart& state, Event event, const JointValues& inputs, Inputs which)
{
    JointStart next = state;
    if (which != Inputs::Translation) {
        Step(event, inputs.rotation, next.start.rotation, next.writtenRotation);
    }
    if (which != Inputs::Rotation) {
        Step(event, inputs.translation, next.start.translation, next.writtenTranslation);
    }
    return next;
}

bool JointStart::RotationHoldsWriteBack(const maths::QuatExpMap& rotation) const
{
    return writtenRotation.has_value() && Same(*writtenRotation, rotation);
}

bool JointStart::TranslationHoldsWriteBack(const maths::Real3& translation) const
{
    return writtenTranslation.has_value() && Same(*writtenTranslation, translation);
}

bool JointStart::operator==(const JointStart& other) const
{
    return start == other.start && Same(writtenRotation, other.writtenRotation)
        && Same(writtenTranslation, other.writtenTranslation);
}

} // namespace velk::scenegraph
