#include "app/DoubleClickAsClick.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace velk::app {

namespace {

// The text items select a word on a double click.
bool TakesDoubleClicks(const QQuickItem* item)
{
    return item != nullptr && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace

bool DoubleClickAsClick::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonDblClick) {
        return QObject::eventFilter(watched, event);
    }
    const auto* window = qobject_cast<QQuickWindow*>(watched);
    if (window == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // The press that came just before went to the item under the pointer, which holds the mouse until the release.
    if (TakesDoubleClicks(window->mouseGrabberItem())) {
        return QObject::eventFilter(watched, event);
    }
    return true;
}

} // namespace velk::app
