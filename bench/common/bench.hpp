// Timing, statistics and result lines shared by every benchmark program,
// the Windows ones built with the cross toolchain and the native Linux one.
//
// Every program prints lines of '|'-separated fields that bench/table.awk
// turns into one table:
//   INFO|key|value
//   ROW|section|item|median|min|max|p90|unit|samples
//   RATIO|section|item|median|min|max|goal|verdict
//   NOTE|section|text
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace qvb
{
// Seconds from an arbitrary origin, monotonic, sub-microsecond resolution.
inline double now()
{
#ifdef _WIN32
    static const double period = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return 1.0 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * period;
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
}

struct Stats
{
    double median = 0;
    double min = 0;
    double max = 0;
    double p90 = 0;
    std::size_t n = 0;
};

inline double quantile(std::vector<double> sorted, double q)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const double pos = q * static_cast<double>(sorted.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(std::floor(pos));
    const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
    const double frac = pos - static_cast<double>(lo);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * frac;
}

inline Stats summarize(const std::vector<double>& values)
{
    Stats s;
    s.n = values.size();
    if (values.empty())
        return s;
    s.median = quantile(values, 0.5);
    s.p90 = quantile(values, 0.9);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

// Element-wise a[i] / b[i]: ratios of samples taken side by side.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0)
            r.push_back(a[i] / b[i]);
    return r;
}

inline std::uint32_t orderSeed()
{
    const char* seed = std::getenv("QVB_ORDER_SEED");
    return seed ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 0)) : 0x9E3779B9u;
}

// The arms' order in each round: a new Fisher-Yates shuffle every round from
// one xorshift generator, so that no arm always follows the same one (what
// ran before moves the heap's trimming and the caches). The seed is fixed, so
// a run's orders are the same from run to run; QVB_ORDER_SEED changes it.
inline std::uint32_t& orderState()
{
    static std::uint32_t state = orderSeed() ? orderSeed() : 1;
    return state;
}

inline std::vector<std::size_t> shuffledOrder(std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::uint32_t& x = orderState();
    for (std::size_t i = count; i > 1; --i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        std::swap(order[i - 1], order[x % i]);
    }
    return order;
}

// Samples of each arm taken side by side: every arm run `warmups` times, then
// `rounds` rounds of all of them, each round in a new order.
inline std::vector<std::vector<double>> interleave(const std::vector<std::function<double()>>& arms, int rounds,
                                                   int warmups = 2)
{
    std::vector<std::vector<double>> samples(arms.size());
    for (int w = 0; w < warmups; ++w)
        for (const auto& arm : arms)
            arm();
    for (int r = 0; r < rounds; ++r)
        for (std::size_t arm : shuffledOrder(arms.size()))
            samples[arm].push_back(arms[arm]());
    return samples;
}

inline std::string fmt(double v)
{
    char buf[64];
    const double a = std::fabs(v);
    if (a == 0)
        std::snprintf(buf, sizeof buf, "0");
    else if (a >= 1000)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else if (a >= 100)
        std::snprintf(buf, sizeof buf, "%.1f", v);
    else if (a >= 10)
        std::snprintf(buf, sizeof buf, "%.2f", v);
    else if (a >= 0.01)
        std::snprintf(buf, sizeof buf, "%.3f", v);
    else
        std::snprintf(buf, sizeof buf, "%.2e", v);
    return buf;
}

inline void info(const std::string& key, const std::string& value)
{
    std::printf("INFO|%s|%s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

inline void note(const std::string& section, const std::string& text)
{
    std::printf("NOTE|%s|%s\n", section.c_str(), text.c_str());
    std::fflush(stdout);
}

inline void row(const std::string& section, const std::string& item, const Stats& s, const std::string& unit)
{
    std::printf("ROW|%s|%s|%s|%s|%s|%s|%s|%zu\n", section.c_str(), item.c_str(), fmt(s.median).c_str(),
                fmt(s.min).c_str(), fmt(s.max).c_str(), fmt(s.p90).c_str(), unit.c_str(), s.n);
    std::fflush(stdout);
}

inline void row(const std::string& section, const std::string& item, const std::vector<double>& v,
                const std::string& unit)
{
    row(section, item, summarize(v), unit);
}

// A single figure (a count, a size): median = min = max.
inline void value(const std::string& section, const std::string& item, double v, const std::string& unit)
{
    Stats s;
    s.median = s.min = s.max = s.p90 = v;
    s.n = 1;
    row(section, item, s, unit);
}

enum class Goal
{
    AtMost,
    AtLeast,
    Exactly,
    None
};

// Prints the ratio's median with its spread and whether the median meets the goal.
inline void ratio(const std::string& section, const std::string& item, const std::vector<double>& r,
                  Goal goal = Goal::None, double limit = 0)
{
    const Stats s = summarize(r);
    std::string goalText = "-";
    std::string verdict = "-";
    if (goal != Goal::None)
    {
        char buf[64];
        const char* op = goal == Goal::AtMost ? "<=" : (goal == Goal::AtLeast ? ">=" : "=");
        std::snprintf(buf, sizeof buf, "%s %.2f", op, limit);
        goalText = buf;
        const bool met = goal == Goal::AtMost    ? s.median <= limit
                         : goal == Goal::AtLeast ? s.median >= limit
                                                 : (s.min == limit && s.max == limit);
        verdict = r.empty() ? "n/a" : (met ? "met" : "MISSED");
    }
    std::printf("RATIO|%s|%s|%s|%s|%s|%s|%s\n", section.c_str(), item.c_str(), fmt(s.median).c_str(),
                fmt(s.min).c_str(), fmt(s.max).c_str(), goalText.c_str(), verdict.c_str());
    std::fflush(stdout);
}

// A figure of an arm whose picture was wrong: printed as INVALID, never as a number.
inline void invalidRow(const std::string& section, const std::string& item, const std::string& unit)
{
    std::printf("ROW|%s|%s|INVALID|-|-|-|%s|0\n", section.c_str(), item.c_str(), unit.c_str());
    std::fflush(stdout);
}

inline void invalidRatio(const std::string& section, const std::string& item)
{
    std::printf("RATIO|%s|%s|INVALID|-|-|-|INVALID\n", section.c_str(), item.c_str());
    std::fflush(stdout);
}

// row() and ratio() where every arm they name drew its picture, else INVALID.
inline void checkedRow(bool valid, const std::string& section, const std::string& item, const std::vector<double>& v,
                       const std::string& unit)
{
    valid ? row(section, item, v, unit) : invalidRow(section, item, unit);
}

inline void checkedRatio(bool valid, const std::string& section, const std::string& item, const std::vector<double>& r,
                         Goal goal = Goal::None, double limit = 0)
{
    valid ? ratio(section, item, r, goal, limit) : invalidRatio(section, item);
}

inline int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Keeps the optimiser from dropping work whose result is otherwise unused.
template <typename T>
inline void keep(const T& value)
{
#if defined(__GNUC__)
    asm volatile("" : : "g"(&value) : "memory");
#else
    (void)value;
#endif
}
} // namespace qvb
