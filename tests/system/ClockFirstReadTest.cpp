#include <qova/system/Clock.hpp>

#include "system/win32/ClockImpl.hpp"

#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>
#include <vector>

// The first read of the counter frequency is made slow on one chosen thread,
// so that other threads certainly arrive while it is under way.
namespace
{
std::atomic<DWORD> slowThread{0};
HANDLE slowReadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} // namespace

QOVA_IMPORT_SPY("kernel32.dll", BOOL, QueryPerformanceFrequency, (LARGE_INTEGER * frequency))
{
    if (GetCurrentThreadId() == slowThread)
    {
        SetEvent(slowReadStarted);
        Sleep(300);
    }
    return real(frequency);
}

namespace
{
using namespace std::chrono_literals;

// A thread that divides by a frequency not yet read crashes the process: it
// must end at once with the exception's code, not wait for a debugger.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS* exception)
{
    std::fprintf(stderr, "unhandled exception 0x%08lx\n", exception->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

const LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = SetUnhandledExceptionFilter(endAtOnce);

TEST(ClockFirstRead, ThreadsArrivingDuringTheFirstFrequencyReadWaitForIt)
{
    std::promise<std::int64_t> slowResult;
    std::future<std::int64_t> slowDone = slowResult.get_future();
    std::thread slow([&] {
        slowThread = GetCurrentThreadId();
        slowResult.set_value(qv::priv::ClockImpl::getCurrentTime().asMicroseconds());
    });
    ASSERT_EQ(WaitForSingleObject(slowReadStarted, 30000), WAIT_OBJECT_0) << "the first read never started";

    constexpr int comers = 6;
    std::vector<std::promise<std::int64_t>> results(comers);
    std::vector<std::future<std::int64_t>> done;
    std::vector<std::thread> threads;
    for (auto& result : results)
    {
        done.push_back(result.get_future());
        threads.emplace_back([&result] {
            const qv::Clock clock;
            result.set_value(clock.getElapsedTime().asMicroseconds() >= 0
                                 ? qv::priv::ClockImpl::getCurrentTime().asMicroseconds()
                                 : -1);
        });
    }

    ASSERT_EQ(slowDone.wait_for(30s), std::future_status::ready);
    const std::int64_t first = slowDone.get();
    EXPECT_GT(first, 0);
    for (auto& future : done)
    {
        ASSERT_EQ(future.wait_for(30s), std::future_status::ready) << "a clock read never returned";
        EXPECT_GT(future.get(), 0);
    }
    slow.join();
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace
