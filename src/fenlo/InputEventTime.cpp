/*
 * Records the time stamp of pointer events on their way through the filter.
 */
#include "fenlo/InputEventTime.h"

#include <QEvent>
#include <QInputEvent>

namespace velk::fenlo {

bool InputEventTime::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        // The cast holds because each type listed above is delivered as a QInputEvent; a type
        // added here must be one too.
        m_Time = static_cast<const QInputEvent*>(event)->timestamp();
        break;
    default:
        break;
    }
    // The base filter returns false, so no event is held back.
    return QObject::eventFilter(watched, event);
}

} // namespace velk::fenlo
