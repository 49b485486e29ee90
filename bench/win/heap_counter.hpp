// Every C++ allocation of the program goes through here, so that what an
// object keeps can be read off the heap (heap::liveBytes). Include it in
// exactly one source of a program: it replaces the global operator new and
// delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace heap
{
std::atomic<std::size_t> live{0};

std::size_t liveBytes()
{
    return live.load();
}

void release(void* p)
{
    if (p)
        live -= _msize(p);
    std::free(p);
}
} // namespace heap

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    heap::live += _msize(p);
    return p;
}

void operator delete(void* p) noexcept
{
    heap::release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    heap::release(p);
}
