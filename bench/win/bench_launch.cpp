// Launches programs and measures them from outside.
//   bench-launch startup <rounds> <dir> <library child> <raw child>
//       process start (CreateProcess) to the first presented frame, the two
//       children alternated; see bench_startup.cpp for the children.
//   bench-launch memory <seconds> <dir> <demo exe> <raw exe>
//       runs both side by side for that long, then reads their peak memory and
//       closes them; the raw one is started as "<raw exe> resources/...".
#include "../common/bench.hpp"

#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace qvb;

// While ok is true the process and thread handles are open and must be passed to finish(), which
// closes them. A copy shares the same handles, so only one copy may be finished.
struct Child
{
    PROCESS_INFORMATION pi = {};
    bool ok = false;
};

// The child runs with dir as its working directory, which is where its relative file arguments are
// resolved. A relative program path is not looked up there. On failure ok stays false and the
// other functions skip the child.
Child start(const std::string& commandLine, const std::string& dir)
{
    Child c;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // CreateProcessA takes a non-const command line, so it gets a writable copy. The iterators
    // leave out the string's terminator, hence the explicit zero.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    c.ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &c.pi) != FALSE;
    if (!c.ok)
        std::fprintf(stderr, "bench-launch: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
    return c;
}

// Waits for the child to exit, ends it by force after the timeout, then closes both handles.
// Clearing ok makes a second call do nothing.
void finish(Child& c, DWORD timeoutMs)
{
    if (!c.ok)
        return;
    if (WaitForSingleObject(c.pi.hProcess, timeoutMs) != WAIT_OBJECT_0)
    {
        TerminateProcess(c.pi.hProcess, 3);
        // TerminateProcess only starts the termination, so wait for the process to be really gone,
        // for at most five seconds.
        WaitForSingleObject(c.pi.hProcess, 5000);
    }
    CloseHandle(c.pi.hThread);
    CloseHandle(c.pi.hProcess);
    c.ok = false;
}

// Called by EnumWindows for each top-level window, with the process id in the last parameter.
// Returning TRUE keeps the enumeration going, since a process may own several windows. The message
// is posted, not sent, so a hung program cannot block this one.
BOOL CALLBACK closeWindowsOf(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid) && IsWindowVisible(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// The name depends only on the tag and this process's id, so repeated calls give the same path and
// runs reuse one file. GetTempPathA ends its result with a backslash, so the format adds none.
std::string tempFile(const char* tag)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::snprintf(path, sizeof path, "%sqvb-%s-%lu.txt", dir, tag, GetCurrentProcessId());
    return path;
}

// One start-up of a child: milliseconds from CreateProcess to its first
// presented frame, and from its first static constructor to that frame.
struct StartupSamples
{
    std::vector<double> total;
    std::vector<double> inProcess;
};

// Passes the child an event name and a result path, waits for the event, then reads two times from
// the file. A run fails if the child does not start, does not signal within 60 seconds or leaves
// no readable times, and then adds no sample. A null into marks a warm-up run.
bool runStartup(const std::string& exe, const std::string& dir, int serial, StartupSamples* into)
{
    char name[64];
    std::snprintf(name, sizeof name, "qvb-startup-%lu-%d", GetCurrentProcessId(), serial);
    // Created before the launch so that the name exists when the child looks for it. The serial
    // number gives each run its own name, so a signal from one run cannot satisfy the next.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
    const std::string result = tempFile("startup");
    // The path is the same for every run, so a leftover file could pass for this run's result.
    DeleteFileA(result.c_str());
    const std::string cmd = "\"" + exe + "\" " + name + " \"" + result + "\"";
    const double launch = now();
    Child c = start(cmd, dir);
    const bool signalled = c.ok && WaitForSingleObject(event, 60000) == WAIT_OBJECT_0;
    // The file is read only after the child has ended, when it can no longer be writing to it.
    finish(c, 60000);
    CloseHandle(event);
    double constructor = 0, frame = 0;
    FILE* f = std::fopen(result.c_str(), "r");
    const bool ok = f && std::fscanf(f, "times %lf %lf", &constructor, &frame) == 2 && signalled;
    if (f)
        std::fclose(f);
    DeleteFileA(result.c_str());
    if (!ok)
    {
        std::fprintf(stderr, "bench-launch: a start-up run failed (%s)\n", exe.c_str());
        return false;
    }
    if (into)
    {
        // Launch is read here and the other two times come from the child, so both processes must
        // use the same clock, in seconds. With launch 100.000, constructor 100.030 and frame
        // 100.250 the samples are 250 ms and 220 ms.
        into->total.push_back((frame - launch) * 1e3);
        into->inProcess.push_back((frame - constructor) * 1e3);
    }
    return true;
}

int startup(int rounds, const std::string& dir, const std::string& libExe, const std::string& rawExe)
{
    const char* section = "7 start-up";
    StartupSamples lib, raw;
    int serial = 0;
    // One warm-up run of each fills the file cache.
    runStartup(libExe, dir, serial++, nullptr);
    runStartup(rawExe, dir, serial++, nullptr);
    for (int i = 0; i < rounds; ++i)
        for (int k = 0; k < 2; ++k)
        {
            // The order flips each round: library then raw in round 0, raw then library in round
            // 1.
            const bool library = (i + k) % 2 == 0;
            runStartup(library ? libExe : rawExe, dir, serial++, library ? &lib : &raw);
        }
    row(section, "library (the demo's path): process start to first presented frame", lib.total, "ms");
    row(section, "raw WGL program, classic chooser: process start to first presented frame", raw.total, "ms");
    ratio(section, "library / raw, process start to first frame", ratios(lib.total, raw.total), Goal::AtMost, 1.5);
    row(section, "library: first static constructor to first frame", lib.inProcess, "ms");
    row(section, "raw: first static constructor to first frame", raw.inProcess, "ms");
    ratio(section, "library / raw, in-process part", ratios(lib.inProcess, raw.inProcess));
    return 0;
}

// Both children run at the same time and are measured before either is asked to close. Returns 0
// even if one was not running; the missing figures are then replaced by a note or left out.
int memory(double seconds, const std::string& dir, const std::string& demoExe, const std::string& rawExe)
{
    const char* section = "8 peak memory";
    Child demo = start("\"" + demoExe + "\"", dir);
    Child raw = start("\"" + rawExe + "\" resources/image1.jpg resources/image2.jpg", dir);
    Sleep(static_cast<DWORD>(seconds * 1000));
    PROCESS_MEMORY_COUNTERS_EX m[2] = {};
    Child* children[2] = {&demo, &raw};
    bool ok[2] = {false, false};
    for (int i = 0; i < 2; ++i)
    {
        m[i].cb = sizeof(m[i]);
        DWORD code = 0;
        // A process handle stays valid after its process exits, so the exit code is checked to
        // accept only a child that is still running. The size argument tells the call that the
        // extended structure is passed.
        ok[i] = children[i]->ok && GetExitCodeProcess(children[i]->pi.hProcess, &code) && code == STILL_ACTIVE &&
                GetProcessMemoryInfo(children[i]->pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m[i]),
                                     sizeof(m[i]));
        if (children[i]->ok)
        {
            std::printf("PID|%s|%lu\n", i == 0 ? "demo" : "raw", children[i]->pi.dwProcessId);
            // Output to a pipe is buffered, so without the flush the reader might not see the
            // process id until after the pause below.
            std::fflush(stdout);
        }
    }
    // The script may read /proc for the same processes now; give it a moment.
    Sleep(1500);
    // Both are asked to close before either is waited for, so they shut down side by side.
    for (int i = 0; i < 2; ++i)
        if (children[i]->ok)
            EnumWindows(closeWindowsOf, static_cast<LPARAM>(children[i]->pi.dwProcessId));
    finish(demo, 15000);
    finish(raw, 15000);
    const double mb = 1024.0 * 1024.0;
    if (ok[0])
    {
        value(section, "demo: peak working set after the run", static_cast<double>(m[0].PeakWorkingSetSize) / mb,
              "MiB");
    }
    else
        note(section, "the demo was not running at the time of measurement");
    if (ok[1])
    {
        value(section, "raw program: peak working set after the run", static_cast<double>(m[1].PeakWorkingSetSize) / mb,
              "MiB");
    }
    // The difference and the quotient need both readings. Peaks of 150 MiB and 100 MiB would give
    // 50 MiB and a ratio of 1.5.
    if (ok[0] && ok[1])
    {
        value(section, "difference demo - raw, peak working set",
              (static_cast<double>(m[0].PeakWorkingSetSize) - static_cast<double>(m[1].PeakWorkingSetSize)) / mb,
              "MiB");
        std::vector<double> r{static_cast<double>(m[0].PeakWorkingSetSize) /
                              static_cast<double>(m[1].PeakWorkingSetSize)};
        ratio(section, "demo / raw, peak working set", r);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Six arguments are the program name, the mode and its four values. Too few, or an unknown
    // mode, falls through to the usage text and exit code 2.
    if (argc >= 6 && std::strcmp(argv[1], "startup") == 0)
        return startup(std::atoi(argv[2]), argv[3], argv[4], argv[5]);
    if (argc >= 6 && std::strcmp(argv[1], "memory") == 0)
        return memory(std::atof(argv[2]), argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "usage: bench-launch startup <rounds> <dir> <lib> <raw>\n"
                         "       bench-launch memory <seconds> <dir> <demo> <raw>\n");
    return 2;
}
