#pragma once

// Helpers of the robustness suites: a host window with panes to adopt, the
// process figures that leaks show up in, and a watchdog that turns a
// deadlock into a failure.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qv
{
namespace test
{
// A visible top-level window of a private class with STATIC child panes, all
// made with the narrow API, as an application would.
class Host
{
public:
    explicit Host(int width = 400, int height = 300);
    ~Host();

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HWND handle() const { return m_window; }
    HWND addPane(int x, int y, int width, int height);

    // Removes the pending messages of the calling thread, as a message loop does.
    static void pump();

private:
    HWND m_window = nullptr;
};

// Every window the calling thread owns, hidden ones included: top-level
// windows from EnumThreadWindows, and each one's children.
std::vector<HWND> threadWindows();
std::size_t threadWindowCount();

// The class names of the thread's windows, for a readable failure.
std::string describeThreadWindows();

// The process's working set and private bytes, from GetProcessMemoryInfo.
struct MemoryFigures
{
    std::size_t workingSet = 0;
    std::size_t privateBytes = 0;
};
MemoryFigures memoryFigures();

// OpenGL texture names from 1 to limit that glIsTexture reports as live in
// the context current on the calling thread.
std::vector<unsigned int> liveTextureNames(unsigned int limit);

// Fails (prints and ends the process with exit code 3) when it is not
// disarmed within the bound: a deadlocked test then fails fast instead of
// hanging until ctest's timeout.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds bound, std::string what);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    HANDLE m_disarmed;
    std::thread m_thread;
};
} // namespace test
} // namespace qv
