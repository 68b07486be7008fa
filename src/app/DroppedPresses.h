#pragma once

#include "command/DroppedInput.h"

#include <optional>

class QEvent;
class QObject;

namespace velk::app {

// The interface's reading of an event that a long operation dropped (command::DroppedInput::Reading): a key
// press or a shortcut names its keys, Quit waits for the operation, a close of the main window is the user's Quit
// too, and a press of a mouse button, a touch or a pen is a click.
std::optional<command::DroppedInput::Press> ReadDroppedPress(const QObject* receiver, const QEvent& event);

} // namespace velk::app
