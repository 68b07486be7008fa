#include "app/DroppedPresses.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QObject>

namespace velk::app {

namespace {

using Press = command::DroppedInput::Press;

bool IsModifierAlone(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

Press KeyPress(const QKeySequence& keys)
{
    Press press;
    press.kind = Press::Kind::Key;
    press.keys = keys.toString(QKeySequence::NativeText);
    press.portableKeys = keys.toString(QKeySequence::PortableText);
    press.waits = QKeySequence::keyBindings(QKeySequence::Quit).contains(keys);
    return press;
}

// The portable keys of the platform's Quit, which the interface's Quit action takes.
QString QuitKeys()
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Quit);
    return bindings.isEmpty() ? QStringLiteral("Ctrl+Q") : bindings.front().toString(QKeySequence::PortableText);
}

} // namespace

std::optional<command::DroppedInput::Press> ReadDroppedPress(const QObject* receiver, const QEvent& event)
{
    switch (event.type()) {
    // A tool window or the scripting window closes as it would: it holds nothing of the scene.
    case QEvent::Close:
        if (receiver == nullptr || receiver->objectName() != QLatin1String("mainWindow")) {
            return std::nullopt;
        }
        return Press::Quit(QuitKeys());
    // Qt delivers a key that makes a shortcut as the shortcut alone, and any other as a key press.
    case QEvent::Shortcut:
        return KeyPress(static_cast<const QShortcutEvent&>(event).key());
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (key.isAutoRepeat() || IsModifierAlone(key.key())) {
            return std::nullopt;
        }
        return KeyPress(QKeySequence(key.key() | static_cast<int>(key.modifiers() & ~Qt::KeypadModifier)));
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return Press {};
    default:
        return std::nullopt;
    }
}

} // namespace velk::app
