/*
 * Counts the process-wide DPI awareness calls made by code that looks the setters up through
 * GetProcAddress. The import pointer defined near the end sends those lookups to a replacement,
 * which finds the real function, stores its address and hands back a counting wrapper. The wrapper
 * notes the call and forwards it, so the setter still takes effect. Tests clear the counters,
 * adopt a window and then read them.
 */
#include "DpiSetterSpy.hpp"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace
{
// Constant-initialised: the C runtime may look functions up before main.
std::atomic<int> awarenessCalls{0};
// -1 means no call yet, since 0 is itself a valid awareness value.
std::atomic<int> lastAwareness{-1};
std::atomic<int> awareCalls{0};
std::atomic<int> contextCalls{0};
std::atomic<long long> lastContext{0};

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);
using SetProcessDPIAwareFunction = BOOL(WINAPI*)();
using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);

template <typename Function>
Function as(FARPROC address)
{
    // Going through void (*)() avoids the compiler warning about casts between unlike function
    // types.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

template <typename Function>
FARPROC asProc(Function function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The export of a loaded module found in its export table, since the real
// GetProcAddress is what is being replaced; null for a forwarded export.
FARPROC findExport(HMODULE module, const char* name)
{
    // A module handle is the address the module is loaded at, and the offsets in its headers count
    // from there.
    const auto* const base = reinterpret_cast<const BYTE*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* const exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* const names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* const ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const auto* const functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0)
            continue;
        // Names and ordinals run in parallel: if names[5] matches and ordinals[5] is 7, the
        // function is functions[7].
        const DWORD address = functions[ordinals[i]];
        // An address inside the export directory points to the text naming another module's
        // function, not to code. For a directory at 0x1000 of size 0x200, 0x11FF is forwarded and
        // 0x1200 is not.
        const bool forwarded =
            address >= directory.VirtualAddress && address < directory.VirtualAddress + directory.Size;
        return forwarded ? nullptr : reinterpret_cast<FARPROC>(const_cast<BYTE*>(base + address));
    }
    return nullptr;
}

GetProcAddressFunction realGetProcAddress()
{
    // Threads that get here together may both search, but they find and store the same address.
    static std::atomic<GetProcAddressFunction> found{nullptr};
    GetProcAddressFunction function = found.load();
    if (!function)
    {
        for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"})
        {
            if (const HMODULE handle = GetModuleHandleW(module))
                function = as<GetProcAddressFunction>(findExport(handle, "GetProcAddress"));
            if (function)
                break;
        }
        found.store(function);
    }
    return function;
}

// Each is filled by spyGetProcAddress before it hands out the matching wrapper, so a wrapper
// obtained that way has a function to forward to.
std::atomic<SetProcessDpiAwarenessFunction> realAwareness{nullptr};
std::atomic<SetProcessDPIAwareFunction> realAware{nullptr};
std::atomic<SetProcessDpiAwarenessContextFunction> realContext{nullptr};

HRESULT WINAPI countAwareness(int awareness)
{
    ++awarenessCalls;
    lastAwareness = awareness;
    return realAwareness.load()(awareness);
}

BOOL WINAPI countAware()
{
    ++awareCalls;
    return realAware.load()();
}

BOOL WINAPI countContext(HANDLE context)
{
    ++contextCalls;
    // Kept as a signed number, so that the special handles read as small negatives such as -4.
    lastContext = static_cast<long long>(reinterpret_cast<LONG_PTR>(context));
    return realContext.load()(context);
}

FARPROC WINAPI spyGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC address = realGetProcAddress()(module, name);
    // A missing function stays missing, so the caller can fall back as usual. A name with no bits
    // above the low 16 is an ordinal, not a string, and strcmp must not read it.
    if (!address || (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0)
        return address;
    if (std::strcmp(name, "SetProcessDpiAwareness") == 0)
    {
        realAwareness = as<SetProcessDpiAwarenessFunction>(address);
        return asProc(&countAwareness);
    }
    if (std::strcmp(name, "SetProcessDPIAware") == 0)
    {
        realAware = as<SetProcessDPIAwareFunction>(address);
        return asProc(&countAware);
    }
    if (std::strcmp(name, "SetProcessDpiAwarenessContext") == 0)
    {
        realContext = as<SetProcessDpiAwarenessContextFunction>(address);
        return asProc(&countContext);
    }
    return address;
}
} // namespace

extern "C" {
// C linkage keeps the symbol's exact name, which calls to a dllimport function refer to. The
// pointer is set at load time, before any constructor runs.
GetProcAddressFunction __imp_GetProcAddress = &spyGetProcAddress;
}

namespace qv
{
namespace test
{
DpiSetterCalls dpiSetterCalls()
{
    // The values must follow the order of the struct's fields.
    return DpiSetterCalls{awarenessCalls.load(), lastAwareness.load(), awareCalls.load(), contextCalls.load(),
                          lastContext.load()};
}

void clearDpiSetterCalls()
{
    // The stored real addresses are kept, because callers may still hold wrappers that need them.
    awarenessCalls = 0;
    lastAwareness = -1;
    awareCalls = 0;
    contextCalls = 0;
    lastContext = 0;
}
} // namespace test
} // namespace qv
