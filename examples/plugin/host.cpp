// A host program for the plugin example: it loads the plugin DLL that lies
// beside it, hands it its window, drives it for a while, unloads it, and
// loads it again, as an application with plugins does.
//   qova-example-plugin-host [--cycles N] [--seconds S]
// Each of the N cycles (2 by default) loads, attaches, draws for S seconds
// (3 by default), detaches and unloads; then the program ends. Closing the
// window ends it early. It writes a line at each step.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* const hostClassName = "QOVA Plugin Host";

using Attach = int (*)(HWND parent);
using Frame = void (*)();
using Detach = void (*)();

bool closed = false;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        closed = true;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createHost(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);

    RECT frame = {0, 0, 400, 300};
    AdjustWindowRect(&frame, WS_SYSMENU | WS_CAPTION, FALSE);
    return CreateWindowExA(0, hostClassName, hostClassName, WS_SYSMENU | WS_CAPTION | WS_VISIBLE, 100, 100,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
}

std::string pluginPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "qova-example-plugin.dll";
}

template <typename Function>
Function lookUp(HMODULE plugin, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, name)));
}

void say(const char* format, int cycle, long value = 0)
{
    std::printf(format, cycle, value);
    std::printf("\n");
    std::fflush(stdout);
}

// Takes the pending messages, and draws a frame whenever there are none.
int drive(Frame frame, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    int frames = 0;
    while (!closed && GetTickCount() - start < milliseconds)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        frame();
        ++frames;
        Sleep(15);
    }
    return frames;
}

// One cycle: load, attach, draw, detach, unload. False when a step failed.
bool runCycle(HWND host, const std::string& path, int cycle, DWORD milliseconds)
{
    const HMODULE plugin = LoadLibraryA(path.c_str());
    if (!plugin)
    {
        say("cycle %d: the plugin could not be loaded (error %ld)", cycle, static_cast<long>(GetLastError()));
        return false;
    }
    const auto attach = lookUp<Attach>(plugin, "attach");
    const auto frame = lookUp<Frame>(plugin, "frame");
    const auto detach = lookUp<Detach>(plugin, "detach");
    const bool attached = attach && frame && detach && attach(host) != 0;
    if (attached)
    {
        say("cycle %d attached", cycle);
        say("cycle %d drew %ld frames", cycle, drive(frame, milliseconds));
        detach();
        say("cycle %d detached", cycle);
    }
    else
    {
        say("cycle %d: the plugin did not attach", cycle);
    }
    FreeLibrary(plugin);
    const bool unloaded = GetModuleHandleA(path.c_str()) == nullptr;
    say(unloaded ? "cycle %d unloaded" : "cycle %d: the plugin stayed loaded", cycle);
    return attached && unloaded;
}
} // namespace

int main(int argc, char** argv)
{
    int cycles = 2;
    double seconds = 3.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
    }

    const HWND host = createHost(GetModuleHandleA(nullptr));
    if (!host)
        return 1;
    std::printf("host %p\n", static_cast<void*>(host));

    const std::string path = pluginPath();
    bool succeeded = true;
    for (int cycle = 1; cycle <= cycles && !closed && succeeded; ++cycle)
        succeeded = runCycle(host, path, cycle, static_cast<DWORD>(seconds * 1000));

    DestroyWindow(host);
    UnregisterClassA(hostClassName, GetModuleHandleA(nullptr));
    return succeeded ? 0 : 1;
}

// MinGW enters a GUI program through main; other toolchains through WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main(__argc, __argv);
}
