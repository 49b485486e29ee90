#include "window/win32/Composition.hpp"

#include <windows.h>

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
using IsCompositionEnabledFunction = HRESULT(WINAPI*)(BOOL* enabled);
using FlushFunction = HRESULT(WINAPI*)();

// Lock-free, looked up on first use by whichever thread comes first (two
// at once look up the same addresses). dwmapi.dll stays loaded from then
// on: a system library, unloaded with the process.
struct Entries
{
    std::atomic<bool> looked{false};
    std::atomic<IsCompositionEnabledFunction> isEnabled{nullptr};
    std::atomic<FlushFunction> flush{nullptr};
};
Entries entries;

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    // NOTE: the one cast that GetProcAddress requires.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const Entries& loaded()
{
    if (!entries.looked.load(std::memory_order_acquire))
    {
        if (const HMODULE dwmapi = LoadLibraryW(L"dwmapi.dll"))
        {
            entries.isEnabled.store(lookUp<IsCompositionEnabledFunction>(dwmapi, "DwmIsCompositionEnabled"));
            entries.flush.store(lookUp<FlushFunction>(dwmapi, "DwmFlush"));
        }
        entries.looked.store(true, std::memory_order_release);
    }
    return entries;
}
} // namespace

bool Composition::isEnabled()
{
    const IsCompositionEnabledFunction isEnabled = loaded().isEnabled.load();
    BOOL enabled = FALSE;
    return isEnabled && loaded().flush.load() && SUCCEEDED(isEnabled(&enabled)) && enabled;
}

bool Composition::waitForFrame()
{
    const FlushFunction flush = loaded().flush.load();
    return flush && SUCCEEDED(flush());
}
} // namespace priv
} // namespace qv
