#pragma once

#include <pthread.h>

namespace ovra {

// The reader-writer lock of the library state. A waiting writer goes before
// readers that arrive after it, so that a stream of ray casts from other threads
// cannot hold off the render thread's creations and kills. Not recursive: a
// thread holding it, shared or alone, must not take it again. Meets the standard
// SharedMutex requirements, for std::shared_lock and std::unique_lock.
class LibraryLock {
public:
    LibraryLock();
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t m_Lock;
};

} // namespace ovra
