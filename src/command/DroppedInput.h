#pragma once

#include "scenegraph/LongOperations.h"

#include <QString>

#include <functional>
#include <optional>

class QEvent;

namespace velk::command {

// A key or a click that a long operation's pump drops (SceneImpl::ProcessEventsWithoutUserInput) was asked for by
// the user, who hears of each: the message says what was ignored and why. The keys that wait for the operation
// instead (the platform's Quit: quitting is what the user meant, whatever the operation, and it asks before it
// drops anything) run once no operation is open, through the bus's shortcutAfterOperation.
class DroppedInput {
public:
    // A press the user meant, as the interface reads a dropped event.
    struct Press {
        enum class Kind { Key, Click };
        Kind kind = Kind::Click;
        // A key's name as the user reads it ("Ctrl+S"), and in Qt's portable text for the bus.
        QString keys;
        QString portableKeys;
        // The key waits for the operation instead of being dropped.
        bool waits = false;
    };
    // None for what is no press of its own: the shortcut events Qt sends before a key press, auto-repeats, a
    // modifier key alone, a double click's second press, a release, a wheel turn. The interface installs it,
    // since only it reads keys; without it nothing is told.
    using Reading = std::function<std::optional<Press>(const QEvent& event)>;
    static void SetReading(Reading reading);

    // For every event the pump drops, with the kind of the operation that drops it.
    static void Tell(const QEvent& event, scenegraph::LongOperations::Kind kind);
};

} // namespace velk::command
