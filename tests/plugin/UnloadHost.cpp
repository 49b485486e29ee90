// A host program that unloads the unload plugin while something of it may
// still be reached, then goes on:
//   qova-unload-host <plugin.dll> worker|gui-thread|subclass-removed|subclass-over
// worker: a thread of the shared winpthread decodes a PNG into a texture
//   through the plugin and ends after the plugin was unloaded.
// gui-thread: the same with a thread that only attaches to a pane of its own,
//   draws and detaches.
// subclass-removed: the host subclasses the plugin's pane, the plugin
//   detaches, the host removes its subclass, and the DLL's unload destroys the
//   plugin's last texture; then 1,000 messages go to the pane.
// subclass-over: the host's subclass stays over the pane while the plugin
//   destroys everything and is unloaded; then 1,000 messages.
// Exit code 0 when everything held; a crash ends it at once, with a line.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using Decode = int (*)();
using Attach = int (*)(HWND pane);
using Frame = int (*)(std::uint32_t* centre);
using Detach = void (*)();

// winpthread's own entry points, from the DLL that the plugin uses too.
using ThreadFunction = void* (*)(void*);
using PthreadCreate = int (*)(std::uintptr_t* thread, const void* attributes, ThreadFunction function, void* argument);
using PthreadJoin = int (*)(std::uintptr_t thread, void** result);

const char* pluginPath = nullptr;
HMODULE plugin = nullptr;
int failures = 0;

void check(bool condition, const std::string& what)
{
    if (condition)
        return;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    ++failures;
}

template <typename Function>
Function entry(const char* name)
{
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, name)));
    check(function != nullptr, std::string("the plugin exports no ") + name);
    return function;
}

template <typename Function>
Function pthreadEntry(const char* name)
{
    const HMODULE winpthread = GetModuleHandleA("libwinpthread-1.dll");
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(winpthread, name)));
}

// A crash ends the process with a line, instead of waiting for a debugger.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception)
{
    std::printf("crashed: exception %08lX at %p\n",
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                exception->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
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

struct Panes
{
    HWND host;
    HWND pane;
};

Panes makePanes()
{
    const HWND host = CreateWindowExA(0, "STATIC", "QOVA unload host", WS_POPUP | WS_VISIBLE, 0, 0, 96, 96, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    const HWND pane = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 64, 64, host, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    pump();
    return {host, pane};
}

bool attachAndDraw(HWND pane)
{
    std::uint32_t centre = 0;
    const bool drew = entry<Attach>("attach")(pane) == 1 && entry<Frame>("frame")(&centre) == 1;
    char text[64];
    std::snprintf(text, sizeof(text), "the pane's centre is %06X, not the teal texture", static_cast<unsigned>(centre));
    check(drew && centre == 0x008080, text);
    pump();
    return drew;
}

// The thread's work, then a wait until the main thread has unloaded the
// plugin: the thread's end comes after the unload.
struct ThreadWork
{
    bool gui;
    HANDLE worked;
    HANDLE unloaded;
    bool succeeded;
};

void* threadMain(void* argument)
{
    auto& work = *static_cast<ThreadWork*>(argument);
    if (work.gui)
    {
        const Panes panes = makePanes();
        work.succeeded = attachAndDraw(panes.pane);
        entry<Detach>("detach")();
        entry<Detach>("shutdown")();
        DestroyWindow(panes.host);
    }
    else
    {
        work.succeeded = entry<Decode>("decodeTexture")() == 1;
    }
    SetEvent(work.worked);
    WaitForSingleObject(work.unloaded, INFINITE);
    return nullptr;
}

void unload(bool expectUnloaded)
{
    check(FreeLibrary(plugin) == TRUE, "FreeLibrary failed");
    const bool loaded = GetModuleHandleA(pluginPath) != nullptr;
    check(loaded != expectUnloaded, expectUnloaded ? "the plugin stayed loaded" : "the plugin was unloaded");
}

void runThread(bool gui)
{
    const auto create = pthreadEntry<PthreadCreate>("pthread_create");
    const auto join = pthreadEntry<PthreadJoin>("pthread_join");
    check(create && join, "libwinpthread-1.dll has no pthread_create or pthread_join");
    if (!create || !join)
        return;
    ThreadWork work{gui, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                    false};
    std::uintptr_t thread = 0;
    check(create(&thread, nullptr, &threadMain, &work) == 0, "pthread_create failed");
    WaitForSingleObject(work.worked, INFINITE);
    check(work.succeeded, gui ? "the thread could not draw" : "the thread could not decode the texture");
    unload(true);
    SetEvent(work.unloaded);
    join(thread, nullptr);
    CloseHandle(work.worked);
    CloseHandle(work.unloaded);
}

// The host's own subclass of the pane.
WNDPROC hostFound = nullptr;
int hostReceived = 0;

LRESULT CALLBACK hostSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++hostReceived;
    return CallWindowProcA(hostFound, window, message, wParam, lParam);
}

void sendMessages(HWND pane, int count)
{
    for (int index = 0; index < count; ++index)
    {
        SendMessageA(pane, WM_USER + 7, index, 0);
        PostMessageA(pane, WM_MOUSEMOVE, 0, MAKELPARAM(index % 64, 3));
    }
    pump();
}

void runSubclassed(bool removeFirst)
{
    const Panes panes = makePanes();
    const LONG_PTR original = GetWindowLongPtrA(panes.pane, GWLP_WNDPROC);
    attachAndDraw(panes.pane);
    hostFound = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(panes.pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hostSubclass)));
    entry<Detach>("detach")();
    if (removeFirst)
    {
        SetWindowLongPtrA(panes.pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostFound));
        unload(true);
        check(GetWindowLongPtrA(panes.pane, GWLP_WNDPROC) == original, "the pane did not get its procedure back");
        sendMessages(panes.pane, 1000);
    }
    else
    {
        entry<Detach>("shutdown")();
        unload(false);
        hostReceived = 0;
        sendMessages(panes.pane, 1000);
        check(hostReceived >= 2000, "the host's subclass missed messages: " + std::to_string(hostReceived));
        SetWindowLongPtrA(panes.pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hostFound));
        sendMessages(panes.pane, 10);
    }
    DestroyWindow(panes.host);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::printf("usage: qova-unload-host <plugin.dll> worker|gui-thread|subclass-removed|subclass-over\n");
        return 2;
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&reportCrash);
    pluginPath = argv[1];
    const std::string order = argv[2];
    // A host keeps loaded what it shares with its plugins: the thread
    // library of their runtime (see CMakeLists.txt).
    LoadLibraryA("libwinpthread-1.dll");
    plugin = LoadLibraryA(pluginPath);
    check(plugin != nullptr, "LoadLibrary failed");
    if (!plugin)
        return 1;

    if (order == "worker" || order == "gui-thread")
        runThread(order == "gui-thread");
    else
        runSubclassed(order == "subclass-removed");
    std::printf("%s\n", failures == 0 ? "done" : "failed");
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
