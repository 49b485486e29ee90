// What a plugin's copy of QOVA leaves to its host: the process-wide DPI
// awareness (the program's own copy asks for system awareness, as it always
// did; a copy inside a plugin DLL leaves it alone unless asked), and no hook
// of the plugin's on the host's thread once the plugin is unloaded.

#include <qova/window/Window.hpp>

#include "DpiSetterSpy.hpp"

#include "support/HostWindow.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
using Policy = qv::Window::DpiAwarenessPolicy;

std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// Clearing the counters first makes the result cover this one adoption. The counts are copied out
// before window is destroyed, so setter calls made during its destruction would not be in them.
// The pane is let go on return, but the policy stays set for whoever adopts next.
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

    // The same pane serves all four adoptions in turn, which works because adoptUnder's window is
    // gone before the next call.
    const qv::test::DpiSetterCalls automatic = adoptUnder(Policy::Automatic, pane);
    EXPECT_EQ(automatic.setProcessDpiAwareness, 1) << "linked into the program: the call it always made";
    EXPECT_EQ(automatic.lastAwareness, 1) << "PROCESS_SYSTEM_DPI_AWARE";

    const qv::test::DpiSetterCalls system = adoptUnder(Policy::SystemAware, pane);
    EXPECT_EQ(system.setProcessDpiAwareness, 1);
    EXPECT_EQ(system.lastAwareness, 1);

    const qv::test::DpiSetterCalls left = adoptUnder(Policy::Leave, pane);
    EXPECT_EQ(left.setProcessDpiAwareness + left.setProcessDpiAware + left.setProcessDpiAwarenessContext, 0);

    const qv::test::DpiSetterCalls perMonitor = adoptUnder(Policy::PerMonitorAwareV2, pane);
    EXPECT_EQ(perMonitor.setProcessDpiAwarenessContext, 1);
    EXPECT_EQ(perMonitor.lastContext, -4) << "DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2";
    // The counts of the two older setters are printed and not checked; only the context call and
    // its argument are required.
    std::printf("per-monitor v2 under this Windows: %d context call(s), then %d SetProcessDpiAwareness, %d "
                "SetProcessDPIAware\n",
                perMonitor.setProcessDpiAwarenessContext, perMonitor.setProcessDpiAwareness,
                perMonitor.setProcessDpiAware);
    // The policy outlives this test, so later adoptions in the same process would otherwise run
    // under PerMonitorAwareV2.
    qv::Window::setDpiAwarenessPolicy(Policy::Automatic);
}

TEST(DpiPolicy, APluginThatAdoptsAPaneLeavesTheHostsAwarenessAlone)
{
    const HMODULE plugin = LoadLibraryA(besideThisProgram("qova-pane-plugin.dll").c_str());
    ASSERT_NE(plugin, nullptr) << "error " << GetLastError();
    using AdoptFunction = int (*)(HWND, int);
    const auto adopt =
        reinterpret_cast<AdoptFunction>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "adoptAndCountDpiCalls")));
    ASSERT_NE(adopt, nullptr);
    {
        // The inner scope destroys the host window and its pane before FreeLibrary takes the
        // plugin's code away.
        qv::test::HostWindow host;
        const HWND pane = host.addPane(10, 10, 100, 80);
        // The spy is linked into both modules, each with its own counters. This clears the
        // program's; adopt clears the plugin's on every call, so the 1 expected below is not a
        // running total.
        qv::test::clearDpiSetterCalls();
        EXPECT_EQ(adopt(pane, static_cast<int>(Policy::Automatic)), 0) << "the plugin's copy made no call";
        EXPECT_EQ(adopt(pane, static_cast<int>(Policy::SystemAware)), 1) << "the plugin asked: the spy sees its calls";
        const qv::test::DpiSetterCalls program = qv::test::dpiSetterCalls();
        EXPECT_EQ(program.setProcessDpiAwareness + program.setProcessDpiAware, 0)
            << "nothing through the program's own";
    }
    FreeLibrary(plugin);
}
TEST(PluginKeys, NoHookOfAnUnloadedPluginStaysOnTheHostsThread)
{
    qv::test::HostWindow host;
    const HWND pane = host.addPane(10, 10, 100, 80);
    const HMODULE plugin = LoadLibraryA(besideThisProgram("qova-pane-plugin.dll").c_str());
    ASSERT_NE(plugin, nullptr) << "error " << GetLastError();
    using AdoptFunction = int (*)(HWND, UINT);
    const auto adopt = reinterpret_cast<AdoptFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(plugin, "adoptWithKeysBeforeHost")));
    ASSERT_NE(adopt, nullptr);
    using CountFunction = int (*)();
    const auto hooksLeft =
        reinterpret_cast<CountFunction>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "hooksLeftInstalled")));
    ASSERT_NE(hooksLeft, nullptr);
    EXPECT_EQ(adopt(pane, 'S'), 1) << "the plugin's hook handed the pane its key";
    // hooksLeft points into the DLL, so the count has to be read before FreeLibrary.
    EXPECT_EQ(hooksLeft(), 0) << "the hook went with the plugin's window";
    FreeLibrary(plugin);
    // Stops the test here if another reference keeps the DLL mapped, since the messages below show
    // something only once its code is gone.
    ASSERT_EQ(GetModuleHandleA("qova-pane-plugin.dll"), nullptr) << "the plugin is unloaded";

    // A hook left behind would now run code of the unloaded DLL (Wine, like
    // 64-bit Windows in some cases, swallows the fault that follows).
    PostMessageW(pane, WM_KEYDOWN, 'S', 1);
    // Posted by hand because the loop below does not call TranslateMessage. With that call the key
    // press could add a WM_CHAR of its own, and taken could pass 2.
    PostMessageW(pane, WM_CHAR, 's', 1);
    MSG message;
    int taken = 0;
    // The null window takes messages for the whole thread, so other kinds may turn up; they are
    // dispatched but not counted.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        taken += message.message == WM_KEYDOWN || message.message == WM_CHAR ? 1 : 0;
        DispatchMessageW(&message);
    }
    EXPECT_EQ(taken, 2) << "the host's loop gets its keys as they were posted";
}
} // namespace
