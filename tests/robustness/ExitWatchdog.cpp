// Linked into every robustness test program: once its tests have ended, the
// process's exit (static destructors, the driver's and Wine's clean-up) gets
// a bound too. A process that does not end fails with exit code 4 instead of
// running into ctest's timeout.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <thread>

namespace
{
class ExitWatchdog : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::thread([] {
            Sleep(20000);
            std::fprintf(stderr, "watchdog: the process did not end within 20 s after its tests ended\n");
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 4);
        }).detach();
    }
};

const bool registered = (::testing::AddGlobalTestEnvironment(new ExitWatchdog), true);
} // namespace
