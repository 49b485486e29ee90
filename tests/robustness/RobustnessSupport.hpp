#pragma once

// Helpers of the robustness suites: the process figures that leaks show up
// in, and a watchdog that turns a deadlock into a failure.

#include "support/HostWindow.hpp"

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
// hanging until ctest's timeout. A long test calls progress() after each
// step, and the bound then holds for each step instead of the whole, so
// that a slow machine is not taken for a hang.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds bound, std::string what);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void progress();

private:
    HANDLE m_disarmed;
    HANDLE m_progressed;
    std::thread m_thread;
};
} // namespace test
} // namespace qv
