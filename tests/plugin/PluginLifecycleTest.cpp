// The probe plugin (a DLL with QOVA linked in, and textures at namespace
// scope and as function-local statics) loaded, drawn with and unloaded in a
// host process, which runs under a watchdog here: a load, unload or exit that
// hangs under the loader lock ends as a failure. And the unload plugin,
// unloaded while a host's thread that used it still runs or while its
// procedure is in a window's chain.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr DWORD WatchdogMilliseconds = 90000;

std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + name;
}

struct HostRun
{
    bool finished = false;
    DWORD exitCode = 0;
    std::string output;
};

// Runs the command line with its output in a file, and ends it when it has
// not finished within the watchdog's bound.
HostRun runWatched(std::string commandLine, const std::string& outputName)
{
    const std::string outputPath = besideThisProgram(outputName.c_str());
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    HostRun run;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    {
        CloseHandle(output);
        run.output = "could not start " + commandLine;
        return run;
    }
    CloseHandle(output);
    run.finished = WaitForSingleObject(process.hProcess, WatchdogMilliseconds) == WAIT_OBJECT_0;
    if (!run.finished)
    {
        TerminateProcess(process.hProcess, 3);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::ifstream file(outputPath);
    std::stringstream text;
    text << file.rdbuf();
    run.output = text.str();
    return run;
}

struct PluginCase
{
    const char* name;
    const char* host;
    int cycles;
    bool exitLoaded;
};

const PluginCase pluginCases[] = {
    {"HundredCyclesInAPlainHost", "qova-plugin-host.exe", 100, false},
    {"HundredCyclesInAHostWithItsOwnCopy", "qova-plugin-host-own-copy.exe", 100, false},
    {"ExitWithThePluginLoadedInAPlainHost", "qova-plugin-host.exe", 1, true},
    {"ExitWithThePluginLoadedInAHostWithItsOwnCopy", "qova-plugin-host-own-copy.exe", 1, true},
};

void PrintTo(const PluginCase& c, std::ostream* out)
{
    *out << c.name;
}

class PluginLifecycle : public testing::TestWithParam<PluginCase>
{
};

TEST_P(PluginLifecycle, LoadsDrawsUnloadsAndExitsWithoutHanging)
{
    const PluginCase& c = GetParam();
    std::string commandLine = "\"" + besideThisProgram(c.host) + "\" \"" + besideThisProgram("qova-probe-plugin.dll") +
                              "\" " + std::to_string(c.cycles);
    if (c.exitLoaded)
        commandLine += " --exit-loaded";

    const HostRun run = runWatched(commandLine, std::string(c.name) + ".txt");
    std::printf("%s", run.output.c_str());
    ASSERT_TRUE(run.finished) << "the host hung (ended after " << WatchdogMilliseconds / 1000 << " s):\n" << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("done\n"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(, PluginLifecycle, testing::ValuesIn(pluginCases),
                         [](const testing::TestParamInfo<PluginCase>& info) { return std::string(info.param.name); });

const char* const pinLine = "QOVA stays loaded until the process ends: a window procedure installed over QOVA's "
                            "still calls it (remove it before the last QOVA object goes)\n";

struct UnloadCase
{
    const char* name;
    const char* order;
    bool pins;
};

// Each one crashed the host before: at the thread's end (emulated TLS left a
// destructor of the unloaded plugin with winpthread), or at the pane's next
// message (the plugin's procedure left in its chain).
const UnloadCase unloadCases[] = {
    {"AWorkerThatDecodedEndsAfterTheUnload", "worker", false},
    {"AGuiThreadThatDrewEndsAfterTheUnload", "gui-thread", false},
    {"TheHostRemovesItsSubclassThenUnloads", "subclass-removed", false},
    {"TheHostsSubclassStaysOverThePane", "subclass-over", true},
};

void PrintTo(const UnloadCase& c, std::ostream* out)
{
    *out << c.name;
}

class PluginUnload : public testing::TestWithParam<UnloadCase>
{
};

TEST_P(PluginUnload, NothingOfTheUnloadedPluginIsCalled)
{
    const UnloadCase& c = GetParam();
    const std::string commandLine = "\"" + besideThisProgram("qova-unload-host.exe") + "\" \"" +
                                    besideThisProgram("qova-unload-plugin.dll") + "\" " + c.order;
    const HostRun run = runWatched(commandLine, std::string(c.name) + ".txt");
    std::printf("%s", run.output.c_str());
    ASSERT_TRUE(run.finished) << "the host hung (ended after " << WatchdogMilliseconds / 1000 << " s):\n" << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("done\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(pinLine) != std::string::npos, c.pins) << run.output;
}

INSTANTIATE_TEST_SUITE_P(, PluginUnload, testing::ValuesIn(unloadCases),
                         [](const testing::TestParamInfo<UnloadCase>& info) { return std::string(info.param.name); });
} // namespace
