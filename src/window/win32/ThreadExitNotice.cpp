#include "window/win32/ThreadExitNotice.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace
{
// Lock-free, so that a thread's exit never waits for a lock of the library
// here: the slot's index (FLS_OUT_OF_INDEXES while there is none), the
// function, and whether the slot is being freed. install() and uninstall()
// are called under the resource mutex (GlResource.cpp), so they never race.
std::atomic<DWORD> slot(FLS_OUT_OF_INDEXES);
std::atomic<qv::priv::ThreadExitNotice::Function> function(nullptr);
std::atomic<bool> freeing(false);

// The value a thread stores: its own id (never 0 once offset), so that the
// callback can tell its own thread's exit from FlsFree handing it the values
// of other threads, on whichever thread frees the slot.
void* ownMarker()
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(GetCurrentThreadId()) + 1);
}

void WINAPI onFibreEnd(void* value)
{
    if (freeing.load() || value != ownMarker())
        return;
    if (const qv::priv::ThreadExitNotice::Function call = function.load())
        call();
}

// A module unloaded while resources of the library are still alive (a leak
// of its host's) must not leave the callback registered either.
struct UninstallAtUnload
{
    ~UninstallAtUnload() { qv::priv::ThreadExitNotice::uninstall(); }
} uninstallAtUnload;
} // namespace

namespace qv
{
namespace priv
{
bool ThreadExitNotice::install(Function called)
{
    function = called;
    if (slot.load() != FLS_OUT_OF_INDEXES)
        return true;
    const DWORD index = FlsAlloc(onFibreEnd);
    if (index == FLS_OUT_OF_INDEXES)
        return false;
    slot = index;
    return true;
}

void ThreadExitNotice::uninstall()
{
    const DWORD index = slot.exchange(FLS_OUT_OF_INDEXES);
    if (index == FLS_OUT_OF_INDEXES)
        return;
    freeing = true;
    FlsFree(index);
    freeing = false;
}

void ThreadExitNotice::arm()
{
    const DWORD index = slot.load();
    if (index == FLS_OUT_OF_INDEXES || FlsGetValue(index) == ownMarker())
        return;
    FlsSetValue(index, ownMarker());
}
} // namespace priv
} // namespace qv
