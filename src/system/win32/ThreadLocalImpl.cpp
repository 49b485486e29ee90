/*
 * Holds one TLS index for the object's lifetime; each thread stores its own pointer under it, and
 * what it points to is not freed here.
 */
#include "system/win32/ThreadLocalImpl.hpp"

#include <qova/system/Err.hpp>

namespace qv
{
namespace priv
{
ThreadLocalImpl::ThreadLocalImpl() : m_index(TlsAlloc())
{
    if (!hasSlot())
        err() << "Failed to allocate a thread-local storage slot" << std::endl;
}

ThreadLocalImpl::~ThreadLocalImpl()
{
    if (hasSlot())
        TlsFree(m_index);
}

void ThreadLocalImpl::setValue(void* value)
{
    if (hasSlot())
        TlsSetValue(m_index, value);
}
} // namespace priv
} // namespace qv
