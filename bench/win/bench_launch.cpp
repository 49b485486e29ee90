// Launches programs and measures them from outside.
//   bench-launch startup <rounds> <dir> <library child> <raw child>
//                [--pixel-formats <child>] [--imports <child>]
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

struct Child
{
    PROCESS_INFORMATION pi = {};
    bool ok = false;
};

Child start(const std::string& commandLine, const std::string& dir)
{
    Child c;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    c.ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &c.pi) != FALSE;
    if (!c.ok)
        std::fprintf(stderr, "bench-launch: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
    return c;
}

void finish(Child& c, DWORD timeoutMs)
{
    if (!c.ok)
        return;
    if (WaitForSingleObject(c.pi.hProcess, timeoutMs) != WAIT_OBJECT_0)
    {
        TerminateProcess(c.pi.hProcess, 3);
        WaitForSingleObject(c.pi.hProcess, 5000);
    }
    CloseHandle(c.pi.hThread);
    CloseHandle(c.pi.hProcess);
    c.ok = false;
}

BOOL CALLBACK closeWindowsOf(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid) && IsWindowVisible(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string tempFile(const char* tag)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::snprintf(path, sizeof path, "%sqvb-%s-%lu.txt", dir, tag, GetCurrentProcessId());
    return path;
}

struct StartupResult
{
    double launch = 0;     // CreateProcess called
    double signalled = 0;  // first frame reported by the event
    double times[6] = {};  // constructor, main, contexts start/end, textures end, frame
    std::vector<std::string> extra;
    bool ok = false;
};

StartupResult runStartup(const std::string& exe, const std::string& dir, int serial)
{
    StartupResult r;
    char name[64];
    std::snprintf(name, sizeof name, "qvb-startup-%lu-%d", GetCurrentProcessId(), serial);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
    const std::string result = tempFile("startup");
    DeleteFileA(result.c_str());
    const std::string cmd = "\"" + exe + "\" " + name + " \"" + result + "\"";
    r.launch = now();
    Child c = start(cmd, dir);
    if (c.ok && WaitForSingleObject(event, 60000) == WAIT_OBJECT_0)
        r.signalled = now();
    finish(c, 60000);
    CloseHandle(event);
    FILE* f = std::fopen(result.c_str(), "r");
    if (!f)
        return r;
    char line[1024];
    while (std::fgets(line, sizeof line, f))
    {
        if (std::strncmp(line, "times ", 6) == 0)
            r.ok = std::sscanf(line + 6, "%lf %lf %lf %lf %lf %lf", &r.times[0], &r.times[1], &r.times[2], &r.times[3],
                               &r.times[4], &r.times[5]) == 6 &&
                   r.signalled > 0;
        else
            r.extra.push_back(line);
    }
    std::fclose(f);
    DeleteFileA(result.c_str());
    return r;
}

int startup(int rounds, const std::string& dir, const std::string& libExe, const std::string& rawExe,
            const std::string& pfExe, const std::string& importsExe)
{
    const char* section = "7 start-up";
    // Per arm: total, in-process, and the phases between the child's timestamps.
    enum Series
    {
        Total,
        InProcess,
        Loader,
        StaticInit,
        Windows,
        Contexts,
        Textures,
        FirstFrame,
        SeriesCount
    };
    std::vector<double> series[2][SeriesCount];
    // The raw program again, importing the DLLs the library adds (winmm, advapi32).
    std::vector<double> importsLoader;
    int serial = 0;
    // One warm-up run of each fills the file cache.
    runStartup(libExe, dir, serial++);
    runStartup(rawExe, dir, serial++);
    for (int i = 0; i < rounds; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            const int arm = (i + k) % 2; // 0 library, 1 raw
            StartupResult r = runStartup(arm == 0 ? libExe : rawExe, dir, serial++);
            if (!r.ok)
            {
                std::fprintf(stderr, "bench-launch: a start-up run failed (%s)\n", arm == 0 ? libExe.c_str() : rawExe.c_str());
                continue;
            }
            const double* t = r.times;
            std::vector<double>* s = series[arm];
            s[Total].push_back((t[5] - r.launch) * 1e3);
            s[InProcess].push_back((t[5] - t[0]) * 1e3);
            s[Loader].push_back((t[0] - r.launch) * 1e3);
            s[StaticInit].push_back((t[1] - t[0]) * 1e3);
            s[Windows].push_back((t[2] - t[1]) * 1e3);
            s[Contexts].push_back((t[3] - t[2]) * 1e3);
            s[Textures].push_back((t[4] - t[3]) * 1e3);
            s[FirstFrame].push_back((t[5] - t[4]) * 1e3);
        }
        if (!importsExe.empty())
        {
            StartupResult r = runStartup(importsExe, dir, serial++);
            if (r.ok)
                importsLoader.push_back((r.times[0] - r.launch) * 1e3);
        }
    }
    std::vector<double>* lib = series[0];
    std::vector<double>* raw = series[1];
    row(section, "library (the demo's path): process start to first presented frame", lib[Total], "ms");
    row(section, "raw WGL program, classic chooser: process start to first presented frame", raw[Total], "ms");
    ratio(section, "library / raw, process start to first frame", ratios(lib[Total], raw[Total]), Goal::AtMost, 1.5);
    row(section, "library: first static constructor to first frame", lib[InProcess], "ms");
    row(section, "raw: first static constructor to first frame", raw[InProcess], "ms");
    ratio(section, "library / raw, in-process part", ratios(lib[InProcess], raw[InProcess]));
    const char* names[SeriesCount] = {"", "", "Wine process creation to first constructor",
                                      "static initialisation (first constructor to main)",
                                      "host window, button and panes",
                                      "contexts: library two render windows / raw two pane contexts + pictures",
                                      "library two Texture::loadFromFile (raw: in the line above)",
                                      "first frame: clear, draw, present both panes"};
    for (int k = Loader; k < SeriesCount; ++k)
    {
        row(section, std::string("  part, library: ") + names[k], lib[k], "ms");
        if (k != Textures)
            row(section, std::string("  part, raw: ") + names[k], raw[k], "ms");
        if (k == Loader && !importsLoader.empty())
            row(section, "  part, raw importing winmm and advapi32 as the library does: Wine process creation to first constructor",
                importsLoader, "ms");
    }

    if (!pfExe.empty())
    {
        StartupResult r = runStartup(pfExe, dir, serial++);
        for (const std::string& line : r.extra)
        {
            unsigned a = 0, b = 0;
            double x = 0, y = 0, z = 0, w = 0;
            int described = 0;
            char fn[128];
            if (std::sscanf(line.c_str(), "timing %127s %u %lf", fn, &a, &x) == 3)
            {
                value(section, std::string("during start-up: time in ") + fn + " (" + std::to_string(a) + " calls)", x,
                      "ms");
            }
            else if (std::sscanf(line.c_str(), "pfformats %u %u %d", &a, &b, &described) == 3)
            {
                value(section, "pixel formats scored per selection (wglChoosePixelFormatARB count)", a, "formats");
                value(section, "wglGetPixelFormatAttribivARB calls per selection", b, "calls");
                value(section, "pixel formats of the pane's device context (DescribePixelFormat)", described, "formats");
            }
            else if (std::sscanf(line.c_str(), "pfselect %lf %lf %lf %lf", &x, &y, &z, &w) == 4)
            {
                Stats s;
                s.median = x, s.min = y, s.max = z, s.p90 = w, s.n = 15;
                row(section, "library selectBestPixelFormat (enumerate and score), one pane", s, "ms");
            }
            else if (std::sscanf(line.c_str(), "pfclassic %lf %lf %lf %lf", &x, &y, &z, &w) == 4)
            {
                Stats s;
                s.median = x, s.min = y, s.max = z, s.p90 = w, s.n = 15;
                row(section, "classic ChoosePixelFormat, same device context", s, "ms");
            }
        }
        if (r.extra.empty())
            note(section, "the pixel-format run reported nothing");
    }
    return 0;
}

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
        ok[i] = children[i]->ok && GetExitCodeProcess(children[i]->pi.hProcess, &code) && code == STILL_ACTIVE &&
                GetProcessMemoryInfo(children[i]->pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m[i]),
                                     sizeof(m[i]));
        if (children[i]->ok)
        {
            std::printf("PID|%s|%lu\n", i == 0 ? "demo" : "raw", children[i]->pi.dwProcessId);
            std::fflush(stdout);
        }
    }
    // The script may read /proc for the same processes now; give it a moment.
    Sleep(1500);
    for (int i = 0; i < 2; ++i)
        if (children[i]->ok)
            EnumWindows(closeWindowsOf, static_cast<LPARAM>(children[i]->pi.dwProcessId));
    finish(demo, 15000);
    finish(raw, 15000);
    const double mb = 1024.0 * 1024.0;
    if (ok[0])
    {
        value(section, "demo: peak working set after the run", static_cast<double>(m[0].PeakWorkingSetSize) / mb, "MiB");
    }
    else
        note(section, "the demo was not running at the time of measurement");
    if (ok[1])
    {
        value(section, "raw program: peak working set after the run", static_cast<double>(m[1].PeakWorkingSetSize) / mb,
              "MiB");
    }
    if (ok[0] && ok[1])
    {
        value(section, "difference demo - raw, peak working set",
              (static_cast<double>(m[0].PeakWorkingSetSize) - static_cast<double>(m[1].PeakWorkingSetSize)) / mb, "MiB");
        std::vector<double> r{static_cast<double>(m[0].PeakWorkingSetSize) / static_cast<double>(m[1].PeakWorkingSetSize)};
        ratio(section, "demo / raw, peak working set", r);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "startup") == 0)
    {
        std::string pf, imports;
        for (int i = 6; i + 1 < argc; i += 2)
        {
            if (std::strcmp(argv[i], "--pixel-formats") == 0)
                pf = argv[i + 1];
            else if (std::strcmp(argv[i], "--imports") == 0)
                imports = argv[i + 1];
        }
        return startup(std::atoi(argv[2]), argv[3], argv[4], argv[5], pf, imports);
    }
    if (argc >= 6 && std::strcmp(argv[1], "memory") == 0)
        return memory(std::atof(argv[2]), argv[3], argv[4], argv[5]);
    std::fprintf(stderr, "usage: bench-launch startup <rounds> <dir> <lib> <raw> [--pixel-formats <exe>] [--imports <exe>]\n"
                         "       bench-launch memory <seconds> <dir> <demo> <raw>\n");
    return 2;
}
