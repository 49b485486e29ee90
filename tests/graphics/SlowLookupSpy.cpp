#include "SlowLookupSpy.hpp"

#include <windows.h>

#include <atomic>

namespace
{
std::atomic<unsigned int> nextLookupDelay(0);

PROC WINAPI slowGetProcAddress(LPCSTR name)
{
    if (const unsigned int delay = nextLookupDelay.exchange(0))
        Sleep(delay);
    static const auto real = reinterpret_cast<PROC(WINAPI*)(LPCSTR)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "wglGetProcAddress")));
    return real(name);
}
} // namespace

namespace qv
{
namespace test
{
void slowDownNextLookup(unsigned int milliseconds)
{
    nextLookupDelay = milliseconds;
}
} // namespace test
} // namespace qv

// NOTE: the linker takes this definition before the import library's, so the
// library's lookups in this executable come through here.
extern "C"
{
    PROC(WINAPI* __imp_wglGetProcAddress)(LPCSTR) = slowGetProcAddress;
}
