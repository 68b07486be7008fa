/*
 * Places a window on the screen against an item and sorts the mouse events it grabs. The show
 * method works out the global position, sets the geometry and takes the grab; the mouse handlers
 * then keep what IsInside accepts and give the rest to HandleOutside. That method may dismiss the
 * pop-up, and sends a copy of the event to the transient parent, which setParentItem takes from
 * the item's window.
 */
#include "fenlo/PopupWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickRenderControl>

namespace velk::fenlo {

popupWindow::popupWindow(QWindow* parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &popupWindow::applicationStateChanged);
}

void popupWindow::setParentItem(QQuickItem* item)
{
    m_ParentItem = item;
    if (item != nullptr && item->window() != nullptr) {
        setTransientParent(item->window());
    }
}

void popupWindow::setXOffset(int value)
{
    if (value == m_XOffset) {
        return;
    }
    m_XOffset = value;
    updateSize();
    emit xOffsetChanged();
}

void popupWindow::setYOffset(int value)
{
    if (value == m_YOffset) {
        return;
    }
    m_YOffset = value;
    updateSize();
    emit yOffsetChanged();
}

void popupWindow::updateSize()
{
    setGeometry(x(), y(), width(), height());
    emit geometryChanged();
}

void popupWindow::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        dismissPopup();
    }
}

void popupWindow::dismissPopup()
{
    // Listeners are told first, while the window is still shown.
    emit popupDismissed();
    hide();
}

void popupWindow::show()
{
    QPointF position(x(), y());
    if (QWindow* transient = transientParent()) {
        if (m_ParentItem != nullptr && m_ParentItem->window() != nullptr) {
            position = m_ParentItem->mapToItem(m_ParentItem->window()->contentItem(), QPointF(0, 0));
        }
        position += QPointF(transient->mapToGlobal(QPoint(0, 0)));
    } else if (m_ParentItem != nullptr && m_ParentItem->window() != nullptr) {
        // An item drawn into an offscreen window sits inside the window that shows that one.
        QPoint offset;
        QWindow* renderWindow = QQuickRenderControl::renderWindowFor(m_ParentItem->window(), &offset);
        if (renderWindow == nullptr) {
            renderWindow = m_ParentItem->window();
        }
        position = m_ParentItem->mapToItem(m_ParentItem->window()->contentItem(), QPointF(0, 0))
            + QPointF(renderWindow->mapToGlobal(QPoint(0, 0))) + QPointF(offset);
    }
    // An item at (40, 60) in a window whose corner is at (100, 200) on the screen, with a yOffset
    // of 20, puts the pop-up at (140, 280).
    setGeometry(
        static_cast<int>(position.x() + m_XOffset), static_cast<int>(position.y() + m_YOffset), width(), height());
    emit geometryChanged();
    QQuickWindow::show();
    // The grab follows the show, since a window system may refuse it to a window not yet on the
    // screen.
    setMouseGrabEnabled(true);
}

bool popupWindow::IsInside(const QMouseEvent* event) const
{
    const QPointF at = event->localPos();
    // With the grab, positions can be negative or past the edges. At a width of 100, x = 99 is
    // inside and 100 is outside.
    return at.x() >= 0 && at.x() <= width() - 1 && at.y() >= 0 && at.y() <= height() - 1;
}

void popupWindow::mousePressEvent(QMouseEvent* event)
{
    if (IsInside(event)) {
        QQuickWindow::mousePressEvent(event);
        return;
    }
    HandleOutside(event);
}

void popupWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (IsInside(event)) {
        QQuickWindow::mouseMoveEvent(event);
        return;
    }
    HandleOutside(event);
}

void popupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!IsInside(event)) {
        HandleOutside(event);
        return;
    }
    // The press went to the control that opened the pop-up: the entry under the release gets a whole click.
    QMouseEvent press(QEvent::MouseButtonPress, event->localPos(), event->windowPos(), event->screenPos(),
        event->button(), event->buttons(), event->modifiers());
    // Press and release carry the same time, so the pair counts as a click, not a hold.
    press.setTimestamp(event->timestamp());
    QQuickWindow::mousePressEvent(&press);
    QQuickWindow::mouseReleaseEvent(event);
}

void popupWindow::HandleOutside(QMouseEvent* event)
{
    QWindow* transient = transientParent();
    const bool pressOrRelease
        = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    // Moves never dismiss. A pop-up opened from another pop-up is not dismissed here either: the
    // event goes on to that one, whose own handlers judge whether it is inside.
    if (pressOrRelease && qobject_cast<popupWindow*>(transient) == nullptr) {
        dismissPopup();
    }
    if (transient == nullptr) {
        return;
    }
    // The two windows have different origins, so the point goes through screen coordinates: (-10,
    // 5) in a pop-up at (140, 280) is (130, 285) on the screen, and (30, 85) in a window at (100,
    // 200).
    const QPoint global = mapToGlobal(event->pos());
    const QPointF local = transient->mapFromGlobal(global);
    QMouseEvent forwarded(
        event->type(), local, local, QPointF(global), event->button(), event->buttons(), event->modifiers());
    // The view below judges a click by the event's time, which is the user's.
    forwarded.setTimestamp(event->timestamp());
    // sendEvent delivers before it returns, so the event can live on the stack.
    QGuiApplication::sendEvent(transient, &forwarded);
}

} // namespace velk::fenlo
