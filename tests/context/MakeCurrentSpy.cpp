#include "ContextTestSupport.hpp"

// Counts the library's wglMakeCurrent calls: the linker takes this import
// pointer in place of the import library's.
namespace
{
using MakeCurrentFunction = BOOL(WINAPI*)(HDC, HGLRC);

BOOL WINAPI spyWglMakeCurrent(HDC deviceContext, HGLRC context)
{
    static const auto real = reinterpret_cast<MakeCurrentFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("opengl32.dll"), "wglMakeCurrent")));
    ++qv::test::wglMakeCurrentCalls;
    return real(deviceContext, context);
}
} // namespace

std::atomic<int> qv::test::wglMakeCurrentCalls{0};

extern "C" {
MakeCurrentFunction __imp_wglMakeCurrent = spyWglMakeCurrent;
}
