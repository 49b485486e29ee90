#pragma once

#include <qova/Config.hpp>
#include <qova/system/NonCopyable.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class MutexImpl;
}

/// A recursive mutual-exclusion lock.
class QOVA_SYSTEM_API Mutex : NonCopyable
{
public:
    /// An unlocked mutex.
    Mutex();
    ~Mutex();

    /// Waits until no other thread holds the mutex, then holds it; a thread
    /// that already holds it takes it again.
    void lock();
    /// Releases one hold of the calling thread.
    void unlock();

private:
    std::unique_ptr<priv::MutexImpl> m_impl;
};
} // namespace qv
