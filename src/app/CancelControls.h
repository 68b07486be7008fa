#pragma once

class QEvent;
class QObject;

namespace velk::app {

// Whether a press lands on one of the interface's Cancel controls of a long operation (a wait on the model reader,
// a multi-frame solve): a visible, enabled item whose QML declares `property bool cancelsOperation: true`. The event
// reaches the filter once for the window and once more for each item it is delivered to, so both are answered by where
// the press lands.
bool IsOnCancelControl(QObject* receiver, const QEvent& event);

} // namespace velk::app
