#pragma once

#include <QObject>

class QEvent;

namespace velk::fenlo {

// The time of the pointer event being handled, by the events' own clock (the window system's, in milliseconds):
// how long a press lasted is what the user did, not how late a busy machine got round to each event, so a quick
// click that reaches the view late is still a click and a press the user held is still a hold. Installed on the
// application, it notes the time of each mouse, touch and tablet event before the event reaches its item; QML
// reads it while it handles that event. Whoever makes an event of its own (synthetic input, a forwarded press)
// gives it the time it stands for.
class InputEventTime : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The time stamp of the last pointer event delivered: while an item handles one, that event's own.
    Q_INVOKABLE double current() const { return static_cast<double>(m_Time); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    unsigned long m_Time = 0;
};

} // namespace velk::fenlo
