#include "scenegraph/JointStart.h"

#include "scenegraph/SGExactEquality.h"

namespace velk::scenegraph {

bool JointValues::operator==(const JointValues& other) const
{
    return ExactlyEqual(rotation, other.rotation)
        && ExactlyEqual(rotation.GetQuaternion(), other.rotation.GetQuaternion())
        && ExactlyEqual(translation, other.translation);
}

JointStart JointStart::Next(const JointStart& state, Event event, const JointValues& inputs)
{
    switch (event) {
    case Event::Read:
        if (state.HoldsWriteBack(inputs)) {
            return state;
        }
        return JointStart { inputs, std::nullopt };
    case Event::WrittenBack:
        return JointStart { state.start, inputs };
    case Event::Kept:
        return JointStart { inputs, std::nullopt };
    }
    return state;
}

} // namespace velk::scenegraph
