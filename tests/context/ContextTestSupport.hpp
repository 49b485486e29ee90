#pragma once

#include <qova/window/GlResource.hpp>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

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
extern std::atomic<int> wglMakeCurrentCalls;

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
        [](HWND window, LPARAM parameter) -> BOOL
        {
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
} // namespace test
} // namespace qv
