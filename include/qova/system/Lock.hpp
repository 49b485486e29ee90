#pragma once

#include <qova/Config.hpp>
#include <qova/system/NonCopyable.hpp>

namespace qv
{
class Mutex;

/// Holds a mutex for the lifetime of the lock.
class QOVA_SYSTEM_API Lock : NonCopyable
{
public:
    /// Locks mutex, which must outlive the lock.
    explicit Lock(Mutex& mutex);
    /// Unlocks the mutex.
    ~Lock();

private:
    Mutex& m_mutex;
};
} // namespace qv
