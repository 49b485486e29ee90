#pragma once

#include <qova/system/NonCopyable.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class MutexImpl;
}

// A recursive mutual-exclusion lock.
class Mutex : NonCopyable
{
public:
    Mutex();
    ~Mutex();

    void lock();
    void unlock();

private:
    std::unique_ptr<priv::MutexImpl> m_impl;
};
} // namespace qv
