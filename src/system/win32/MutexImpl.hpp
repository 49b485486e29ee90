/*
 * Keeps the critical section inside the object, so a mutex can be neither copied nor moved.
 */
#pragma once

#include <windows.h>

namespace qv
{
namespace priv
{
class MutexImpl
{
public:
    MutexImpl();
    ~MutexImpl();

    MutexImpl(const MutexImpl&) = delete;
    MutexImpl& operator=(const MutexImpl&) = delete;

    void lock();
    void unlock();

private:
    CRITICAL_SECTION m_mutex;
};
} // namespace priv
} // namespace qv
