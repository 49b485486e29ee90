// Settings and points a text cannot use as given: clamped or refused with
// one line each, never reaching an integer conversion; and sizes, outlines
// and lines at the limits laid out and cached apart.
#include "TextTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include "graphics/text/TextLayout.hpp"
#include "system/Utf8.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace qv;

// A quiet NaN compares false with everything, itself included, so a range check written as two
// comparisons lets it through unless finiteness is tested first.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// One NaN or infinite member is enough to fail the whole rectangle.
bool finite(const FloatRect& rect)
{
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

class TextLimitsTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test lays out text with an
    // unloaded font.
    void SetUp() override { ASSERT_TRUE(m_font.loadFromFile(test::fontPath("DejaVuSans.ttf"))); }

    Font m_font;
};

// Each mistake applied twice writes its line once; the text keeps a usable
// setting and lays out with finite bounds and carets.
TEST_F(TextLimitsTest, SettingsOutOfRangeAreClampedAndNonFiniteOnesRefusedWithOneLine)
{
    // The texts use "ab\ncd", where index 3 is the 'c' that opens the second line, so the y of
    // caret 3 shows the line spacing in use. Size 2^25 is 33554432, and times 64 that is
    // 2147483648, one more than a signed 32-bit integer holds.
    const struct
    {
        const char* name;
        std::function<void(Text&)> set;
        const char* line;
        // May be empty, for cases where the written line and the finite bounds are the whole
        // check.
        std::function<bool(const Text&)> holds;
    } cases[] = {
        {"size 0", [](Text& t) { t.setCharacterSize(0); },
         "Text: character size 0 is out of range (1 to 65535); 1 is used",
         [](const Text& t) { return t.getCharacterSize() == 1; }},
        {"size 2^25, whose 26.6 scale overflows", [](Text& t) { t.setCharacterSize(1u << 25); },
         "Text: character size 33554432 is out of range (1 to 65535); 65535 is used",
         [](const Text& t) { return t.getCharacterSize() == 65535 && t.getLocalBounds().width > 65535.f; }},
        {"outline NaN", [](Text& t) { t.setOutline(Color(0, 0, 0), NaN); },
         "Text: outline thickness NaN is not finite; the setting is unchanged",
         [](const Text& t) { return t.getLocalBounds().width > 0.f; }},
        {"outline infinite", [](Text& t) { t.setOutline(Color(0, 0, 0), Infinity); },
         "Text: outline thickness inf is not finite; the setting is unchanged", nullptr},
        {"outline past the stroker's radius", [](Text& t) { t.setOutline(Color(0, 0, 0), 1e9f); },
         "Text: outline thickness 1e+09 is out of range (0 to 1024); 1024 is used", nullptr},
        {"outline negative", [](Text& t) { t.setOutline(Color(0, 0, 0), -2.f); },
         "Text: outline thickness -2 is out of range (0 to 1024); 0 is used", nullptr},
        {"line spacing NaN", [](Text& t) { t.setLineSpacing(NaN); },
         "Text: line spacing NaN is not finite; the setting is unchanged",
         [](const Text& t) { return t.getCaretPosition(3).y > 0.f && std::isfinite(t.getCaretPosition(3).y); }},
        {"line spacing negative", [](Text& t) { t.setLineSpacing(-1.f); },
         "Text: line spacing -1 is out of range (0 to 1000); 0 is used",
         [](const Text& t) { return t.getCaretPosition(3).y == 0.f; }},
        {"line spacing huge", [](Text& t) { t.setLineSpacing(1e30f); },
         "Text: line spacing 1e+30 is out of range (0 to 1000); 1000 is used",
         [](const Text& t) { return std::isfinite(t.getCaretPosition(3).y) && t.getCaretPosition(3).y > 1000.f; }},
        {"wrap width NaN", [](Text& t) { t.setWrapWidth(NaN); },
         "Text: wrap width NaN is not finite; the setting is unchanged", nullptr},
        {"wrap width minus infinity", [](Text& t) { t.setWrapWidth(-Infinity); },
         "Text: wrap width -inf is not finite; the setting is unchanged", nullptr},
        {"wrap width negative", [](Text& t) { t.setWrapWidth(-5.f); },
         "Text: wrap width -5 is out of range (0 or more); 0 is used", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new text for each case, so that no case inherits a setting or an already written line
        // from the one before.
        Text text("ab\ncd", m_font, 20);
        // Starts after the text is built, so only what the two calls of the setter write is
        // compared.
        test::ErrCapture capture;
        c.set(text);
        c.set(text);
        // Comparing the whole vector fails on a missing line, on a different wording and on a
        // second line from the repeated call.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(finite(text.getLocalBounds()));
        // Calling an empty std::function throws, so the missing check has to be ruled out first.
        EXPECT_TRUE(!c.holds || c.holds(text));
    }

    // Each setting has a line of its own, and values in range write none.
    Text text("ab", m_font, 20);
    test::ErrCapture capture;
    text.setLineSpacing(NaN);
    text.setWrapWidth(NaN);
    // This and the next three values are the very ends of their ranges (65535, 1024, 1000 and 0),
    // which must be accepted silently.
    text.setCharacterSize(65535);
    text.setOutline(Color(0, 0, 0), 1024.f);
    text.setLineSpacing(1000.f);
    text.setWrapWidth(0.f);
    // One line for the line spacing and one for the wrap width: the second NaN is not silenced by
    // the first, and the four values at the limits add nothing.
    EXPECT_EQ(capture.lines().size(), 2u);
}

// Infinite coordinates stand for points far on their side; NaN gives 0.
TEST_F(TextLimitsTest, APointThatIsNotFiniteFindsTheNearestEnd)
{
    // Indices 0 to 2 lie on the first line, 2 being its end before the line feed, and 3 to 5 on
    // the second. So far right on the first line is 2, far left on the last line is 3 and far
    // right on it is 5.
    Text text("ab\ncd", m_font, 20);
    const struct
    {
        Vector2f point;
        std::size_t index;
    } cases[] = {
        {{NaN, 5.f}, 0},           {{5.f, NaN}, 0},           {{NaN, NaN}, 0},
        {{Infinity, 5.f}, 2},      {{-Infinity, 5.f}, 0},     {{Infinity, Infinity}, 5},
        {{-Infinity, Infinity}, 3}, {{-Infinity, -Infinity}, 0}, {{Infinity, -Infinity}, 2},
    };
    // The expected indices are the same at both scales, because a positive scale and an offset
    // leave an infinite coordinate on its own side.
    for (const float scale : {1.f, 3.f})
    {
        text.setScale(scale, scale);
        text.setPosition(7.f, 11.f);
        for (const auto& c : cases)
            EXPECT_EQ(text.getIndexAt(c.point), c.index) << "(" << c.point.x << ", " << c.point.y << ") at scale "
                                                         << scale;
    }
}

// A line far wider than 2^31 / 64 pixels: its pen must not wrap around.
TEST_F(TextLimitsTest, ALineWiderThanThirtyTwoBitPensIsLaidOutInFull)
{
    const std::shared_ptr<priv::FontFace> face = test::loadTestFace("DejaVuSans.ttf");
    priv::TextLayout layout;
    // 65535 is the largest character size a Text accepts, so a line gets as wide as possible with
    // few characters.
    layout.build(U"W", face, priv::TextLayout::Settings{65535, 1.f, 0.f});
    const float one = layout.getSize().x;
    // With more than 30000 pixels for each W, 2000 of them pass 60 million, well beyond 2^31 / 64
    // = 33554432. A narrower glyph could leave the limit untested.
    ASSERT_GT(one, 30000.f);
    layout.build(std::u32string(2000, U'W'), face, priv::TextLayout::Settings{65535, 1.f, 0.f});
    // The tolerance is relative because floats near 60 million are 4 apart; a wrapped pen would
    // miss by millions.
    EXPECT_NEAR(layout.getSize().x, 2000.f * one, 2000.f * one * 1e-5f);
    // Caret 1999 lies past the limit, at 59970000 pixels or more, so a pen that wrapped on the way
    // could put it left of caret 1000.
    EXPECT_GT(layout.getCaretPosition(1999).x, layout.getCaretPosition(1000).x);
}

// The cache tells pictures apart by every bit of their size and outline.
TEST_F(TextLimitsTest, SizesAndOutlinesThatShareTheirLowBitsHaveTheirOwnPictures)
{
    const std::shared_ptr<priv::FontFace> face = test::loadTestFace("DejaVuSans.ttf");
    const std::uint32_t glyph = face->getGlyphIndex(U'H');
    // Held by value, so the later lookups in the same face cannot change what the last check
    // compares with.
    const IntRect at40 = face->getGlyph(glyph, 40, 0.f).place.rect;
    ASSERT_GT(at40.width, 0);
    // 65576 and 40 have the same low 16 bits, so a key cut to 16 bits would return the picture of
    // size 40 instead of an empty one.
    EXPECT_EQ(face->getGlyph(glyph, 40 + 65536, 0.f).place.rect.width, 0) << "larger than a page";
    // In 26.6 units 1024 is 65536, whose low 16 bits are all zero, just like those of no outline.
    EXPECT_EQ(face->getGlyph(glyph, 40, 1024.f).place.rect.width, 0) << "an outline larger than a page";
    // Asked again after the two empty results, which must not have taken the place of the first
    // picture.
    EXPECT_EQ(face->getGlyph(glyph, 40, 0.f).place.rect, at40);
}
} // namespace
