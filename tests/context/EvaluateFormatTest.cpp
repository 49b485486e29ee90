/*
 * Checks the penalty that GlContext::evaluateFormat gives a pixel format measured against a
 * request, where 0 means nothing to object to. Each row of scoreCases becomes one test, which
 * passes the row's request and candidate to the function and compares the score with the row's
 * own. The rows go from single differences to several together, then to totals too large for an
 * int.
 */
#include "window/GlContext.hpp"

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

namespace
{
struct Candidate
{
    int colorBits, depthBits, stencilBits, antialiasing;
    bool accelerated, sRgb;
};

struct ScoreCase
{
    const char* name;
    int bitsPerPixel;
    qv::ContextSettings request;
    Candidate candidate;
    int expected;
};

qv::ContextSettings request(unsigned int depth, unsigned int stencil, unsigned int antialiasing, bool sRgb)
{
    qv::ContextSettings settings;
    settings.depthBits = depth;
    settings.stencilBits = stencil;
    settings.antialiasingLevel = antialiasing;
    settings.sRgbCapable = sRgb;
    return settings;
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class EvaluateFormat : public testing::TestWithParam<ScoreCase>
{
};

TEST_P(EvaluateFormat, Scores)
{
    const ScoreCase& c = GetParam();
    EXPECT_EQ(qv::priv::GlContext::evaluateFormat(c.bitsPerPixel, c.request, c.candidate.colorBits,
                                                  c.candidate.depthBits, c.candidate.stencilBits,
                                                  c.candidate.antialiasing, c.candidate.accelerated, c.candidate.sRgb),
              c.expected);
}

// A missing bit or sample costs 100000 and a surplus one costs 1: depth 16 for 24 gives 8 * 100000
// = 800000, while 32 for 24 gives 8. Penalties add up. A depth request of 20000 against 24 gives
// 1997600000, which still fits an int; 30000 would give 2997600000, so the score stops at
// 2147483647.
const ScoreCase scoreCases[] = {
    {"ExactMatch", 32, request(24, 8, 0, false), {32, 24, 8, 0, true, false}, 0},
    {"LessDepth", 32, request(24, 8, 0, false), {32, 16, 8, 0, true, false}, 800000},
    {"MoreDepth", 32, request(24, 8, 0, false), {32, 32, 8, 0, true, false}, 8},
    {"NotAccelerated", 32, request(24, 8, 0, false), {32, 24, 8, 0, false, false}, 100000000},
    {"SrgbMissing", 32, request(24, 8, 0, true), {32, 24, 8, 0, true, false}, 10000000},
    {"SrgbOfferedUnasked", 32, request(24, 8, 0, false), {32, 24, 8, 0, true, true}, 0},
    {"FewerColourBits", 32, request(0, 0, 0, false), {24, 0, 0, 0, true, false}, 800000},
    {"MoreSamplesAndStencil", 32, request(0, 0, 0, false), {32, 0, 8, 4, true, false}, 12},
    {"FewerSamples", 32, request(0, 0, 8, false), {32, 0, 0, 4, true, false}, 400000},
    {"EverythingShort",
     32,
     request(24, 8, 4, true),
     {16, 0, 0, 0, false, false},
     1600000 + 2400000 + 800000 + 400000 + 10000000 + 100000000},
    {"LargeButRepresentable", 32, request(20000, 0, 0, false), {32, 24, 0, 0, true, false}, 19976 * 100000},
    {"DeepDepthSaturates", 32, request(30000, 0, 0, false), {32, 24, 0, 0, true, false}, 2147483647},
    {"EveryFieldAtMaximumSaturates",
     32,
     request(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true),
     {32, 24, 8, 0, true, false},
     2147483647},
};

INSTANTIATE_TEST_SUITE_P(Cases, EvaluateFormat, testing::ValuesIn(scoreCases), qv::test::CaseName());
} // namespace
