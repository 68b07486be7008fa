#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace velk::command {

// A plain, non-recursive mutex that knows its owner, so that a thread locking it a second time stops at a
// fatal check instead of hanging. The owner is cleared on every unlock, so a raw unlock and lock around a
// progress report (the event loop may run a command on the same thread meanwhile) is not a re-lock.
// Satisfies the standard Lockable requirements; use it with std::lock_guard or std::unique_lock.
class CheckedMutex {
public:
    explicit CheckedMutex(const char* name)
        : m_Name(name)
    {
    }
    CheckedMutex(const CheckedMutex&) = delete;
    CheckedMutex& operator=(const CheckedMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    bool IsHeldByCurrentThread() const;

private:
    const char* m_Name;
    std::mutex m_Mutex;
    std::atomic<std::thread::id> m_Owner {};
    // Re-locks let through after the fatal check returned (a test's handler): their unlocks are no-ops, so
    // the outer hold stays intact. Only the owner touches it.
    int m_ForgivenRelocks = 0;
};

// Guards the scene graph, the renderer's scene-side state and the command layer's globals.
extern CheckedMutex gSceneMutex;
// Guards only the one-time initialisation.
extern CheckedMutex gInitMutex;

} // namespace velk::command
