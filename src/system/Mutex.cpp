#include <qova/system/Mutex.hpp>

#include "system/win32/MutexImpl.hpp"

namespace qv
{
Mutex::Mutex() : m_impl(new priv::MutexImpl)
{
}

Mutex::~Mutex()
{
    delete m_impl;
}

void Mutex::lock()
{
    m_impl->lock();
}

void Mutex::unlock()
{
    m_impl->unlock();
}
} // namespace qv
