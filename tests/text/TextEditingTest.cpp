// Line endings, tabs, invisible characters, shaping across breaks,
// direction and alignment, caret and word stops, hit tests, caret and
// selection rectangles: through Text's public calls where they exist, on
// the private layout for the glyphs; real fonts, no pictures.
#include "TextTestSupport.hpp"

#include "graphics/text/TextLayout.hpp"
#include "system/Utf8.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace qv;
using priv::TextLayout;

std::u32string utf32(const std::string& utf8)
{
    return priv::decodeUtf8(utf8);
}

class TextEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_font.loadFromFile(test::fontPath("DejaVuSans.ttf")));
        ASSERT_TRUE(m_arabicFont.loadFromFile(test::fontPath("NotoSansArabic-Regular.ttf")));
        ASSERT_TRUE(m_devanagariFont.loadFromFile(test::fontPath("NotoSansDevanagari-Regular.ttf")));
        m_font.addFallback(m_devanagariFont);
    }

    Text text(const std::string& utf8, unsigned pixels = 20) const { return Text(utf8, m_font, pixels); }

    // The character index of each caret stop from 0 to the end.
    static std::vector<std::size_t> caretStops(const Text& text)
    {
        std::vector<std::size_t> stops{0};
        while (stops.back() < text.getString().getSize())
            stops.push_back(text.getNextCaretIndex(stops.back()));
        return stops;
    }

    static std::vector<float> lineTops(const Text& text, std::size_t length)
    {
        std::set<float> tops;
        for (std::size_t i = 0; i <= length; ++i)
            tops.insert(text.getCaretPosition(i).y);
        return std::vector<float>(tops.begin(), tops.end());
    }

    Font m_font, m_arabicFont, m_devanagariFont;
    TextLayout m_layout;
};

// Each line ending ends a line (CRLF once), and draws nothing: no glyph of
// the text is the font's missing glyph.
TEST_F(TextEditingTest, EveryLineEndingEndsALineAndDrawsNoBox)
{
    const struct
    {
        const char* name;
        std::string text;
        std::size_t secondLineStart;
    } cases[] = {
        {"LF", "ab\ncd", 3},
        {"CRLF, one ending", "ab\r\ncd", 4},
        {"CR", "ab\rcd", 3},
        {"VT", "ab\vcd", 3},
        {"FF", "ab\fcd", 3},
        {"NEL",
         "ab\xC2\x85"
         "cd",
         3},
        {"line separator",
         "ab\xE2\x80\xA8"
         "cd",
         3},
        {"paragraph separator",
         "ab\xE2\x80\xA9"
         "cd",
         3},
    };
    const std::shared_ptr<priv::FontFace> face = test::loadTestFace("DejaVuSans.ttf");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_layout.build(utf32(c.text), face, TextLayout::Settings{20, 1.f, 0.f});
        ASSERT_EQ(m_layout.getLines().size(), 2u);
        EXPECT_EQ(m_layout.getLines()[0].end, 2u) << "the first line shows two characters";
        EXPECT_EQ(m_layout.getLines()[1].first, c.secondLineStart);
        for (const TextLayout::Glyph& glyph : m_layout.getGlyphs())
            EXPECT_NE(glyph.index, 0u) << "a box for character " << glyph.cluster;
    }
}

TEST_F(TextEditingTest, TabsControlsAndInvisibleCharactersDrawNoBox)
{
    // Tab, joiners, a variation selector, bidirectional marks and isolates,
    // a soft hyphen, a C0 and a C1 control.
    const std::string text = "a\tb\xE2\x80\x8D"
                             "c\xE2\x80\x8C"
                             "d\xEF\xB8\x8F"
                             "e\xE2\x80\x8E"
                             "f\xE2\x80\x8F"
                             "g\xE2\x81\xA6h\xE2\x81\xA9i\xC2\xAD"
                             "j\x01k\xC2\x90l";
    m_layout.build(utf32(text), test::loadTestFace("DejaVuSans.ttf"), TextLayout::Settings{20, 1.f, 0.f});
    ASSERT_EQ(m_layout.getLines().size(), 1u);
    for (const TextLayout::Glyph& glyph : m_layout.getGlyphs())
        EXPECT_NE(glyph.index, 0u) << "a box for character " << glyph.cluster;
}

// A tab reaches the next stop, a multiple of the tab width in spaces from
// the line's start.
TEST_F(TextEditingTest, ATabAdvancesToTheNextTabStop)
{
    const float space = text("a b").getCaretPosition(2).x - text("ab").getCaretPosition(1).x;
    ASSERT_GT(space, 1.f);
    const struct
    {
        const char* name;
        std::string text;
        float tabWidth;
        std::size_t after; // the character after the tab
        float stops;       // where it starts, in tab widths
    } cases[] = {
        {"default width 8", "a\tb", 8.f, 2, 1.f},
        {"width 4", "a\tb", 4.f, 2, 1.f},
        {"two tabs", "a\t\tb", 4.f, 3, 2.f},
        {"past a word longer than a stop", "abcdefgh\tb", 2.f, 9, 0.f}, // checked against the word's end below
        {"at the start", "\tb", 3.f, 1, 1.f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Text t = text(c.text);
        t.setTabWidth(c.tabWidth);
        const float stop = c.tabWidth * space;
        const float x = t.getCaretPosition(c.after).x;
        if (c.stops > 0.f)
        {
            EXPECT_NEAR(x, c.stops * stop, 0.1f);
        }
        else
        {
            const float wordEnd = t.getCaretPosition(c.after - 1).x;
            EXPECT_NEAR(x, (std::floor(wordEnd / stop + 0.001f) + 1.f) * stop, 0.1f);
        }
    }
}

// Caret stops are grapheme clusters: a letter and its combining marks, an
// Indic consonant with its virama or vowel signs, CRLF, an emoji sequence.
TEST_F(TextEditingTest, CaretStopsAndHitTestsNeverFallInsideAGraphemeCluster)
{
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::size_t> stops;
    } cases[] = {
        {"decomposed e with diaeresis", "Noe\xCC\x88l", {0, 1, 2, 4, 5}},
        // A conjunct (consonant, virama, consonant) is one cluster, as ICU's
        // rules (and Unicode 15.1's) have it.
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87", {0, 1, 2, 6}},
        {"CRLF", "a\r\nb", {0, 1, 3, 4}},
        {"flags", "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {0, 2, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Text t = text(c.text, 30);
        EXPECT_EQ(caretStops(t), c.stops);
        std::vector<std::size_t> back{t.getString().getSize()};
        while (back.back() > 0)
            back.push_back(t.getPreviousCaretIndex(back.back()));
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, c.stops);
        // Every point along the first line finds a stop.
        const FloatRect bounds = t.getLocalBounds();
        for (float x = bounds.left - 5.f; x < bounds.left + bounds.width + 5.f; x += 0.5f)
        {
            const std::size_t index = t.getIndexAt(Vector2f(x, 10.f));
            EXPECT_TRUE(std::count(c.stops.begin(), c.stops.end(), index)) << "index " << index << " at x " << x;
        }
    }
}

TEST_F(TextEditingTest, WordStopsAreTheStartsOfWords)
{
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::size_t> next;     // from 0 on
        std::vector<std::size_t> previous; // from the end back
    } cases[] = {
        {"words and punctuation", "Hello, big world!", {7, 11, 17}, {11, 7, 0}},
        {"Thai without spaces, by dictionary",
         "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2",
         {4, 7},
         {4, 0}},
        {"leading spaces", "  ab cd", {2, 5, 7}, {5, 2, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Text t = text(c.text);
        std::vector<std::size_t> next{0};
        while (next.back() < t.getString().getSize())
            next.push_back(t.getNextWordIndex(next.back()));
        EXPECT_EQ(std::vector<std::size_t>(next.begin() + 1, next.end()), c.next);
        std::vector<std::size_t> previous{t.getString().getSize()};
        while (previous.back() > 0)
            previous.push_back(t.getPreviousWordIndex(previous.back()));
        EXPECT_EQ(std::vector<std::size_t>(previous.begin() + 1, previous.end()), c.previous);
    }
}

// The width is set from where characters sit unwrapped, as in the layout's
// own line breaking test.
TEST_F(TextEditingTest, LinesBreakWhereUnicodeAllows)
{
    const struct
    {
        const char* name;
        std::string text;
        std::size_t fitsBefore;
        std::vector<std::size_t> starts;
    } cases[] = {
        {"no line starts with a CJK comma", "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96", 2, {0, 1, 3}},
        {"after a hyphen", "well-known", 6, {0, 5}},
        {"after a zero width space",
         "aaaa\xE2\x80\x8B"
         "bbbb",
         5,
         {0, 5}},
        {"Thai between words",
         "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2",
         5,
         {0, 4}},
        {"not between a space and its mark",
         "aaaa \xCC\x88"
         "bb",
         4,
         {0}},
        {"never before a combining mark", "\xE4\xB8\xAD\xCC\x88\xE4\xB8\xAD\xCC\x88\xE4\xB8\xAD\xCC\x88", 2, {0, 2, 4}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Text t = text(c.text);
        t.setWrapWidth(t.getCaretPosition(c.fitsBefore).x + 0.5f);
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 1; i < t.getString().getSize(); ++i)
            if (t.getCaretPosition(i).y > t.getCaretPosition(i - 1).y)
                starts.push_back(i);
        EXPECT_EQ(starts, c.starts);
    }
}

// A word that a break point splits (after a soft hyphen) is shaped again in
// two parts: each line's glyphs are those of its part shaped alone.
TEST_F(TextEditingTest, APieceCutByABreakIsShapedAgain)
{
    const std::shared_ptr<priv::FontFace> face = test::loadTestFace("NotoSansArabic-Regular.ttf");
    const std::u32string word = U"\u0643\u062A\u00AD\u0627\u0628"; // "kt" soft hyphen "ab"
    const auto glyphsOf = [&](const std::u32string& part, float wrap) {
        m_layout.build(part, face, TextLayout::Settings{40, 1.f, wrap});
        std::vector<std::vector<std::uint32_t>> lines(m_layout.getLines().size());
        for (const TextLayout::Glyph& glyph : m_layout.getGlyphs())
            if (glyph.cluster != 2 || part.size() < 3) // the soft hyphen itself
                lines[glyph.line].push_back(glyph.index);
        return lines;
    };
    const auto first = glyphsOf(U"\u0643\u062A", 0.f);
    const auto second = glyphsOf(U"\u0627\u0628", 0.f);
    const auto joined = glyphsOf(word, 0.f);
    ASSERT_EQ(joined.size(), 1u);
    std::vector<std::uint32_t> apart = second[0]; // right to left: the second part is at the left
    apart.insert(apart.end(), first[0].begin(), first[0].end());
    ASSERT_NE(joined[0], apart) << "joined, the letters take other forms";
    const auto wrapped = glyphsOf(word, 1.f);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], first[0]) << "final form before the break";
    EXPECT_EQ(wrapped[1], second[0]) << "initial form after it";
}

// Numbers and their separators beside right-to-left text keep their order;
// brackets pair; marks do what they say.
TEST_F(TextEditingTest, NumbersBesideRightToLeftTextKeepTheirOrder)
{
    const struct
    {
        const char* name;
        std::string text;
        std::size_t first, end; // characters that read left to right, one after the other
    } cases[] = {
        {"price", "\xD7\x9E\xD7\x97\xD7\x99\xD7\xA8 1,000 \xD7\xA9\xD7\xB4\xD7\x97", 5, 10},
        {"time", "\xD7\xA0\xD7\xA4\xD7\x92\xD7\xA9 \xD7\x91-10:30 \xD7\x91\xD7\x99\xD7\x95\xD7\x9D", 7, 12},
        {"date", "\xD7\x91\xD7\x99\xD7\x95\xD7\x9D 12/05", 5, 10},
        {"percent", "\xD7\x94\xD7\xA0\xD7\x97\xD7\x94 50%", 5, 8},
        {"dollar", "\xD7\x9E\xD7\x97\xD7\x99\xD7\xA8 $5", 5, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Text t = text(c.text);
        for (std::size_t i = c.first + 1; i < c.end; ++i)
            EXPECT_GT(t.getCaretPosition(i).x, t.getCaretPosition(i - 1).x) << "character " << i;
        EXPECT_LT(t.getCaretPosition(c.end - 1).x, t.getCaretPosition(0).x) << "the number left of the Hebrew start";
    }
}

// Within a wrap width, lines sit at their paragraph's start, end or centre,
// by what they show: the bounds leave out spaces hanging at line ends.
TEST_F(TextEditingTest, DirectionAndAlignmentPlaceLinesWithinTheWrapWidth)
{
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const float wrap = 200.f;
    const struct
    {
        const char* name;
        std::string text;
        TextDirection direction;
        TextAlignment alignment;
        const char* where; // "left", "right" or "centre"
    } cases[] = {
        {"Latin at the start", "ab cd", TextDirection::Auto, TextAlignment::Start, "left"},
        {"Latin at the end", "ab cd", TextDirection::Auto, TextAlignment::End, "right"},
        {"Latin centred", "ab cd", TextDirection::Auto, TextAlignment::Center, "centre"},
        {"Hebrew at its start", hebrew, TextDirection::Auto, TextAlignment::Start, "right"},
        {"Hebrew at its end", hebrew, TextDirection::Auto, TextAlignment::End, "left"},
        {"Latin forced right to left", "ab cd", TextDirection::RightToLeft, TextAlignment::Start, "right"},
        {"Hebrew forced left to right", hebrew, TextDirection::LeftToRight, TextAlignment::Start, "left"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Text t = text(c.text + "   ");
        t.setWrapWidth(wrap);
        t.setDirection(c.direction);
        t.setAlignment(c.alignment);
        EXPECT_EQ(t.getDirection(), c.direction);
        EXPECT_EQ(t.getAlignment(), c.alignment);
        const FloatRect bounds = t.getLocalBounds();
        const float unaligned = text(c.text).getLocalBounds().width;
        EXPECT_NEAR(bounds.width, unaligned, 0.5f) << "the hanging spaces are left out";
        const std::string where = c.where;
        if (where == "left")
        {
            EXPECT_NEAR(bounds.left, 0.f, 0.5f);
        }
        else if (where == "right")
        {
            EXPECT_NEAR(bounds.left + bounds.width, wrap, 0.5f);
        }
        else
        {
            EXPECT_NEAR(bounds.left + bounds.width / 2.f, wrap / 2.f, 1.f);
        }
    }
}

TEST_F(TextEditingTest, WrappedBoundsStayWithinTheWrapWidth)
{
    // Narrower than a word and its space: the spaces hang past the width.
    const float wrap = text("aaaa").getLocalBounds().width + 2.f;
    Text t = text("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
    t.setWrapWidth(wrap);
    EXPECT_LE(t.getLocalBounds().left + t.getLocalBounds().width, wrap);
    EXPECT_GT(lineTops(t, t.getString().getSize()).size(), 3u);
}

// A selection across a direction change is one rectangle per stretch that
// touches; the caret rectangle is as high as the line, inside the character.
TEST_F(TextEditingTest, SelectionsAndCaretsFollowTheVisualOrder)
{
    // "ab " then Hebrew alef, bet, gimel, then " cd": visually a b _ gimel bet alef _ c d.
    const Text t = text("ab \xD7\x90\xD7\x91\xD7\x92 cd");
    const float lineHeight = t.getCaretRect(0).height;
    EXPECT_GT(lineHeight, 15.f);
    const struct
    {
        const char* name;
        std::size_t begin, end;
        std::size_t rects;
    } cases[] = {
        {"Latin only", 0, 2, 1},
        {"Latin and the Hebrew start", 1, 5, 2}, // "b " and "alef bet", apart: gimel is between
        {"the whole Hebrew run", 3, 6, 1},
        {"everything", 0, 9, 1},
        {"nothing", 4, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<FloatRect> rects = t.getSelectionRects(c.begin, c.end);
        EXPECT_EQ(rects.size(), c.rects);
        float covered = 0.f;
        for (const FloatRect& rect : rects)
        {
            EXPECT_FLOAT_EQ(rect.height, lineHeight);
            covered += rect.width;
        }
        float expected = 0.f;
        for (std::size_t i = c.begin; i < c.end; ++i)
            expected += t.getSelectionRects(i, i + 1).at(0).width;
        EXPECT_NEAR(covered, expected, 0.01f) << "the rectangles cover the characters once";
    }
    const FloatRect latin = t.getCaretRect(1), hebrew = t.getCaretRect(4);
    EXPECT_FLOAT_EQ(latin.left, t.getCaretPosition(1).x) << "right of a left-to-right caret";
    EXPECT_FLOAT_EQ(hebrew.left + hebrew.width, t.getCaretPosition(4).x) << "left of a right-to-left caret";
    EXPECT_FLOAT_EQ(hebrew.top, 0.f);
    EXPECT_FLOAT_EQ(hebrew.height, lineHeight);
}
} // namespace
