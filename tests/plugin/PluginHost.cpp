// A host program that loads the probe plugin, hands it a pane to draw into
// and unloads it, cycle after cycle, then compares its own thread, window and
// handle counts with those it started with.
//   qova-plugin-host <plugin.dll> <cycles> [--exit-loaded]
// With --exit-loaded the plugin is loaded once more at the end and the
// program exits with it still loaded. Built twice: plain, and (with
// QOVA_HOST_OWN_COPY) linking a copy of QOVA of its own that draws into a
// pane of its own before and after the cycles. Exit code 0 when everything
// held, 1 otherwise.

#ifdef QOVA_HOST_OWN_COPY
#include <qova/graphics/Color.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#endif

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using ProbeDraw = bool (*)(HWND pane, std::uint32_t* topLeft, std::uint32_t* bottomRight, std::uint32_t* topRight);

struct Figures
{
    int threads = 0;
    int windows = 0;
    DWORD handles = 0;
};

std::vector<DWORD> processThreads()
{
    std::vector<DWORD> threads;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

BOOL CALLBACK countWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

// Every value a handle can take is tried: GetProcessHandleCount is not
// implemented everywhere.
DWORD countHandles()
{
    DWORD count = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4)
    {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

Figures readFigures()
{
    Figures figures;
    const std::vector<DWORD> threads = processThreads();
    figures.threads = static_cast<int>(threads.size());
    for (const DWORD thread : threads)
        EnumThreadWindows(thread, countWindow, reinterpret_cast<LPARAM>(&figures.windows));
    figures.handles = countHandles();
    return figures;
}

void pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND makePane(HWND host, int x)
{
    return CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, 0, 64, 64, host, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

int failures = 0;

void check(bool condition, const std::string& what)
{
    if (condition)
        return;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    ++failures;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", static_cast<unsigned int>(value));
    return text;
}

// Loads the plugin, lets it draw into pane and checks its pixels. The module
// stays loaded; null when it could not be loaded.
HMODULE loadAndDraw(const char* path, HWND pane, int cycle)
{
    const HMODULE plugin = LoadLibraryA(path);
    check(plugin != nullptr, "cycle " + std::to_string(cycle) + ": LoadLibrary failed");
    if (!plugin)
        return nullptr;
    const auto draw = reinterpret_cast<ProbeDraw>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "probeDraw")));
    check(draw != nullptr, "the plugin exports no probeDraw");
    std::uint32_t topLeft = 0, bottomRight = 0, topRight = 0;
    if (draw)
    {
        const std::string at = "cycle " + std::to_string(cycle) + ": ";
        check(draw(pane, &topLeft, &bottomRight, &topRight), at + "the plugin could not make its textures");
        check(topLeft == 0xFF0000, at + "top-left quarter " + hex(topLeft) + ", not the red namespace-scope texture");
        check(bottomRight == 0x00FF00, at + "bottom-right quarter " + hex(bottomRight) + ", not the green local one");
        check(topRight == 0x0000FF, at + "top-right quarter " + hex(topRight) + ", not the blue clear colour");
    }
    pump();
    return plugin;
}

#ifdef QOVA_HOST_OWN_COPY
// The host's own copy of QOVA draws a frame of its own and reads it back.
void drawOwnFrame(qv::RenderWindow& window, const char* when)
{
    window.clear(qv::Color(255, 255, 0));
    const qv::Image shot = window.capture();
    window.display();
    const std::uint8_t* pixel = shot.getPixels();
    check(pixel && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 0,
          std::string("the host's own render window ") + when + " did not draw yellow");
}
#endif
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::printf("usage: qova-plugin-host <plugin.dll> <cycles> [--exit-loaded]\n");
        return 2;
    }
    const char* path = argv[1];
    const int cycles = std::atoi(argv[2]);
    const bool exitLoaded = argc > 3 && std::strcmp(argv[3], "--exit-loaded") == 0;

    const HWND host = CreateWindowExA(0, "STATIC", "QOVA plugin host", WS_POPUP | WS_VISIBLE, 0, 0, 160, 64, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    const HWND pluginPane = makePane(host, 0);
    pump();

#ifdef QOVA_HOST_OWN_COPY
    qv::RenderWindow own(makePane(host, 80));
    drawOwnFrame(own, "before the cycles");
#endif

    // A host keeps loaded what it shares with its plugins: the thread
    // library of their runtime (see CMakeLists.txt). NOTE: Wine's winmm
    // leaves a dozen registry keys open at each unload.
    LoadLibraryA("libwinpthread-1.dll");
    LoadLibraryA("winmm.dll");

    // The figures are taken after the first cycle: the system keeps some of
    // what the first load of OpenGL and of the thread library makes (the
    // driver's state, the library's record of this thread) for the process.
    Figures start;
    for (int cycle = 1; cycle <= cycles && failures == 0; ++cycle)
    {
        if (cycle == 2)
            start = readFigures();
        const HMODULE plugin = loadAndDraw(path, pluginPane, cycle);
        if (plugin)
            check(FreeLibrary(plugin) == TRUE, "cycle " + std::to_string(cycle) + ": FreeLibrary failed");
        check(GetModuleHandleA(path) == nullptr, "cycle " + std::to_string(cycle) + ": the plugin stayed loaded");
        pump();
    }
    if (cycles >= 2)
    {
        const Figures end = readFigures();
        std::printf("threads %d -> %d, windows %d -> %d, handles %lu -> %lu from cycle 2 to %d\n", start.threads,
                    end.threads, start.windows, end.windows, static_cast<unsigned long>(start.handles),
                    static_cast<unsigned long>(end.handles), cycles);
        check(end.threads == start.threads, "the thread count changed");
        check(end.windows == start.windows, "the window count changed");
        check(end.handles == start.handles, "the handle count changed");
    }

#ifdef QOVA_HOST_OWN_COPY
    drawOwnFrame(own, "after the cycles");
#endif

    if (exitLoaded)
        loadAndDraw(path, pluginPane, cycles + 1);
    std::printf("%s\n", failures == 0 ? "done" : "failed");
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
