// A host program for the plugin example: it loads the plugin DLL that lies
// beside it, hands it its window, drives it for a while, unloads it, and
// loads it again, as an application with plugins does.
//   qova-example-plugin-host [--cycles N] [--seconds S] [--plugins 2]
// Each of the N cycles (2 by default) loads, attaches, draws for S seconds
// (3 by default), detaches and unloads; then the program ends. Closing the
// window ends it early. It writes a line at each step. With --plugins 2 it
// drives a second plugin beside the first each cycle (the same plugin built
// as qova-example-plugin-b.dll, with its pane lower down): two plugins in
// one host, which share QOVA's DLLs when QOVA is built as DLLs.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The plugins beside the host: the first, and the second when asked for.
std::vector<std::string> pluginPaths(int count)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.erase(folder.find_last_of("\\/") + 1);
    std::vector<std::string> paths{folder + "qova-example-plugin.dll"};
    if (count > 1)
        paths.push_back(folder + "qova-example-plugin-b.dll");
    return paths;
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

// Takes the pending messages, and draws a frame of every plugin whenever there are none.
int drive(const std::vector<Frame>& frames, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    int drawn = 0;
    while (!closed && GetTickCount() - start < milliseconds)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        for (Frame frame : frames)
            frame();
        ++drawn;
        Sleep(15);
    }
    return drawn;
}

// One loaded plugin and its entry points.
struct Plugin
{
    HMODULE module = nullptr;
    Attach attach = nullptr;
    Frame frame = nullptr;
    Detach detach = nullptr;
};

Plugin load(const std::string& path)
{
    Plugin plugin;
    plugin.module = LoadLibraryA(path.c_str());
    if (plugin.module)
    {
        plugin.attach = lookUp<Attach>(plugin.module, "attach");
        plugin.frame = lookUp<Frame>(plugin.module, "frame");
        plugin.detach = lookUp<Detach>(plugin.module, "detach");
    }
    return plugin;
}

// One cycle: load, attach, draw, detach, unload every plugin. False when a step failed.
bool runCycle(HWND host, const std::vector<std::string>& paths, int cycle, DWORD milliseconds)
{
    std::vector<Plugin> plugins;
    for (const std::string& path : paths)
    {
        plugins.push_back(load(path));
        if (!plugins.back().module)
        {
            say("cycle %d: the plugin could not be loaded (error %ld)", cycle, static_cast<long>(GetLastError()));
            plugins.pop_back();
            break;
        }
    }
    bool attached = plugins.size() == paths.size();
    std::vector<Frame> frames;
    for (const Plugin& plugin : plugins)
    {
        attached = attached && plugin.attach && plugin.frame && plugin.detach && plugin.attach(host) != 0;
        frames.push_back(plugin.frame);
    }
    if (attached)
    {
        say("cycle %d attached", cycle);
        say("cycle %d drew %ld frames", cycle, drive(frames, milliseconds));
    }
    else
    {
        say("cycle %d: the plugin did not attach", cycle);
    }
    for (const Plugin& plugin : plugins)
        if (plugin.detach)
            plugin.detach();
    if (attached)
        say("cycle %d detached", cycle);
    for (const Plugin& plugin : plugins)
        FreeLibrary(plugin.module);
    bool unloaded = true;
    for (const std::string& path : paths)
        unloaded = unloaded && GetModuleHandleA(path.c_str()) == nullptr;
    say(unloaded ? "cycle %d unloaded" : "cycle %d: the plugin stayed loaded", cycle);
    return attached && unloaded;
}
} // namespace

int main(int argc, char** argv)
{
    int cycles = 2;
    double seconds = 3.0;
    int count = 1;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--cycles") == 0)
            cycles = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--plugins") == 0)
            count = std::atoi(argv[i + 1]);
    }

    const HWND host = createHost(GetModuleHandleA(nullptr));
    if (!host)
        return 1;
    std::printf("host %p\n", static_cast<void*>(host));

    const std::vector<std::string> paths = pluginPaths(count);
    bool succeeded = true;
    for (int cycle = 1; cycle <= cycles && !closed && succeeded; ++cycle)
        succeeded = runCycle(host, paths, cycle, static_cast<DWORD>(seconds * 1000));

    DestroyWindow(host);
    UnregisterClassA(hostClassName, GetModuleHandleA(nullptr));
    return succeeded ? 0 : 1;
}

// MinGW enters a GUI program through main; other toolchains through WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main(__argc, __argv);
}
