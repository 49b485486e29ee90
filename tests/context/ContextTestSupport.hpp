#pragma once

#include <qova/window/GlResource.hpp>

#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace qv
{
namespace test
{
// The smallest OpenGL-backed object.
struct Resource : GlResource
{
};

// Number of calls that reached wglMakeCurrent through the import spy; every
// test executable of this folder links the spy.
inline int wglMakeCurrentCalls()
{
    return callLog().count("wglMakeCurrent");
}

// From now on DescribePixelFormat describes format as one without OpenGL
// support (DescribePixelFormatSpy.cpp, in the executables that link it); 0
// ends that.
void describeWithoutOpenGl(int format);

// Whether context was deleted since the log was last cleared (by the
// wglDeleteContext spy, DeleteContextSpy.cpp).
bool wasContextDeleted(HGLRC context);

// Windows of the given class owned by the calling thread.
inline int countThreadWindows(const char* className)
{
    struct Search
    {
        const char* className;
        int count;
    } search{className, 0};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            char name[64] = {};
            GetClassNameA(window, name, sizeof(name));
            if (lstrcmpiA(name, s->className) == 0)
                ++s->count;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count;
}

// Hidden, disabled "STATIC" popups of this process, whichever thread owns them:
// the surfaces of the shared context and of offscreen contexts without a pbuffer.
inline std::vector<HWND> hiddenPopups()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            char name[64] = {};
            GetClassNameA(window, name, sizeof(name));
            const LONG style = GetWindowLongA(window, GWL_STYLE);
            if (processId == GetCurrentProcessId() && lstrcmpiA(name, "STATIC") == 0 && !IsWindowVisible(window) &&
                (style & (WS_POPUP | WS_DISABLED)) == (WS_POPUP | WS_DISABLED))
                reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs work on a new thread; false when it did not finish within the bound
// (the thread is then left behind, blocked, so that the test fails instead of hanging).
inline bool runOnThreadWithin(std::chrono::seconds bound, std::function<void()> work)
{
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    std::thread thread([task] { (*task)(); });
    if (done.wait_for(bound) != std::future_status::ready)
    {
        thread.detach();
        return false;
    }
    thread.join();
    done.get();
    return true;
}

// Runs work on a new thread and waits for it within the bound. When it does
// not finish, the process ends with a failure: the blocked thread may hold
// locks that the rest of the test and the exit would wait for.
inline void runOnThreadOrEnd(std::chrono::seconds bound, const char* what, std::function<void()> work)
{
    if (!runOnThreadWithin(bound, std::move(work)))
    {
        ADD_FAILURE() << what << " did not finish within " << bound.count() << " s";
        std::fprintf(stderr, "%s did not finish within %d s\n", what, static_cast<int>(bound.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}
} // namespace test
} // namespace qv
