#pragma once

#include "scenegraph/LongOperations.h"

#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QObject;

namespace velk::command {

// A key or a click that a long operation's pump drops (SceneImpl::ProcessEventsWithoutUserInput) was asked for by
// the user, who hears of each: the message says what was ignored and why. What waits for the operation instead is
// the user's Quit, however it is asked (the platform's Quit keys, the main window's close by its button or the
// window manager, the end of the session): quitting is what the user meant, whatever the operation, and it asks
// before it drops anything. It runs once no long operation is under way on any thread, through the bus's
// shortcutAfterOperation with the keys of the interface's Quit action, so that every route takes the one path.
class DroppedInput {
public:
    // A press the user meant, as the interface reads a dropped event.
    struct Press {
        // A key, a click, or Quit asked without its keys (a close of the main window).
        enum class Kind { Key, Click, Quit };
        Kind kind = Kind::Click;
        // A key's name as the user reads it ("Ctrl+S"; "Quit" for Kind::Quit), and in Qt's portable text for the
        // bus (the Quit action's keys for Kind::Quit).
        QString keys;
        QString portableKeys;
        // The press waits for the operation instead of being dropped.
        bool waits = false;

        // The user's Quit asked without its keys; `quitKeys`: the portable keys of the interface's Quit action.
        static Press Quit(const QString& quitKeys);
    };
    // None for what is no press of its own: the shortcut events Qt sends before a key press, auto-repeats, a
    // modifier key alone, a double click's second press, a release, a wheel turn, the close of a window that is
    // not the main one. The interface installs it, since only it reads keys and knows its windows; without it
    // nothing is told.
    using Reading = std::function<std::optional<Press>(const QObject* receiver, const QEvent& event)>;
    static void SetReading(Reading reading);

    // For every event the pump drops, with the kind of the operation that drops it; true when the reading made a
    // press of it (a close that is no Quit is not the pump's to drop).
    static bool Tell(const QObject* receiver, const QEvent& event, scenegraph::LongOperations::Kind kind);

    // For a press that waits and reached the interface outside a pump (Quit while a playblast draws its pictures on
    // the render thread, or asked between two steps of an operation): while any long operation is under way, the
    // user hears that it waits, it is queued for the end and the answer is true. False when nothing is under way:
    // the press goes ahead now.
    static bool WaitsForOperation(const Press& press);
    // What a press that waits waits for, on any thread: a file, a solve, a playblast's pictures or its video.
    static bool LongOperationUnderWay();
};

} // namespace velk::command
