// Looks at a running demo from another process, for the soak run:
//   qova-soak-probe wait SECONDS   waits until the demo's window exists
//   qova-soak-probe sample         prints the window count of the demo's
//                                  thread (hidden windows included) and its
//                                  working set
//   qova-soak-probe close          asks the demo's window to close
// Exit code 0 on success, 1 when the demo's window is not there.

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace
{
HWND findDemo()
{
    return FindWindowA("QOVA App", "QOVA Win32");
}

BOOL CALLBACK collect(HWND window, LPARAM parameter)
{
    reinterpret_cast<std::set<HWND>*>(parameter)->insert(window);
    return TRUE;
}

int sample(HWND host)
{
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(host, &processId);

    std::set<HWND> topLevel;
    EnumThreadWindows(threadId, collect, reinterpret_cast<LPARAM>(&topLevel));
    std::set<HWND> all = topLevel;
    for (HWND window : topLevel)
        EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&all));

    std::map<std::string, int> classes;
    for (HWND window : all)
    {
        char name[128] = {};
        GetClassNameA(window, name, sizeof name);
        ++classes[std::string(name) + (IsWindowVisible(window) ? "" : " (hidden)")];
    }
    std::string text;
    for (const auto& entry : classes)
        text += (text.empty() ? "" : ", ") + entry.first + " x" + std::to_string(entry.second);

    unsigned long long workingSet = 0, pagefile = 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process)
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process, &counters, sizeof counters))
        {
            workingSet = counters.WorkingSetSize;
            pagefile = counters.PagefileUsage;
        }
        CloseHandle(process);
    }
    std::printf("windows=%zu workingset=%llu pagefile=%llu classes=%s\n", all.size(), workingSet, pagefile,
                text.c_str());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "sample";
    if (command == "wait")
    {
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
        for (int i = 0; i < seconds * 10; ++i)
        {
            if (findDemo())
                return 0;
            Sleep(100);
        }
        std::fprintf(stderr, "the demo's window did not appear within %d s\n", seconds);
        return 1;
    }
    HWND host = findDemo();
    if (!host)
    {
        std::fprintf(stderr, "the demo's window is not there\n");
        return 1;
    }
    if (command == "close")
        return PostMessageA(host, WM_CLOSE, 0, 0) ? 0 : 1;
    return sample(host);
}
