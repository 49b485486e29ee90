#pragma once

#include <qova/Config.hpp>
#include <qova/system/NonCopyable.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class ThreadLocalImpl;
}

/// One pointer-sized slot with a separate value for every thread.
class QOVA_SYSTEM_API ThreadLocal : NonCopyable
{
public:
    /// Allocates the slot and gives the calling thread value; other threads start with null.
    explicit ThreadLocal(void* value = nullptr);
    ~ThreadLocal();

    /// Sets the calling thread's value.
    void setValue(void* value);
    /// The calling thread's value.
    void* getValue() const;

private:
    std::unique_ptr<priv::ThreadLocalImpl> m_impl;
};
} // namespace qv
