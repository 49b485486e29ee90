#pragma once

#include <qova/system/NonCopyable.hpp>

#include <memory>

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
    std::unique_ptr<priv::ThreadLocalImpl> m_impl;
};
} // namespace qv
