/*
 * Pins down how UnicodeString converts between narrow, wide and 32-bit text. Wide input is taken
 * unit by unit without joining surrogate pairs, while wide output drops whatever does not fit in
 * one unit. Narrow output instead keeps one character per code point, so the two directions lose
 * text in different ways.
 */
#include <qova/system/UnicodeString.hpp>

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(UnicodeString, NullAndEmptyInputsGiveEmptyStrings)
{
    // The casts choose the constructor; a bare nullptr would not say which pointer type is meant.
    EXPECT_TRUE(qv::UnicodeString(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(qv::UnicodeString(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_TRUE(qv::UnicodeString("").isEmpty());
    EXPECT_TRUE(qv::UnicodeString(L"").isEmpty());
    EXPECT_TRUE(qv::UnicodeString(std::wstring()).isEmpty());

    const qv::UnicodeString empty;
    EXPECT_EQ(empty.toAnsiString(), "");
    EXPECT_EQ(empty.toWideString(), L"");
}

TEST(UnicodeString, NarrowTextRoundTrips)
{
    const qv::UnicodeString name("No Joystick");
    EXPECT_EQ(name.getSize(), 11u);
    EXPECT_EQ(name[0], U'N');
    EXPECT_EQ(name.toAnsiString(), "No Joystick");
    EXPECT_EQ(name.toWideString(), L"No Joystick");
}

TEST(UnicodeString, WideUnitsAreWidenedOneByOne)
{
    // The UTF-16 surrogate pair of U+1F600. It stays two elements, and since toWideString() drops
    // surrogates, the way back yields nothing.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    const qv::UnicodeString fromPointer(pair);
    ASSERT_EQ(fromPointer.getSize(), 2u);
    EXPECT_EQ(fromPointer[0], 0xD83Du);
    EXPECT_EQ(fromPointer[1], 0xDE00u);
    EXPECT_EQ(fromPointer.toWideString(), L"");

    // Widened as a signed 16-bit value, 0xFFFF would become 0xFFFFFFFF.
    const std::wstring withHighUnit(1, static_cast<wchar_t>(0xFFFF));
    EXPECT_EQ(qv::UnicodeString(withHighUnit)[0], 0xFFFFu) << "no sign extension";
    EXPECT_EQ(qv::UnicodeString(std::wstring(pair, 2)), fromPointer);
}

struct WideCase
{
    const char* name;
    char32_t codePoint;
    // Whether toWideString() keeps the code point; otherwise the result is empty, with no
    // replacement character.
    bool kept;
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnicodeToWide : public testing::TestWithParam<WideCase>
{
};

TEST_P(UnicodeToWide, KeepsOnlySingleUnitCodePoints)
{
    const qv::UnicodeString text(std::u32string(1, GetParam().codePoint));
    const std::wstring wide = text.toWideString();
    if (GetParam().kept)
    {
        ASSERT_EQ(wide.size(), 1u);
        // Goes through unsigned short so that units from 0x8000 up compare without sign extension.
        EXPECT_EQ(static_cast<char32_t>(static_cast<unsigned short>(wide[0])), GetParam().codePoint);
    }
    else
    {
        EXPECT_TRUE(wide.empty());
    }
}

// The cases sit on both sides of each limit: 0xD7FF and 0xE000 are kept while the surrogates
// between them are dropped, and 0xFFFF is the last value that fits in one unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeToWide,
    testing::Values(WideCase{"letterA", 0x41, true}, WideCase{"lastBeforeSurrogates", 0xD7FF, true},
                    WideCase{"firstHighSurrogate", 0xD800, false}, WideCase{"lastHighSurrogate", 0xDBFF, false},
                    WideCase{"firstLowSurrogate", 0xDC00, false}, WideCase{"lastLowSurrogate", 0xDFFF, false},
                    WideCase{"firstAfterSurrogates", 0xE000, true}, WideCase{"lastOfTheBasicPlane", 0xFFFF, true},
                    WideCase{"firstBeyondTheBasicPlane", 0x10000, false}, WideCase{"emoji", 0x1F600, false}),
    qv::test::CaseName());

TEST(UnicodeString, NarrowingUsesTheLow16BitsAndKeepsTheLength)
{
    // 0x1F600 narrows as 0xF600, which the C locale cannot represent either.
    const qv::UnicodeString text(std::u32string{U'a', 0x4E2D, U'b', 0x1F600, 0x10041});
    // The locale is passed explicitly, so the result does not depend on the global one. A
    // character it cannot represent becomes '\0' and keeps its place, hence five characters for
    // five code points.
    const std::string narrow = text.toAnsiString(std::locale::classic());
    ASSERT_EQ(narrow.size(), 5u);
    EXPECT_EQ(narrow[0], 'a');
    EXPECT_EQ(narrow[1], '\0');
    EXPECT_EQ(narrow[2], 'b');
    EXPECT_EQ(narrow[3], '\0');
    EXPECT_EQ(narrow[4], 'A') << "0x10041 narrows as its low 16 bits, 0x41";
}

TEST(UnicodeString, CopiesAreDeepAndSelfAssignmentKeepsTheText)
{
    qv::UnicodeString original("abc");
    qv::UnicodeString copy(original);
    // If the two shared storage, this assignment would show through in copy.
    original = qv::UnicodeString("xyz");
    EXPECT_EQ(copy.toAnsiString(), "abc");

    qv::UnicodeString& alias = copy;
    // Assigns the object to itself; an operator= that released the old text before copying would
    // lose it here.
    copy = alias;
    EXPECT_EQ(copy.toAnsiString(), "abc");
}
} // namespace
