// The main of every test program. Once its cases have ended, the rest of the
// process's exit (static destructors and atexit handlers: the library's
// process-wide objects, the shared context) gets a bound too: a process that
// does not end fails, naming its cases, instead of running into ctest's
// timeout.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace
{
constexpr DWORD ExitBoundMilliseconds = 30000;

// "Suite.Case passed, Suite.Other failed", over the cases that ran.
std::string describeCases()
{
    std::string text;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const testing::TestInfo& info = *suite.GetTestInfo(j);
            if (!info.should_run())
                continue;
            text += text.empty() ? "" : ", ";
            text += std::string(info.test_suite_name()) + "." + info.name() +
                    (info.result()->Failed() ? " failed" : " passed");
        }
    }
    return text.empty() ? "no cases" : text;
}

void boundTheExit()
{
    std::thread([cases = describeCases()] {
        Sleep(ExitBoundMilliseconds);
        std::fprintf(stderr, "watchdog: the process did not end within %lu s after its cases ended (%s)\n",
                     ExitBoundMilliseconds / 1000, cases.c_str());
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 4);
    }).detach();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    boundTheExit();
    return result;
}
