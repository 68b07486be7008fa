#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>
#include <string>

namespace velk::command {

// A wait on a model file (an import's read and build, a file summary's read), opened by the code that waits,
// inside the file operation it belongs to. Its progress goes to the panel through SceneImpl::ReportProgress, which
// lets the events run; meanwhile the user's presses are dropped except on a Cancel control, and Cancel ends every
// running wait at once: its reader ends, the wait then reads as cancelled and its caller says so.
//
// An import's wait is accepted once the import starts to change the scene. Its Cancel control stays, so that a
// click already on its way is not lost, and a Cancel that reaches it then is answered: it came too late.
class ModelReadWait {
public:
    // `step` is the panel's text; the reader's 0..100 is shown between `from` and `to`.
    explicit ModelReadWait(std::string step = std::string(), double from = 0.0, double to = 100.0);
    ~ModelReadWait();
    ModelReadWait(const ModelReadWait&) = delete;
    ModelReadWait& operator=(const ModelReadWait&) = delete;

    // For the reader's progress and cancel calls, on the waiting thread. The reader asks StopsReader while it
    // waits; once it answered true the reader was ended for the Cancel, and EndedByCancel tells so afterwards.
    void Report(double percent) const;
    bool StopsReader();
    bool EndedByCancel() const { return m_EndedByCancel; }
    // Whether the user's Cancel reached the wait before it was accepted.
    bool Cancelled() const { return m_Cancelled.load(); }
    // From now on the scene changes: false, accepting nothing, when a Cancel came first.
    bool Accept();

    // The user's Cancel: ends every running wait that is not accepted, and tells the user when it reached an
    // accepted one only. False when it ended none.
    static bool CancelRunning();
    static bool AnyRunning();

    // Whether a press is on a Cancel control, and passes the drop of user input while a wait runs or an operation
    // that offers a Cancel is open. The interface installs the test, since only it knows its controls.
    using CancelControlTest = std::function<bool(QObject* receiver, const QEvent& event)>;
    static void SetCancelControlTest(CancelControlTest test);
    static bool PassesInputDrop(QObject* receiver, const QEvent& event);

private:
    std::string m_Step;
    double m_From;
    double m_To;
    std::atomic<bool> m_Cancelled { false };
    // Written and read under the running waits' lock, which Cancel takes on any thread.
    bool m_Accepted = false;
    bool m_EndedByCancel = false;
};

} // namespace velk::command
