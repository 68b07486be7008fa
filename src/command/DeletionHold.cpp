#include "command/DeletionHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace velk::command {

DeletionHold::DeletionHold()
{
    QCoreApplication* application = QCoreApplication::instance();
    // The application's filters see the events of its own thread only.
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        application->installEventFilter(this);
        m_Installed = true;
    }
}

DeletionHold::~DeletionHold()
{
    if (!m_Installed) {
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QObject>& object : m_Held) {
        if (object != nullptr) {
            object->deleteLater();
        }
    }
}

bool DeletionHold::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::DeferredDelete) {
        return QObject::eventFilter(watched, event);
    }
    m_Held.emplace_back(watched);
    return true;
}

} // namespace velk::command
