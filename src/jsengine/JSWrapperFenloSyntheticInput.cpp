#include "jsengine/JSWrapperFenlo.h"

#include "command/DeletionHold.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "jsengine/JSEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlApplicationEngine>

#include <cstring>
#include <utility>

namespace velk::jsengine {

namespace synthetic_input {
// Filled by the first successful lookup; the listener lives as long as the QML engine.
QQuickItem* gUserInputListener = nullptr;

struct Step {
    QEvent::Type type;
    const char* error;
};

const Step kPress { QEvent::MouseButtonPress, "Press event error" };
const Step kRelease { QEvent::MouseButtonRelease, "Release event error" };
const Step kMove { QEvent::MouseMove, "Move event error" };

// False when the receiver did not accept the event: printed with this source position, as a refused event
// from a script is no reason to stop the program. An item claims a press by accepting it; the release and the
// moves that follow are its own unless it ignores them, as a mouse area that took the press never marks them.
bool Deliver(
    QQuickItem* receiver, const Step& step, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, double x, double y)
{
    // The view judges a click or a hold by the events' times: a script's events happen when it sends them.
    static QElapsedTimer sinceFirst;
    if (!sinceFirst.isValid())
        sinceFirst.start();
    QMouseEvent event(step.type, QPointF(x, y), button, button, modifiers);
    event.setTimestamp(static_cast<ulong>(sinceFirst.elapsed()));
    event.setAccepted(step.type != QEvent::MouseButtonPress);
    QCoreApplication::sendEvent(receiver, &event);
    if (event.isAccepted())
        return true;
    common::PrintMessage(3, "%s(%d): ", __FILE__, __LINE__);
    common::PrintMessage(3, "%s\n", step.error);
    return false;
}

// Empty: the steady clock.
std::function<qint64()> gEventTimeClock;
} // namespace synthetic_input

void JSWrapperFenlo::SetEventTimeClock(std::function<qint64()> clock)
{
    synthetic_input::gEventTimeClock = std::move(clock);
}

void JSWrapperFenlo::RunEventsFor(qint64 milliseconds)
{
    using synthetic_input::gEventTimeClock;
    QElapsedTimer steady;
    steady.start();
    const auto now = [&steady] { return gEventTimeClock ? gEventTimeClock() : steady.elapsed(); };
    const qint64 start = now();
    // A script waits inside the handler that runs it (the Scripting Window's Run, a start-up script's call): what
    // the events let go meanwhile goes once that handler has returned.
    const command::DeletionHold hold;
    while (now() - start < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

QQuickItem* JSWrapperFenlo::FindUserInputListener()
{
    if (synthetic_input::gUserInputListener)
        return synthetic_input::gUserInputListener;
    auto* application = qobject_cast<QQmlApplicationEngine*>(m_Engine->GetQmlEngine());
    QObject* root = application && !application->rootObjects().isEmpty() ? application->rootObjects().front() : nullptr;
    auto* listener = root ? root->findChild<QQuickItem*>(QStringLiteral("userInputListener")) : nullptr;
    if (!listener) {
        command::gLogger.Report(QStringLiteral("Item at [2][14][0] is not an userInputListener."),
            QStringLiteral("This is a bug, sorry about that. Please report it to support."), command::Logger::Warning);
        return nullptr;
    }
    synthetic_input::gUserInputListener = listener;
    return listener;
}

void JSWrapperFenlo::SendMouse(QQuickItem* receiver, const char* action, Qt::MouseButton button,
    Qt::KeyboardModifiers modifiers, double x, double y)
{
    if (!receiver)
        receiver = FindUserInputListener();
    if (!receiver)
        return;
    receiver->forceActiveFocus();
    using namespace synthetic_input;
    if (std::strcmp(action, "Click") == 0) {
        if (Deliver(receiver, kPress, button, modifiers, x, y))
            Deliver(receiver, kRelease, button, modifiers, x, y);
    } else if (std::strcmp(action, "Press") == 0) {
        Deliver(receiver, kPress, button, modifiers, x, y);
    } else if (std::strcmp(action, "Release") == 0) {
        Deliver(receiver, kRelease, button, modifiers, x, y);
    } else if (std::strcmp(action, "Move") == 0) {
        Deliver(receiver, kMove, button, modifiers, x, y);
    } else if (std::strcmp(action, "LongPress") == 0) {
        if (Deliver(receiver, kPress, button, modifiers, x, y))
            RunEventsFor(button == Qt::RightButton ? 2000 : 1000);
    }
}

#define VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, action)                                      \
    void JSWrapperFenlo::modifierName##buttonName##action(QQuickItem* receiver, double x, double y)                    \
    {                                                                                                                  \
        SendMouse(receiver, #action, button, modifiers, x, y);                                                         \
    }

#define VELK_SYNTHETIC_MOUSE_ACTIONS(modifierName, modifiers, buttonName, button)                                      \
    VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, Click)                                           \
    VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, Press)                                           \
    VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, LongPress)                                       \
    VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, Release)                                         \
    VELK_SYNTHETIC_MOUSE(modifierName, modifiers, buttonName, button, Move)

VELK_SYNTHETIC_MOUSE_ACTIONS(normal, Qt::NoModifier, LMB, Qt::LeftButton)
VELK_SYNTHETIC_MOUSE_ACTIONS(shift, Qt::ShiftModifier, LMB, Qt::LeftButton)
VELK_SYNTHETIC_MOUSE_ACTIONS(normal, Qt::NoModifier, RMB, Qt::RightButton)
VELK_SYNTHETIC_MOUSE_ACTIONS(shift, Qt::ShiftModifier, RMB, Qt::RightButton)

#undef VELK_SYNTHETIC_MOUSE_ACTIONS
#undef VELK_SYNTHETIC_MOUSE

} // namespace velk::jsengine
