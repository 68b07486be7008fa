#pragma once

// The real application once per benchmark process, on its main window under the display, shared by the
// benchmarks of this program (the script engine and the streaming server are once per process).

#include <QString>
#include <QVariant>

class QQuickItem;

namespace velk::app {
class Shell;
}

namespace velk::bench {

// Started on first use, with the user's folders isolated; null when the main window did not load.
app::Shell* Application();
// Evaluates a QML expression in the main window's scope; an invalid value when it failed.
QVariant Qml(const QString& expression);
// An item of the main window or of a tool window by objectName, or null.
QQuickItem* FindItem(const QString& objectName);
// Lets the events that are due run.
void ProcessEvents();

} // namespace velk::bench
