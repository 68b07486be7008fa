#include "app/CancelControls.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velk::app {

namespace {

constexpr char kMarker[] = "cancelsOperation";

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

// The window's item tree holds the open popups too, under its overlay; a hidden branch holds no visible control.
bool HitsAControl(const QQuickItem& item, const QPointF& scenePoint)
{
    if (!item.isVisible()) {
        return false;
    }
    if (item.property(kMarker).toBool() && Hits(item, scenePoint)) {
        return true;
    }
    const QList<QQuickItem*> children = item.childItems();
    return std::any_of(children.begin(), children.end(),
        [&scenePoint](const QQuickItem* child) { return HitsAControl(*child, scenePoint); });
}

} // namespace

bool IsOnCancelControl(QObject* receiver, const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) {
        return false;
    }
    QPointF scenePoint;
    QQuickWindow* window = WindowOf(receiver, static_cast<const QMouseEvent&>(event), scenePoint);
    if (window == nullptr) {
        return false;
    }
    return HitsAControl(*window->contentItem(), scenePoint);
}

} // namespace velk::app
