// UTF-8 decoding into UnicodeString, and the conversion to UTF-16 the Win32
// calls take (file paths, font family names).
#include <qova/system/UnicodeString.hpp>

#include "system/Utf8.hpp"
#include "system/win32/Utf8ToWide.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace
{
using namespace qv;

TEST(Utf8Test, EachIllFormedSequenceBecomesOneReplacement)
{
    const char32_t R = 0xFFFD;
    const struct
    {
        const char* name;
        std::string input;
        std::u32string expected;
        bool wellFormed;
    } cases[] = {
        {"empty", "", U"", true},
        {"ASCII", "abc", U"abc", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600", true},
        {"a replacement character of its own", "\xEF\xBF\xBD", {R}, true},
        {"embedded zero", std::string("a\0b", 3), {U'a', 0, U'b'}, true},
        {"stray continuation", "a\x80z", {U'a', R, U'z'}, false},
        {"truncated at the end", "a\xF0\x9F\x98", {U'a', R}, false},
        {"truncated before ASCII", "\xE2\x82z", {R, U'z'}, false},
        {"overlong two bytes", "\xC0\xAF", {R, R}, false},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}, false},
        {"surrogate", "\xED\xA0\x80", {R, R, R}, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        {"five-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(priv::decodeUtf8(c.input), c.expected) << c.name;
        EXPECT_EQ(UnicodeString::fromUtf8(c.input).toUtf32(), c.expected) << c.name;
        EXPECT_EQ(priv::isValidUtf8(c.input), c.wellFormed) << c.name;
    }
}

TEST(Utf8Test, TheWin32ConversionRefusesIllFormedTextWhole)
{
    // Empty text, ASCII, two and three bytes, four bytes as a surrogate pair,
    // an embedded zero.
    const std::pair<std::string, std::wstring> converted[] = {
        {"", L""},
        {"fonts/a.ttf", L"fonts/a.ttf"},
        {"caf\xC3\xA9 \xE2\x82\xAC", L"caf\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& [input, expected] : converted)
    {
        std::wstring wide = L"left over";
        EXPECT_TRUE(priv::utf8ToWide(input, wide)) << input;
        EXPECT_EQ(wide, expected) << input;
    }

    // A stray continuation, a byte no UTF-8 has, a truncated sequence, an
    // overlong form, a surrogate, a value above U+10FFFF.
    const std::string refused[] = {"Segoe\x80UI", "Segoe UI\xFF", "a\xE2\x82",
                                   "\xC0\xAF",    "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const std::string& input : refused)
    {
        std::wstring wide = L"left over";
        EXPECT_FALSE(priv::utf8ToWide(input, wide)) << input;
        EXPECT_EQ(wide, L"") << input;
    }
}
} // namespace
