#include <qova/system/ThreadLocal.hpp>

#include "system/win32/ThreadLocalImpl.hpp"

namespace qv
{
ThreadLocal::ThreadLocal(void* value) : m_impl(std::make_unique<priv::ThreadLocalImpl>())
{
    setValue(value);
}

// Out of line, where the implementation is a complete type.
ThreadLocal::~ThreadLocal() = default;

void ThreadLocal::setValue(void* value)
{
    m_impl->setValue(value);
}

void* ThreadLocal::getValue() const
{
    return m_impl->getValue();
}
} // namespace qv
