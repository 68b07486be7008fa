/*
 * Forwards the standard lock interface to a POSIX reader-writer lock set up at construction.
 */
#include "ovra/LibraryLock.h"

namespace ovra {

LibraryLock::LibraryLock()
{
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    // glibc gives writers preference only with this non-recursive kind; the plain PREFER_WRITER
    // kind still lets readers pass a waiting writer.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&m_Lock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
}

LibraryLock::~LibraryLock()
{
    pthread_rwlock_destroy(&m_Lock);
}

void LibraryLock::lock()
{
    pthread_rwlock_wrlock(&m_Lock);
}

bool LibraryLock::try_lock()
{
    // A nonzero result, such as EBUSY, means the lock was not taken.
    return pthread_rwlock_trywrlock(&m_Lock) == 0;
}

void LibraryLock::unlock()
{
    pthread_rwlock_unlock(&m_Lock);
}

void LibraryLock::lock_shared()
{
    pthread_rwlock_rdlock(&m_Lock);
}

bool LibraryLock::try_lock_shared()
{
    return pthread_rwlock_tryrdlock(&m_Lock) == 0;
}

void LibraryLock::unlock_shared()
{
    pthread_rwlock_unlock(&m_Lock);
}

} // namespace ovra
