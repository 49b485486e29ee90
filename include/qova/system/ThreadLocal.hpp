#pragma once

#include <qova/system/NonCopyable.hpp>

namespace qv
{
namespace priv
{
class ThreadLocalImpl;
}

// One pointer-sized slot with a separate value for every thread.
class ThreadLocal : NonCopyable
{
public:
    explicit ThreadLocal(void* value = nullptr);
    ~ThreadLocal();

    void setValue(void* value);
    void* getValue() const;

private:
    priv::ThreadLocalImpl* m_impl;
};
} // namespace qv
