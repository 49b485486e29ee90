/*
 * Checks how extension strings are split and how the WGL string turns into status words and entry
 * points, with no OpenGL context needed. parseWglExtensions gets a FakeLookup in place of the
 * driver, and its outcome is read back through Statuses::current() and the entry point variables.
 * Those are globals that outlive a test, so each test that reads them runs the parser first.
 */
#include "window/GlExtensionList.hpp"
#include "window/win32/WglExtensions.hpp"

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
using qv::priv::GlContext;
namespace WglStatus = qv::priv::WglStatus;

// ---- GL extension list ----------------------------------------------------

struct SplitCase
{
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitExtensionString : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitExtensionString, KeepsEveryPieceInOrder)
{
    EXPECT_EQ(qv::priv::splitExtensionString(GetParam().text), GetParam().expected);
}

// Every space ends a piece, and what follows the last space is a piece too, so a trailing space
// leaves an empty one at the end. Nothing is merged or dropped: duplicates stay. Only a null text
// gives no pieces at all.
const SplitCase splitCases[] = {
    {"TwoNamesAndTrailingSpace", "GL_A GL_B ", {"GL_A", "GL_B", ""}},
    {"SingleName", "GL_EXT_blend_minmax", {"GL_EXT_blend_minmax"}},
    {"AdjacentSpaces", "GL_A  GL_B", {"GL_A", "", "GL_B"}},
    {"LeadingSpace", " GL_A", {"", "GL_A"}},
    {"Duplicates", "GL_A GL_A", {"GL_A", "GL_A"}},
    {"EmptyString", "", {""}},
    {"NullString", nullptr, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitExtensionString, testing::ValuesIn(splitCases), qv::test::CaseName());

TEST(CollectIndexedExtensions, SkipsEntriesTheDriverGivesAsNull)
{
    const char* names[] = {"GL_A", nullptr, "GL_C", nullptr};
    // The lookup is asked for indices 0 to 3. The nulls at 1 and 3 have to be left out, since a
    // std::string cannot be built from a null pointer.
    const auto collected = qv::priv::collectIndexedExtensions(4, [&](std::size_t i) { return names[i]; });
    EXPECT_EQ(collected, (std::vector<std::string>{"GL_A", "GL_C"}));
}

// ---- WGL extension string -------------------------------------------------

// A lookup that resolves every name to a distinct fake address, except the
// chosen ones; it records what it was asked for.
struct FakeLookup
{
    std::set<std::string> failing;
    // Holds the names in the order asked, failing ones included, and keeps growing when one lookup
    // serves several parser calls.
    std::vector<std::string> asked;

    qv::priv::WglFunctionLookup function()
    {
        // The lambda keeps a pointer to this object, so the FakeLookup must outlive the function
        // it hands out.
        return [this](const char* name) -> GlContext::GlFunctionPointer {
            asked.emplace_back(name);
            if (failing.count(name))
                return nullptr;
            // The name is already recorded here, so the size is this call's position counted from
            // 1: the first name gets 0x1001, the sixth 0x1006. A failing name takes up a position
            // as well.
            return reinterpret_cast<GlContext::GlFunctionPointer>(0x1000 + asked.size());
        };
    }
};

struct Statuses
{
    // The brace lists in the tests rely on this order. All fields are int, so a swapped pair would
    // still compile, here or in current().
    int swapControl, extSrgb, arbSrgb, multisample, pixelFormat, pbuffer, createContext, profile;

    static Statuses current()
    {
        return {WglStatus::EXT_swap_control,   WglStatus::EXT_framebuffer_sRGB,      WglStatus::ARB_framebuffer_sRGB,
                WglStatus::ARB_multisample,    WglStatus::ARB_pixel_format,          WglStatus::ARB_pbuffer,
                WglStatus::ARB_create_context, WglStatus::ARB_create_context_profile};
    }

    bool operator==(const Statuses& other) const
    {
        return swapControl == other.swapControl && extSrgb == other.extSrgb && arbSrgb == other.arbSrgb &&
               multisample == other.multisample && pixelFormat == other.pixelFormat && pbuffer == other.pbuffer &&
               createContext == other.createContext && profile == other.profile;
    }
};

void PrintTo(const Statuses& s, std::ostream* os)
{
    *os << "{swap " << s.swapControl << ", extSrgb " << s.extSrgb << ", arbSrgb " << s.arbSrgb << ", multisample "
        << s.multisample << ", pixelFormat " << s.pixelFormat << ", pbuffer " << s.pbuffer << ", createContext "
        << s.createContext << ", profile " << s.profile << "}";
}

struct WglCase
{
    const char* name;
    const char* text;
    std::set<std::string> failing;
    Statuses expected;
};

void PrintTo(const WglCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseWglExtensions : public testing::TestWithParam<WglCase>
{
};

TEST_P(ParseWglExtensions, SetsTheStatusWords)
{
    FakeLookup lookup{GetParam().failing, {}};
    qv::priv::parseWglExtensions(GetParam().text, lookup.function());
    EXPECT_EQ(Statuses::current(), GetParam().expected);
}

// Listed in the order of the Statuses fields, so that a row's numbers can be read off against it.
const char* const allEight = "WGL_EXT_swap_control WGL_EXT_framebuffer_sRGB WGL_ARB_framebuffer_sRGB "
                             "WGL_ARB_multisample WGL_ARB_pixel_format WGL_ARB_pbuffer WGL_ARB_create_context "
                             "WGL_ARB_create_context_profile";

// A status is 0 when the extension is not advertised, otherwise 1 plus the number of its functions
// that did not resolve. WGL_ARB_pbuffer with two failing names gives 3, so only 1 means complete.
// Names must match whole and in the same case, and a repeated name does not add to the status.
const WglCase wglCases[] = {
    {"AllEight", allEight, {}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"NoneAdvertised", "WGL_ARB_extensions_string WGL_EXT_colorspace", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"MissingFloatQueryDisablesPixelFormat", allEight, {"wglGetPixelFormatAttribfvARB"}, {1, 1, 1, 1, 2, 1, 1, 1}},
    {"TwoMissingPbufferFunctions",
     "WGL_ARB_pbuffer",
     {"wglQueryPbufferARB", "wglCreatePbufferARB"},
     {0, 0, 0, 0, 0, 3, 0, 0}},
    {"MissingGetSwapIntervalDisablesSwapControl",
     "WGL_EXT_swap_control",
     {"wglGetSwapIntervalEXT"},
     {2, 0, 0, 0, 0, 0, 0, 0}},
    {"DuplicateCountsOnce", "WGL_ARB_pbuffer WGL_ARB_pbuffer", {}, {0, 0, 0, 0, 0, 1, 0, 0}},
    {"OtherCaseMatchesNothing", "wgl_arb_pbuffer WGL_ARB_PIXEL_FORMAT", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"PrefixesAndLongerNamesMatchNothing",
     "WGL_ARB_pbuffe WGL_ARB_pixel_formatX WGL_ARB_create_contextX",
     {},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ProfileIsNotTakenForCreateContext", "WGL_ARB_create_context_profile", {}, {0, 0, 0, 0, 0, 0, 0, 1}},
    {"EmptyPiecesAndTrailingSpace", "  WGL_ARB_multisample  WGL_EXT_framebuffer_sRGB ", {}, {0, 1, 0, 1, 0, 0, 0, 0}},
    {"NullString", nullptr, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseWglExtensions, testing::ValuesIn(wglCases), qv::test::CaseName());

TEST(ParseWglExtensionsEntryPoints, ResolvesEachGroupInTableOrderAndStoresTheResults)
{
    FakeLookup lookup;
    // This name is third of the five pbuffer functions, so the test also shows that the parser
    // goes on asking after a failure and stores the null it was given.
    lookup.failing = {"wglGetPbufferDCARB"};
    qv::priv::parseWglExtensions("WGL_ARB_pbuffer WGL_ARB_create_context", lookup.function());

    const std::vector<std::string> expected = {"wglCreatePbufferARB",    "wglDestroyPbufferARB",
                                               "wglGetPbufferDCARB",     "wglQueryPbufferARB",
                                               "wglReleasePbufferDCARB", "wglCreateContextAttribsARB"};
    EXPECT_EQ(lookup.asked, expected);
    EXPECT_NE(qv::priv::wglCreatePbufferARB, nullptr);
    EXPECT_EQ(qv::priv::wglGetPbufferDCARB, nullptr);
    // This was the sixth name asked for, after the five of the pbuffer group, hence 0x1000 + 6.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(qv::priv::wglCreateContextAttribsARB), 0x1000u + 6u);
}

TEST(ParseWglExtensionsEntryPoints, ResetsTheStatusWordsButKeepsThePointers)
{
    FakeLookup lookup;
    qv::priv::parseWglExtensions(allEight, lookup.function());
    const auto swapInterval = qv::priv::wglSwapIntervalEXT;

    // The second text lacks swap control, so its status falls to 0 while the pointer stays. The
    // status word, not the pointer, therefore tells whether the extension is there. A repeated
    // lookup would show, as the fake address depends on how many names were asked before.
    qv::priv::parseWglExtensions("WGL_ARB_multisample", lookup.function());
    EXPECT_EQ(Statuses::current(), (Statuses{0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(qv::priv::wglSwapIntervalEXT, swapInterval);
    EXPECT_NE(swapInterval, nullptr);
}

TEST(LoadWglExtensions, WithoutTheStringFunctionEverythingIsAbsent)
{
    // No context is current, so the driver resolves no extension function.
    FakeLookup lookup;
    // Sets every status word to 1 first, so that the zeros below can only come from
    // loadWglExtensions.
    qv::priv::parseWglExtensions(allEight, lookup.function());

    EXPECT_EQ(qv::priv::loadWglExtensions(nullptr), 0);
    EXPECT_EQ(Statuses::current(), (Statuses{0, 0, 0, 0, 0, 0, 0, 0}));
}
} // namespace
