#include "app/ReaderCancelControls.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace velk::app {

namespace {

constexpr char kMarker[] = "cancelsModelRead";

// The window the press is in, with the press's place in the window's scene; null for any other receiver.
QQuickWindow* WindowOf(QObject* receiver, const QMouseEvent& press, QPointF& scenePoint)
{
    if (auto* window = qobject_cast<QQuickWindow*>(receiver)) {
        scenePoint = press.localPos();
        return window;
    }
    if (auto* item = qobject_cast<QQuickItem*>(receiver)) {
        scenePoint = item->mapToScene(press.localPos());
        return item->window();
    }
    return nullptr;
}

bool Hits(const QQuickItem& control, const QPointF& scenePoint)
{
    return control.isVisible() && control.isEnabled() && control.contains(control.mapFromScene(scenePoint));
}

} // namespace

bool IsOnReaderCancelControl(QObject* receiver, const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) {
        return false;
    }
    QPointF scenePoint;
    QQuickWindow* window = WindowOf(receiver, static_cast<const QMouseEvent&>(event), scenePoint);
    if (window == nullptr) {
        return false;
    }
    // Items of the QML tree are the window's QObject descendants, those of its popups included.
    for (const QQuickItem* item : window->findChildren<QQuickItem*>()) {
        if (item->property(kMarker).toBool() && Hits(*item, scenePoint)) {
            return true;
        }
    }
    return false;
}

} // namespace velk::app
