#include <qova/system/Mutex.hpp>

#include "system/win32/MutexImpl.hpp"

namespace qv
{
Mutex::Mutex() : m_impl(std::make_unique<priv::MutexImpl>())
{
}

// Out of line, where the implementation is a complete type.
Mutex::~Mutex() = default;

void Mutex::lock()
{
    m_impl->lock();
}

void Mutex::unlock()
{
    m_impl->unlock();
}
} // namespace qv
