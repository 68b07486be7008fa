#pragma once

// The real application in a test process: main's own start-up on the test's QGuiApplication, with the real
// main.qml, once per process (the script engine and the streaming server are once per process). The test
// process already has fresh home and XDG folders. Shut down by a GoogleTest environment at the end.

#include "support/LogFileLines.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace velk::app {
class Shell;
}

namespace velk::test {

class AppHarness {
public:
    // Starts the application (once) and waits until its main window has drawn a first frame; false, with
    // the reason in `error`, when it could not. A settings folder without the answers turns the welcome and
    // consent panels off first, and stands for a later start than the first (whose window is larger).
    // `arguments` follow the program's name on the command line of that one start.
    static bool Start(QString* error = nullptr, const QStringList& arguments = {});
    static app::Shell& GetShell();
    static QQuickWindow* MainWindow();
    // An object of the main window by objectName, or null.
    static QObject* Find(const QString& objectName);
    static QQuickItem* FindItem(const QString& objectName);
    // The item with that objectName at or under `item` through the visual tree, or null: a tool window's content is
    // reparented into the window's frame, where Find does not look.
    static QQuickItem* FindIn(QQuickItem* item, const QString& objectName);
    // The top-level windows of the interface (the tool windows) with that objectName, or null.
    static QQuickWindow* FindWindow(const QString& objectName);
    // Evaluates a QML expression in the main window's scope: its ids and functions, and the published objects.
    static QVariant Qml(const QString& expression);
    // Lets events run for that long.
    static void Spin(int milliseconds);
    // Lets events run until `condition` holds, however long a loaded machine takes; one that never comes is left
    // to the test's time-out.
    static void WaitUntil(const std::function<bool()>& condition);
    // Waits until the main window has drawn `frames` more frames, however long a loaded machine takes to draw
    // them (the software driver under a sanitizer beside other tests is slow); false at once when the window is
    // hidden or its scene graph failed, as it will then draw none. A render loop that hangs is left to the test's
    // time-out.
    static bool WaitForFrames(int frames);

    // The commands the bridge ran since the mark ("scene.setBrush brush:1"), in order.
    static QStringList CommandsSince(qint64 mark);

    // The main window with the tool windows drawn over it where they stand, as the user sees them.
    static QImage GrabInterface();
    // Saves the image as <build>/screenshots/<name>.png; the path, or empty when it could not be written.
    static QString SaveScreenshot(const QImage& image, const QString& name);
};

} // namespace velk::test
