// Which process-wide DPI awareness calls an adoption makes: the program's
// own copy of QOVA asks for system awareness, as it always did; a copy inside
// a plugin DLL leaves the host's awareness alone unless asked.

#include <qova/window/Window.hpp>

#include "DpiSetterSpy.hpp"

#include "support/HostWindow.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
using Policy = qv::Window::DpiAwarenessPolicy;

// Cuts the program's full path after its last separator and adds name, so the plugin is found
// whatever the current directory is. With no separator, npos + 1 is 0 and name is returned alone.
std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// The counters are cleared and the policy set before create, so the result covers this adoption
// alone. It is taken before window is destroyed.
qv::test::DpiSetterCalls adoptUnder(Policy policy, HWND pane)
{
    qv::test::clearDpiSetterCalls();
    qv::Window::setDpiAwarenessPolicy(policy);
    qv::Window window;
    window.create(pane);
    return qv::test::dpiSetterCalls();
}

TEST(DpiPolicy, TheProgramsOwnAdoptionsFollowThePolicy)
{
    qv::test::HostWindow host;
    const HWND pane = host.addPane(10, 10, 100, 80);

    const qv::test::DpiSetterCalls automatic = adoptUnder(Policy::Automatic, pane);
    EXPECT_EQ(automatic.setProcessDpiAwareness, 1) << "linked into the program: the call it always made";
    EXPECT_EQ(automatic.lastAwareness, 1) << "PROCESS_SYSTEM_DPI_AWARE";

    const qv::test::DpiSetterCalls system = adoptUnder(Policy::SystemAware, pane);
    EXPECT_EQ(system.setProcessDpiAwareness, 1);
    EXPECT_EQ(system.lastAwareness, 1);

    // The counters are cleared for each adoption, so a sum of 0 means that none of the three
    // setters was called this time.
    const qv::test::DpiSetterCalls left = adoptUnder(Policy::Leave, pane);
    EXPECT_EQ(left.setProcessDpiAwareness + left.setProcessDpiAware + left.setProcessDpiAwarenessContext, 0);

    // Only the context call and its argument are checked. Calls to the older setters are printed,
    // not tested.
    const qv::test::DpiSetterCalls perMonitor = adoptUnder(Policy::PerMonitorAwareV2, pane);
    EXPECT_EQ(perMonitor.setProcessDpiAwarenessContext, 1);
    EXPECT_EQ(perMonitor.lastContext, -4) << "DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2";
    std::printf("per-monitor v2 under this Windows: %d context call(s), then %d SetProcessDpiAwareness, %d "
                "SetProcessDPIAware\n",
                perMonitor.setProcessDpiAwarenessContext, perMonitor.setProcessDpiAwareness,
                perMonitor.setProcessDpiAware);
    // The policy is static and outlives the windows, so it is put back for the tests that follow.
    qv::Window::setDpiAwarenessPolicy(Policy::Automatic);
}

TEST(DpiPolicy, APluginThatAdoptsAPaneLeavesTheHostsAwarenessAlone)
{
    const HMODULE plugin = LoadLibraryA(besideThisProgram("qova-dpi-plugin.dll").c_str());
    ASSERT_NE(plugin, nullptr) << "error " << GetLastError();
    using AdoptFunction = int (*)(HWND, int);
    // The plugin exports the function with C linkage, so it is looked up by its plain name;
    // AdoptFunction has to match its signature by hand.
    const auto adopt =
        reinterpret_cast<AdoptFunction>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "adoptAndCountDpiCalls")));
    ASSERT_NE(adopt, nullptr);
    {
        // The inner scope destroys the host window before the plugin is unloaded.
        qv::test::HostWindow host;
        const HWND pane = host.addPane(10, 10, 100, 80);
        qv::test::clearDpiSetterCalls();
        EXPECT_EQ(adopt(pane, static_cast<int>(Policy::Automatic)), 0) << "the plugin's copy made no call";
        EXPECT_EQ(adopt(pane, static_cast<int>(Policy::SystemAware)), 1) << "the plugin asked: the spy sees its calls";
        // The program's own counters, cleared before the plugin ran, stay at 0 even though the
        // plugin reported a call of its own.
        const qv::test::DpiSetterCalls program = qv::test::dpiSetterCalls();
        EXPECT_EQ(program.setProcessDpiAwareness + program.setProcessDpiAware, 0) << "nothing through the program's own";
    }
    FreeLibrary(plugin);
}
} // namespace
