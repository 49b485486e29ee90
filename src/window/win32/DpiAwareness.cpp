#include "window/win32/DpiAwareness.hpp"

#include <qova/system/Err.hpp>

#include <atomic>

namespace qv
{
namespace priv
{
namespace
{
// Written by the program before its first adoption, read at each; atomic, no lock.
std::atomic<int> awarenessChoice{static_cast<int>(DpiAwarenessChoice::Automatic)};

const int processSystemDpiAware = 1;
const int processPerMonitorDpiAware = 2;

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    // NOTE: the detour through void(*)() keeps -Wcast-function-type quiet for
    // the one cast that GetProcAddress requires.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// True when Shcore.dll settled the question, so that the older route is not tried.
bool setDpiAwarenessThroughShcore(int awareness)
{
    using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);
    const HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (!shcore)
        return false;

    bool settled = false;
    if (const auto setAwareness = lookUp<SetProcessDpiAwarenessFunction>(shcore, "SetProcessDpiAwareness"))
    {
        // Any answer but E_INVALIDARG is final, including the refusal Windows
        // gives when the awareness was already set.
        if (setAwareness(awareness) == E_INVALIDARG)
            err() << "Failed to set process DPI awareness" << std::endl;
        else
            settled = true;
    }
    FreeLibrary(shcore);
    return settled;
}

void setDpiAwarenessThroughUser32()
{
    using SetProcessDPIAwareFunction = BOOL(WINAPI*)();
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return;
    if (const auto setAware = lookUp<SetProcessDPIAwareFunction>(user32, "SetProcessDPIAware"))
    {
        if (setAware() == FALSE)
            err() << "Failed to set process DPI awareness" << std::endl;
    }
    FreeLibrary(user32);
}

// True when Windows settled the question: it took the context, or refused it
// because the awareness was set before. Windows before 10 1703 has no such
// context and says so with ERROR_INVALID_PARAMETER.
bool setDpiAwarenessContextPerMonitorV2()
{
    using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    if (!user32)
        return false;
    bool settled = false;
    if (const auto setContext = lookUp<SetProcessDpiAwarenessContextFunction>(user32, "SetProcessDpiAwarenessContext"))
    {
        const auto perMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
        settled = setContext(perMonitorAwareV2) != FALSE || GetLastError() == ERROR_ACCESS_DENIED;
    }
    FreeLibrary(user32);
    return settled;
}

void setProcessPerMonitorAwareV2()
{
    if (setDpiAwarenessContextPerMonitorV2())
        return;
    if (!setDpiAwarenessThroughShcore(processPerMonitorDpiAware))
        setDpiAwarenessThroughUser32();
}

// Any function of the library serves to find the module it was linked into.
void moduleMarker()
{
}
} // namespace

void setDpiAwarenessChoice(DpiAwarenessChoice choice)
{
    awarenessChoice.store(static_cast<int>(choice), std::memory_order_relaxed);
}

DpiAwarenessChoice getDpiAwarenessChoice()
{
    return static_cast<DpiAwarenessChoice>(awarenessChoice.load(std::memory_order_relaxed));
}

void setProcessDpiAware()
{
    if (!setDpiAwarenessThroughShcore(processSystemDpiAware))
        setDpiAwarenessThroughUser32();
}

bool isLinkedIntoProgram()
{
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&moduleMarker), &module))
        return false;
    return module == GetModuleHandleW(nullptr);
}

// NOTE: the awareness belongs to the process; a library inside a DLL lives in
// a program it did not write, whose windows would change scale under it.
void applyDpiAwarenessChoice()
{
    switch (getDpiAwarenessChoice())
    {
        case DpiAwarenessChoice::Automatic:
            if (isLinkedIntoProgram())
                setProcessDpiAware();
            break;
        case DpiAwarenessChoice::Leave: break;
        case DpiAwarenessChoice::SystemAware: setProcessDpiAware(); break;
        case DpiAwarenessChoice::PerMonitorAwareV2: setProcessPerMonitorAwareV2(); break;
    }
}

float dpiScaleOf(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    UINT dpi = 0;
    // user32 is loaded in every process that has a window.
    if (const HMODULE user32 = GetModuleHandleW(L"user32.dll"))
    {
        if (const auto getDpi = lookUp<GetDpiForWindowFunction>(user32, "GetDpiForWindow"))
            dpi = getDpi(window);
    }
    if (dpi == 0)
    {
        if (const HDC context = GetDC(window))
        {
            dpi = static_cast<UINT>(GetDeviceCaps(context, LOGPIXELSX));
            ReleaseDC(window, context);
        }
    }
    return dpi > 0 ? static_cast<float>(dpi) / 96.f : 1.f;
}
} // namespace priv
} // namespace qv
