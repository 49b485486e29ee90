#pragma once

#include <qova/system/NonCopyable.hpp>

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
    priv::MutexImpl* m_impl;
};
} // namespace qv
