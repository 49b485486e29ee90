// Fallback, line breaking, carets and hit tests of the layout,
// on real fonts; no OpenGL.
#include "TextTestSupport.hpp"

#include "graphics/text/TextLayout.hpp"
#include "system/Utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qv;
using priv::TextLayout;

// The literals below are UTF-8 bytes, but the layout works on code points, so clusters, line
// starts and caret indices here count characters: the two ideographs of "\xE4\xBD\xA0\xE5\xA5\xBD"
// are characters 0 and 1, not bytes 0 and 3.
std::u32string utf32(const std::string& utf8)
{
    return priv::decodeUtf8(utf8);
}

class LayoutTest : public ::testing::Test
{
protected:
    // Rebuilds the one m_layout and returns a reference to it, so a second call changes what an
    // earlier reference shows. A wrap of 0 leaves lines to end at line feeds alone.
    const TextLayout& lay(const std::string& text, const std::shared_ptr<priv::FontFace>& face, float wrap = 0.f,
                          unsigned pixels = 20)
    {
        m_layout.build(utf32(text), face, TextLayout::Settings{pixels, 1.f, wrap});
        return m_layout;
    }

    // Reads whatever lay() built last, so it must be called before the next build.
    std::vector<std::size_t> lineStarts() const
    {
        std::vector<std::size_t> starts;
        for (const TextLayout::Line& line : m_layout.getLines())
            starts.push_back(line.first);
        return starts;
    }

    // These members keep the fonts alive: a face's fallback list does not own its entries, and a
    // fallback whose last owner goes away drops out of the chain.
    std::shared_ptr<priv::FontFace> m_latin = test::loadTestFace("NotoSans-Regular.ttf");
    std::shared_ptr<priv::FontFace> m_dejavu = test::loadTestFace("DejaVuSans.ttf");
    std::shared_ptr<priv::FontFace> m_arabic = test::loadTestFace("NotoSansArabic-Regular.ttf");
    std::shared_ptr<priv::FontFace> m_cjk = test::loadTestFace("DroidSansFallbackFull.ttf");
    TextLayout m_layout;
};

// Latin, CJK and Arabic with a Latin font: every character from the first of
// the font and its fallbacks that has it, and no missing glyph.
TEST_F(LayoutTest, EachCharacterComesFromTheFirstFontThatHasIt)
{
    // Eleven characters: "Hi" and a space (0 to 2), two ideographs and a space (3 to 5), five
    // Arabic letters (6 to 10).
    const std::string text = "Hi \xE4\xBD\xA0\xE5\xA5\xBD \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    const struct
    {
        const char* name;
        std::vector<std::shared_ptr<priv::FontFace>> fallbacks;
        // The space at 5 is expected from the CJK font although the text's own font has one too:
        // it stays with the ideographs before it instead of starting a run of its own.
        std::vector<std::uint32_t> faceOfCharacter; // index into the chain: 0 the text's font
    } cases[] = {
        {"Arabic font, then CJK font", {m_arabic, m_cjk}, {0, 0, 0, 2, 2, 2, 1, 1, 1, 1, 1}},
        {"CJK font, then Arabic font", {m_cjk, m_arabic}, {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2}},
        {"DejaVu (which has Arabic) before the Arabic font",
         {m_dejavu, m_arabic, m_cjk},
         {0, 0, 0, 3, 3, 3, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Replaces the whole list, so no fallback of the case before remains in the chain.
        m_latin->fallbacks.assign(c.fallbacks.begin(), c.fallbacks.end());
        lay(text, m_latin);
        ASSERT_FALSE(m_layout.getGlyphs().empty());
        for (const TextLayout::Glyph& glyph : m_layout.getGlyphs())
        {
            EXPECT_NE(glyph.index, 0u) << "missing glyph for character " << glyph.cluster;
            // A glyph's cluster is the index of a character in the text, which is why it can look
            // up the expected face directly.
            EXPECT_EQ(glyph.face, c.faceOfCharacter[glyph.cluster]) << "character " << glyph.cluster;
        }
    }
}

TEST_F(LayoutTest, AFallbackThatIsGoneIsSkipped)
{
    // A pointer of the test's own, not m_dejavu: the reset below has to release the last owner for
    // the fallback to be gone.
    std::shared_ptr<priv::FontFace> dejavu = test::loadTestFace("DejaVuSans.ttf");
    m_latin->fallbacks = {dejavu, m_arabic};
    lay("\xD9\x85", m_latin);
    EXPECT_EQ(m_layout.getGlyphs().at(0).face, 1u);
    dejavu.reset();
    // The built layout still refers to the lost face, so it reports itself stale until it is built
    // again.
    EXPECT_TRUE(m_layout.isStale());
    lay("\xD9\x85", m_latin);
    EXPECT_FALSE(m_layout.isStale());
    // The lost fallback takes no place in the new chain: the text's font is 0 and the Arabic font
    // moves up from 2 to 1.
    ASSERT_EQ(m_layout.getFaces().size(), 2u);
    EXPECT_EQ(m_layout.getFaces()[m_layout.getGlyphs().at(0).face].lock(), m_arabic);
}

// The width is set from where characters sit unwrapped, so the cases say
// which words fit without depending on the font's advances.
TEST_F(LayoutTest, LinesBreakAtTheScriptsOpportunities)
{
    const struct
    {
        const char* name;
        std::string text;
        // For "aa bb cc dd" and 6, the width ends just past the caret before "cc", so "aa bb "
        // fits and the next line starts at 6. With 3 only "aa " fits, and each word gets a line. 0
        // means no wrapping.
        std::size_t fitsBefore; // the wrap width ends just after the caret of this character
        std::vector<std::size_t> starts;
    } cases[] = {
        {"between words, the space hanging", "aa bb cc dd", 6, {0, 6}},
        {"every word that does not fit", "aa bb cc dd", 3, {0, 3, 6, 9}},
        {"a word wider than the line stays whole", "abcdefgh ij", 2, {0, 9}},
        {"between ideographs", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", 2, {0, 2}},
        {"Thai at a space", "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2 \xE0\xB9\x84\xE0\xB8\x97", 2, {0, 5}},
        {"line feeds always", "ab\ncd\n\nef", 0, {0, 3, 6, 7}},
    };
    m_dejavu->fallbacks = {m_cjk};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        float wrap = 0.f;
        // Measured on an unwrapped build, which the next call replaces. The extra half pixel keeps
        // rounding from pushing out text that fits exactly.
        if (c.fitsBefore > 0)
            wrap = lay(c.text, m_dejavu).getCaretPosition(c.fitsBefore).x + 0.5f;
        lay(c.text, m_dejavu, wrap);
        EXPECT_EQ(lineStarts(), c.starts);
    }
}

// Each character's caret stands on its leading edge, and a point just inside
// that edge finds the character again, in either direction and across lines.
TEST_F(LayoutTest, CaretsAndHitTestsFollowTheDirectionOfEachCharacter)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string directions; // L or R per character, \n for line feeds
    } cases[] = {
        {"left to right", "abc", "LLL"},
        {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "RRRR"},
        {"Hebrew inside Latin", "ab \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D cd", "LLLRRRRLLL"},
        {"Latin inside Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", "RRRRRLLL"},
        {"joined Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "RRRRR"},
        {"two lines", "ab\ncd", "LL\nLL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextLayout& layout = lay(c.text, m_dejavu);
        for (std::size_t i = 0; i < c.directions.size(); ++i)
        {
            // A line feed has no width, so there is no point inside it to test.
            if (c.directions[i] == '\n')
                continue;
            const Vector2f caret = layout.getCaretPosition(i);
            // The leading edge of a right-to-left character is its right one, so the point inside
            // lies a pixel to the left of the caret.
            const float inside = c.directions[i] == 'R' ? -1.f : 1.f;
            EXPECT_EQ(layout.getIndexAt(Vector2f(caret.x + inside, caret.y + 5.f)), i) << "character " << i;
        }
    }
}

TEST_F(LayoutTest, CaretsStandAtTheEdgesOfRunsAndInsideLigatures)
{
    // All three references in this test name the same m_layout, so the checks on each text must
    // come before the next lay().
    const TextLayout& hebrew = lay("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc", m_dejavu);
    const float width = hebrew.getSize().x;
    EXPECT_FLOAT_EQ(hebrew.getCaretPosition(0).x, width) << "a right-to-left paragraph starts at the right";
    EXPECT_FLOAT_EQ(hebrew.getCaretPosition(5).x, 0.f) << "its Latin run is at the left";
    // Past the right end of a right-to-left paragraph lies its start, so the hit is 0 and not the
    // text's length.
    EXPECT_EQ(hebrew.getIndexAt(Vector2f(width + 10.f, 5.f)), 0u);

    const TextLayout& latin = lay("office", m_dejavu);
    // Fewer glyphs than letters means some carets fall inside one glyph. The loop below then shows
    // that the layout spreads them over its width instead of stacking them at an edge.
    ASSERT_LT(latin.getGlyphs().size(), 6u) << "the font's ligature";
    for (std::size_t i = 1; i <= 6; ++i)
        EXPECT_GT(latin.getCaretPosition(i).x, latin.getCaretPosition(i - 1).x) << "caret " << i;
    EXPECT_FLOAT_EQ(latin.getCaretPosition(6).x, latin.getSize().x);
    EXPECT_EQ(latin.getIndexAt(Vector2f(-5.f, 5.f)), 0u);
    EXPECT_EQ(latin.getIndexAt(Vector2f(latin.getSize().x + 5.f, 500.f)), 6u) << "below the last line";

    const TextLayout& lines = lay("ab\ncd\n", m_dejavu);
    // The first line's top is 0, so the second line's top is the distance from one line to the
    // next.
    const float step = lines.getLines()[1].top;
    EXPECT_GT(step, 0.f);
    EXPECT_EQ(lines.getCaretPosition(3), Vector2f(0.f, step));
    EXPECT_EQ(lines.getCaretPosition(6), Vector2f(0.f, 2.f * step)) << "after a final line feed";
    // Two and a half steps down is the middle of the third line, which is empty: any x there gives
    // 6, the end of the text.
    EXPECT_EQ(lines.getIndexAt(Vector2f(50.f, 2.5f * step)), 6u);
}
} // namespace
