/*
 * Checks time values, the conversion of counter ticks to microseconds, the clock and the sleep.
 * The arithmetic tests compare exact counts; the conversion tests pass in their own counter and
 * frequency, so their results do not hang on the machine's hardware. The tests that really wait
 * check bounds with some slack, because a loaded machine can stretch a wait but not shorten it by
 * much.
 */
#include <qova/system/Clock.hpp>
#include <qova/system/Sleep.hpp>
#include <qova/system/Time.hpp>

#include "system/win32/ClockImpl.hpp"

#include "support/CaseName.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

namespace
{
using qv::microseconds;
using qv::milliseconds;

TEST(Time, MillisecondsWidenWithSign)
{
    EXPECT_EQ(milliseconds(500).asMicroseconds(), 500000);
    EXPECT_EQ(milliseconds(-3).asMicroseconds(), -3000);
    // The largest 32-bit count: its product with 1000 needs 64 bits, so the widening must come
    // before the multiplication.
    EXPECT_EQ(milliseconds(2147483647).asMicroseconds(), 2147483647000LL);
}

struct MillisecondsCase
{
    const char* name;
    std::int64_t microseconds;
    std::int32_t milliseconds;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const MillisecondsCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeAsMilliseconds : public testing::TestWithParam<MillisecondsCase>
{
};

TEST_P(TimeAsMilliseconds, TruncatesTowardZero)
{
    EXPECT_EQ(microseconds(GetParam().microseconds).asMilliseconds(), GetParam().milliseconds);
}

// The negative cases tell truncation from flooring: -1999 / 1000 gives -1 where a floor gives -2,
// and -999 gives 0 where a floor gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, TimeAsMilliseconds,
                         testing::Values(MillisecondsCase{"almostTwo", 1999, 1},
                                         MillisecondsCase{"almostMinusTwo", -1999, -1},
                                         MillisecondsCase{"almostOne", 999, 0},
                                         MillisecondsCase{"almostMinusOne", -999, 0}, MillisecondsCase{"zero", 0, 0},
                                         MillisecondsCase{"exactlyOne", 1000, 1}),
                         qv::test::CaseName());

TEST(Time, AsSecondsIsAFloatDivision)
{
    EXPECT_FLOAT_EQ(microseconds(1500000).asSeconds(), 1.5f);
    // An integer division would give 0 here.
    EXPECT_FLOAT_EQ(microseconds(-250000).asSeconds(), -0.25f);
    EXPECT_EQ(qv::Time::Zero.asMicroseconds(), 0);
}

TEST(Time, OperatorsCompareAndSubtractCounts)
{
    EXPECT_TRUE(microseconds(5) != microseconds(6));
    EXPECT_TRUE(microseconds(6) > microseconds(5));
    EXPECT_TRUE(microseconds(5) >= microseconds(5));
    EXPECT_FALSE(microseconds(-1) >= qv::Time::Zero);
    EXPECT_EQ((microseconds(5) - microseconds(8)).asMicroseconds(), -3);
}

TEST(ClockConversion, IsTheTruncatedQuotientBelowTheOverflowBound)
{
    const std::int64_t frequency = 10000000;
    // Ten ticks make a microsecond, so 9 ticks give 0 and 10 give 1. The largest counter times
    // 10^6 is 9.2 x 10^18, just under 2^63, so the plain formula can still serve as the expected
    // value.
    for (std::int64_t counter : {0LL, 1LL, 9LL, 10LL, 123456789LL, 9200000000000LL})
        EXPECT_EQ(qv::priv::ClockImpl::ticksToMicroseconds(counter, frequency), counter * 1000000 / frequency)
            << counter;
    // An odd frequency makes every remainder count.
    EXPECT_EQ(qv::priv::ClockImpl::ticksToMicroseconds(3579545LL * 7 + 1234, 3579545),
              7000000LL + 1234LL * 1000000 / 3579545);
}

TEST(ClockConversion, StaysExactAboveTheOverflowBound)
{
    // 9.3 x 10^12 ticks times 10^6 no longer fits in 64 bits.
    const std::int64_t frequency = 10000000;
    const std::int64_t counter = 9300000000123LL;
    // A literal, because the plain formula would overflow here too: 9300000000123 / 10 is
    // 930000000012.3, cut to the whole microsecond.
    EXPECT_EQ(qv::priv::ClockImpl::ticksToMicroseconds(counter, frequency), 930000000012LL);

    // Close to the top of the range: 2^62 ticks at 3 GHz.
    const std::int64_t big = 4611686018427387904LL;
    // Whole seconds and the remainder are converted apart: the remainder stays below 3 x 10^9, so
    // its product with 10^6 fits easily.
    EXPECT_EQ(qv::priv::ClockImpl::ticksToMicroseconds(big, 3000000000LL),
              (big / 3000000000LL) * 1000000 + (big % 3000000000LL) * 1000000 / 3000000000LL);
    EXPECT_GT(qv::priv::ClockImpl::ticksToMicroseconds(big, 3000000000LL), 0);
}

TEST(Clock, RestartReturnsTheElapsedTimeAndStartsAgain)
{
    qv::Clock clock;
    qv::sleep(milliseconds(20));
    // Started just before the readings, it has run at least as long as any
    // span between them, however long the thread waits in between: bounds
    // that hold on a busy machine too.
    const qv::Clock readings;
    const qv::Time before = clock.getElapsedTime();
    const qv::Time elapsed = clock.restart();
    const qv::Time after = clock.getElapsedTime();
    const qv::Time bound = readings.getElapsedTime();

    EXPECT_GE(before, milliseconds(19));
    EXPECT_GE(elapsed, before);
    EXPECT_LE(elapsed - before, bound);
    EXPECT_LE(after, bound);
    EXPECT_GE(after, qv::Time::Zero);
}

TEST(Clock, ReadingTheCounterRestoresTheThreadAffinity)
{
    const HANDLE thread = GetCurrentThread();
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));

    const DWORD_PTR chosen = processMask;
    SetThreadAffinityMask(thread, chosen);
    qv::priv::ClockImpl::getCurrentTime();
    // SetThreadAffinityMask returns the mask it replaces, so this second call reveals what the
    // clock read left behind.
    EXPECT_EQ(SetThreadAffinityMask(thread, chosen), chosen);
}

TEST(Sleep, NegativeDurationReturnsAtOnce)
{
    qv::Clock clock;
    qv::sleep(microseconds(-1));
    qv::sleep(milliseconds(-5000));
    // Taken as an unsigned count of milliseconds, -5000 would be a sleep of over 49 days.
    EXPECT_LT(clock.getElapsedTime(), milliseconds(100));
}

TEST(Sleep, SleepsAtLeastTheWholeMilliseconds)
{
    qv::Clock clock;
    qv::sleep(milliseconds(30));
    EXPECT_GE(clock.getElapsedTime(), milliseconds(29));

    // Sub-millisecond durations become Sleep(0), not a sleep of 999 ms (the
    // microseconds taken as milliseconds). The bound leaves room for a
    // loaded machine, where a Sleep(0) alone has taken 160 ms.
    clock.restart();
    qv::sleep(microseconds(999));
    qv::sleep(qv::Time::Zero);
    EXPECT_LT(clock.getElapsedTime(), milliseconds(500));
}
} // namespace
