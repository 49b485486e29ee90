/*
 * Takes figures that show leaks (the calling thread's windows, process memory, live texture names)
 * and bounds how long a test may take. The figures are snapshots, so a caller compares one taken
 * before the work with one taken after. The watchdog waits on its own thread, which the
 * constructor starts and the destructor joins; the two sides signal through two Win32 events.
 */
#include "robustness/RobustnessSupport.hpp"

#include <psapi.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace qv
{
namespace test
{
namespace
{
BOOL CALLBACK collectWindow(HWND window, LPARAM parameter)
{
    reinterpret_cast<std::set<HWND>*>(parameter)->insert(window);
    return TRUE;
}
} // namespace

std::vector<HWND> threadWindows()
{
    std::set<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&windows));
    // Children go into a copy, since inserting into the set being walked could make the loop visit
    // them too. The set keeps one entry for a handle reported twice.
    std::set<HWND> all = windows;
    for (HWND window : windows)
        EnumChildWindows(window, collectWindow, reinterpret_cast<LPARAM>(&all));
    return std::vector<HWND>(all.begin(), all.end());
}

std::size_t threadWindowCount()
{
    return threadWindows().size();
}

std::string describeThreadWindows()
{
    std::string text;
    for (HWND window : threadWindows())
    {
        char name[128] = {};
        GetClassNameA(window, name, sizeof name);
        text += std::string(text.empty() ? "" : ", ") + name + (IsWindowVisible(window) ? "" : " (hidden)");
    }
    return text;
}

MemoryFigures memoryFigures()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    MemoryFigures figures;
    // On failure both figures stay 0.
    if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters))
    {
        figures.workingSet = counters.WorkingSetSize;
        figures.privateBytes = counters.PrivateUsage;
    }
    return figures;
}

std::vector<unsigned int> liveTextureNames(unsigned int limit)
{
    std::vector<unsigned int> names;
    // A name that was generated but never bound is not reported as a texture yet.
    for (unsigned int name = 1; name <= limit; ++name)
        if (glIsTexture(name))
            names.push_back(name);
    return names;
}

// The disarm event is manual-reset and stays signalled; the progress event is auto-reset, so the
// wait it ends consumes it.
Watchdog::Watchdog(std::chrono::seconds bound, std::string what)
    : m_disarmed(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_progressed(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
    HANDLE events[] = {m_disarmed, m_progressed};
    m_thread = std::thread([events, bound, what] {
        const DWORD milliseconds = static_cast<DWORD>(std::chrono::milliseconds(bound).count());
        DWORD woken = WAIT_OBJECT_0 + 1;
        // Each pass waits the full bound again. With both events set the lower index is returned,
        // so disarming wins over progress; a timeout leaves the loop and reaches the report.
        while (woken == WAIT_OBJECT_0 + 1)
            woken = WaitForMultipleObjects(2, events, FALSE, milliseconds);
        if (woken == WAIT_OBJECT_0)
            return;
        std::fprintf(stderr, "watchdog: %s did not finish within %lld s: deadlock or hang\n", what.c_str(),
                     static_cast<long long>(bound.count()));
        std::fflush(stderr);
        std::printf("watchdog: %s did not finish within %lld s: deadlock or hang\n", what.c_str(),
                    static_cast<long long>(bound.count()));
        std::fflush(stdout);
        // NOTE: the other threads may hold locks; end the process at once.
        TerminateProcess(GetCurrentProcess(), 3);
    });
}

Watchdog::~Watchdog()
{
    SetEvent(m_disarmed);
    // The thread waits on both handles until it returns, so they are closed only after the join.
    m_thread.join();
    CloseHandle(m_progressed);
    CloseHandle(m_disarmed);
}

void Watchdog::progress()
{
    SetEvent(m_progressed);
}

} // namespace test
} // namespace qv
