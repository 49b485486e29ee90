#include <qova/system/ThreadLocal.hpp>

#include "system/win32/ThreadLocalImpl.hpp"

namespace qv
{
ThreadLocal::ThreadLocal(void* value) : m_impl(new priv::ThreadLocalImpl)
{
    setValue(value);
}

ThreadLocal::~ThreadLocal()
{
    delete m_impl;
}

void ThreadLocal::setValue(void* value)
{
    m_impl->setValue(value);
}

void* ThreadLocal::getValue() const
{
    return m_impl->getValue();
}
} // namespace qv
