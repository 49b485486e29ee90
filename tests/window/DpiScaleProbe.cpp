// Prints what Windows says about DPI, and the scale the library reads, for a
// top-level window and a child pane of it, one "name value" line each:
//   system-dpi, window-dpi, logpixelsx, scale-top, scale-pane
// then, after the adoptions, what each process-wide awareness setter answers
// when called once more (set-context, set-awareness, set-aware).
#include <qova/window/Window.hpp>

#include <windows.h>

#include <cstdio>

namespace
{
template <typename Function>
Function lookUp(const wchar_t* module, const char* name)
{
    const HMODULE handle = LoadLibraryW(module);
    return handle ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name))) : nullptr;
}

void printDpiQueries(HWND window)
{
    const auto forSystem = lookUp<UINT(WINAPI*)()>(L"user32.dll", "GetDpiForSystem");
    const auto forWindow = lookUp<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
    std::printf("system-dpi %u\n", forSystem ? forSystem() : 0u);
    std::printf("window-dpi %u\n", forWindow ? forWindow(window) : 0u);
    const HDC context = GetDC(window);
    std::printf("logpixelsx %d\n", GetDeviceCaps(context, LOGPIXELSX));
    ReleaseDC(window, context);
}

void printSetterAnswers()
{
    if (const auto setContext = lookUp<BOOL(WINAPI*)(HANDLE)>(L"user32.dll", "SetProcessDpiAwarenessContext"))
    {
        SetLastError(0);
        const BOOL done = setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
        std::printf("set-context %d error %lu\n", done, done ? 0ul : GetLastError());
    }
    if (const auto setAwareness = lookUp<HRESULT(WINAPI*)(int)>(L"shcore.dll", "SetProcessDpiAwareness"))
        std::printf("set-awareness 0x%08lx\n", static_cast<unsigned long>(setAwareness(1)));
    if (const auto setAware = lookUp<BOOL(WINAPI*)()>(L"user32.dll", "SetProcessDPIAware"))
        std::printf("set-aware %d\n", setAware());
}
} // namespace

int main()
{
    const HWND top = CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    const HWND pane = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, top, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    if (!top || !pane)
        return 1;
    printDpiQueries(pane);
    {
        qv::Window topWindow;
        topWindow.create(top);
        qv::Window paneWindow;
        paneWindow.create(pane);
        std::printf("scale-top %.4f\n", topWindow.getDpiScale());
        std::printf("scale-pane %.4f\n", paneWindow.getDpiScale());
    }
    printSetterAnswers();
    std::fflush(stdout);
    DestroyWindow(top);
    return 0;
}
