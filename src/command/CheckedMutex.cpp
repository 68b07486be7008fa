/*
 * Wraps a standard mutex and tracks its owner, so a second lock or a foreign unlock is noticed
 * before the mutex itself is touched. The owner is stored after locking and cleared before
 * unlocking.
 */
#include "command/CheckedMutex.h"

#include "common/FatalCheck.h"

namespace velk::command {

CheckedMutex gSceneMutex("scene mutex");
CheckedMutex gInitMutex("initialisation mutex");

void CheckedMutex::lock()
{
    if (IsHeldByCurrentThread()) {
        VELK_FATAL("The %s is locked again by the thread that holds it", m_Name);
        ++m_ForgivenRelocks;
        return;
    }
    m_Mutex.lock();
    m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool CheckedMutex::try_lock()
{
    if (IsHeldByCurrentThread()) {
        VELK_FATAL("The %s is locked again by the thread that holds it", m_Name);
        ++m_ForgivenRelocks;
        return true;
    }
    if (!m_Mutex.try_lock()) {
        return false;
    }
    m_Owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void CheckedMutex::unlock()
{
    if (!IsHeldByCurrentThread()) {
        VELK_FATAL("The %s is unlocked by a thread that does not hold it", m_Name);
        return;
    }
    // After lock, lock, unlock, unlock the count goes 0, 1, 0, and only the last call releases the
    // mutex.
    if (m_ForgivenRelocks > 0) {
        --m_ForgivenRelocks;
        return;
    }
    // Cleared while the mutex is still held. Done afterwards, it could erase the id of a thread
    // that had just taken the lock.
    m_Owner.store(std::thread::id(), std::memory_order_relaxed);
    m_Mutex.unlock();
}

// Only the owner can see its own id here: another thread's store never writes this thread's id.
bool CheckedMutex::IsHeldByCurrentThread() const
{
    return m_Owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace velk::command
