/*
 * Keeps one process-wide list of open waits behind a mutex. A wait enters the list when
 * constructed and leaves it when destroyed; the first in and the last out announce whether Cancel
 * is available. Accept and CancelRunning take the same mutex, so one of them comes first for a
 * given wait: either the Cancel marks it and Accept answers false, or it is accepted and the
 * Cancel passes it over.
 */
#include "command/ModelReadWait.h"

#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QString>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace velk::command {

namespace {

// The waits open now, on whichever thread; the Cancel reaches them all.
struct RunningWaits {
    std::mutex mutex;
    std::vector<ModelReadWait*> waits;
    ModelReadWait::CancelControlTest cancelControl;
};

RunningWaits& Running()
{
    static RunningWaits running;
    return running;
}

void Announce(bool cancellable)
{
    emit jsengine::GlobalSignals::GetInstance()->progressCancellable(cancellable);
}

} // namespace

ModelReadWait::ModelReadWait(std::string step, double from, double to)
    : m_Step(std::move(step))
    , m_From(from)
    , m_To(to)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(Running().mutex);
        first = Running().waits.empty();
        Running().waits.push_back(this);
    }
    // Announced after the lock is released: a directly connected slot that asks AnyRunning would
    // otherwise lock the same mutex twice.
    if (first) {
        Announce(true);
    }
}

ModelReadWait::~ModelReadWait()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(Running().mutex);
        auto& waits = Running().waits;
        waits.erase(std::remove(waits.begin(), waits.end(), this), waits.end());
        last = waits.empty();
    }
    if (last) {
        Announce(false);
    }
}

void ModelReadWait::Report(double percent) const
{
    // With 20 to 60 as the range, a reader's 50 percent shows as 20 + 40 * 50 / 100 = 40.
    SceneImpl::ReportProgress(m_From + (m_To - m_From) * percent / 100.0, m_Step);
}

bool ModelReadWait::StopsReader()
{
    // Latched only when the reader asks, so a Cancel after its last question shows in Cancelled()
    // but not in EndedByCancel().
    m_EndedByCancel = m_EndedByCancel || m_Cancelled.load();
    return m_EndedByCancel;
}

bool ModelReadWait::Accept()
{
    std::lock_guard<std::mutex> lock(Running().mutex);
    if (m_Cancelled.load()) {
        return false;
    }
    m_Accepted = true;
    return true;
}

bool ModelReadWait::CancelRunning()
{
    bool ended = false;
    bool late = false;
    {
        std::lock_guard<std::mutex> lock(Running().mutex);
        for (ModelReadWait* wait : Running().waits) {
            if (wait->m_Accepted) {
                late = true;
                continue;
            }
            wait->m_Cancelled.store(true);
            ended = true;
        }
    }
    // One wait ended is enough to keep the warning away, even if an accepted one was passed over.
    if (late && !ended) {
        gLogger.Report(QStringLiteral("The import can no longer be cancelled: the model is already going into the "
                                      "scene."),
            QStringLiteral("Please wait until it has finished; to go back, open your saved scene again."),
            Logger::Warning);
    }
    return ended;
}

bool ModelReadWait::AnyRunning()
{
    std::lock_guard<std::mutex> lock(Running().mutex);
    return !Running().waits.empty();
}

void ModelReadWait::SetCancelControlTest(CancelControlTest test)
{
    std::lock_guard<std::mutex> lock(Running().mutex);
    Running().cancelControl = std::move(test);
}

bool ModelReadWait::PassesInputDrop(QObject* receiver, const QEvent& event)
{
    CancelControlTest test;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(Running().mutex);
        test = Running().cancelControl;
        waiting = !Running().waits.empty();
    }
    // A long operation that offers a Cancel (a multi-frame solve) takes it through the same controls.
    if (!test || (!waiting && !SceneImpl::OpenOperations().IsCancelOffered())) {
        return false;
    }
    // Called on a copy and outside the lock, so the test may itself use the functions that take
    // the mutex.
    return test(receiver, event);
}

} // namespace velk::command
