#pragma once

class QEvent;
class QObject;

namespace velk::app {

// Whether a press lands on one of the interface's Cancel controls for a wait on the model reader: a visible,
// enabled item whose QML declares `property bool cancelsModelRead: true`. The event reaches the filter once for
// the window and once more for each item it is delivered to, so both are answered by where the press lands.
bool IsOnReaderCancelControl(QObject* receiver, const QEvent& event);

} // namespace velk::app
