/*
 * Forwards each operation to one Win32 critical section, which the thread holding it may enter
 * again if it leaves as often.
 */
#include "system/win32/MutexImpl.hpp"

namespace qv
{
namespace priv
{
MutexImpl::MutexImpl()
{
    InitializeCriticalSection(&m_mutex);
}

MutexImpl::~MutexImpl()
{
    DeleteCriticalSection(&m_mutex);
}

void MutexImpl::lock()
{
    EnterCriticalSection(&m_mutex);
}

void MutexImpl::unlock()
{
    LeaveCriticalSection(&m_mutex);
}
} // namespace priv
} // namespace qv
