#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>
#include <string>

namespace velk::command {

// A wait for the model reader (an import's read, a file summary's read), opened by the code that waits, inside
// the file operation it belongs to. Its progress goes to the panel through SceneImpl::ReportProgress, which lets
// the events run; meanwhile the user's presses are dropped except on a Cancel control, and Cancel ends every
// running wait's reader at once: the wait then reads as cancelled and its caller says so.
class ModelReadWait {
public:
    // `step` is the panel's text; the reader's 0..100 is shown between `from` and `to`.
    ModelReadWait(std::string step, double from, double to);
    ~ModelReadWait();
    ModelReadWait(const ModelReadWait&) = delete;
    ModelReadWait& operator=(const ModelReadWait&) = delete;

    // For the reader's progress and cancel calls, on the waiting thread. The reader asks StopsReader while it
    // waits; once it answered true the reader was ended for the Cancel, and EndedByCancel tells so afterwards.
    void Report(double percent) const;
    bool StopsReader();
    bool EndedByCancel() const { return m_EndedByCancel; }

    // The user's Cancel: ends every running wait. False when none was running.
    static bool CancelRunning();
    static bool AnyRunning();

    // Whether a press is on a Cancel control, and passes the drop of user input while a wait runs. The interface
    // installs the test, since only it knows its controls.
    using CancelControlTest = std::function<bool(QObject* receiver, const QEvent& event)>;
    static void SetCancelControlTest(CancelControlTest test);
    static bool PassesInputDrop(QObject* receiver, const QEvent& event);

private:
    std::string m_Step;
    double m_From;
    double m_To;
    std::atomic<bool> m_Cancelled { false };
    bool m_EndedByCancel = false;
};

} // namespace velk::command
