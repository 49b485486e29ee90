/*
 * Holds a mutex from construction to destruction, so leaving the scope by return or exception
 * unlocks it.
 */
#include <qova/system/Lock.hpp>

#include <qova/system/Mutex.hpp>

namespace qv
{
Lock::Lock(Mutex& mutex) : m_mutex(mutex)
{
    m_mutex.lock();
}

Lock::~Lock()
{
    m_mutex.unlock();
}
} // namespace qv
