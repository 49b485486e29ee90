// The order and break code against Unicode 15.0's own test files (Debian's
// unicode-data, copied into the build): every line of BidiTest,
// BidiCharacterTest, LineBreakTest and GraphemeBreakTest through the
// private functions the layout calls, one case per file that prints its
// counts, and a sample of lines through Text's public calls.
#include "TextTestSupport.hpp"

#include "graphics/text/Bidi.hpp"
#include "graphics/text/TextBreaks.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>
#include <qova/system/UnicodeString.hpp>

#include "support/CaseName.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace qv;
using priv::Bidi;
using priv::TextBreaks;

// Cannot be mistaken for a real level, since the algorithm's levels end at 126.
constexpr std::uint8_t Removed = 0xFF; // a level 'x': the character is removed by rule X9

// Collects the result of one data file: counts for the verdict and descriptions for the printed
// report.
struct Tally
{
    std::size_t checked = 0, passed = 0;
    std::vector<std::string> differences; // "line N: ...", the first ones
    void add(bool ok, std::size_t lineNumber, const std::string& what)
    {
        ++checked;
        passed += ok ? 1 : 0;
        // Only the descriptions stop at 40; the counts go on, so a badly failing file still gives
        // its true share without flooding the output.
        if (!ok && differences.size() < 40)
            differences.push_back("line " + std::to_string(lineNumber) + ": " + what);
    }
};

// Keeps empty fields between separators but gives none after a trailing one: "a;;b;" becomes "a",
// "" and "b". Field numbers therefore stay in step with the file's columns.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    std::string field;
    while (std::getline(stream, field, separator))
        fields.push_back(field);
    return fields;
}

// Splits at any run of whitespace, unlike split, so doubled blanks and tabs give no empty words.
// Blank text gives an empty list.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::stringstream stream(text);
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

// Calls each with the number and text of every line that is not a comment.
void forEachLine(const std::string& path, const std::function<void(std::size_t, const std::string&)>& each)
{
    std::ifstream file(path);
    // ASSERT returns from this function only, so after an unreadable file the caller goes on with
    // nothing counted. That is why the callers also check their counts.
    ASSERT_TRUE(file) << "cannot read " << path;
    std::string line;
    // Counts comment and blank lines too, so a reported number is the line's place in the file.
    for (std::size_t number = 1; std::getline(file, line); ++number)
    {
        // Without a '#', find gives npos and the whole line stays; a comment after the data is cut
        // off as well.
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            each(number, line);
    }
}

// Turns a field such as "x 0 1" into 0xFF, 0, 1, one entry for each character of the text.
std::vector<std::uint8_t> parseLevels(const std::string& field)
{
    std::vector<std::uint8_t> levels;
    for (const std::string& word : words(field))
        levels.push_back(word == "x" ? Removed : static_cast<std::uint8_t>(std::stoi(word)));
    return levels;
}

// The levels of one text as the layout resolves them: the paragraphs' levels,
// then rule L1 with each paragraph as one line.
std::vector<std::uint8_t> layoutLevels(const std::u32string& text, Bidi::Direction direction,
                                       std::uint8_t& firstParagraphLevel)
{
    std::vector<std::uint8_t> levels;
    std::vector<Bidi::Paragraph> paragraphs;
    Bidi::resolveLevels(text.data(), text.size(), direction, levels, paragraphs);
    std::size_t first = 0;
    for (const Bidi::Paragraph& paragraph : paragraphs)
    {
        // A paragraph's end is an index into the whole text, one past its last character, so both
        // pointers move on by the same amount. With ends 3 and 7, the calls cover 0 to 2 and 3 to
        // 6.
        Bidi::resetLineEnd(text.data() + first, paragraph.end - first, paragraph.level, levels.data() + first);
        first = paragraph.end;
    }
    // Needs at least one paragraph, so the text must not be empty.
    firstParagraphLevel = paragraphs.front().level;
    return levels;
}

// Whether the levels match where the file gives one, and the visual order of
// the characters it keeps.
bool sameOrder(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
               const std::vector<std::size_t>& expectedOrder)
{
    if (expected.size() != actual.size())
        return false;
    // The two lists run in parallel: the level of each character that is kept, and its index in
    // the full text.
    std::vector<std::uint8_t> kept;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // The level found for a removed character is not compared, and it takes no part in the
        // reordering.
        if (expected[i] == Removed)
            continue;
        if (expected[i] != actual[i])
            return false;
        kept.push_back(actual[i]);
        indices.push_back(i);
    }
    std::vector<std::size_t> order;
    // The visual order counts within the kept characters, so it is mapped back to the file's
    // indices. With expected levels x 1 1, the kept indices are 1 and 2, the order 1, 0 becomes 2,
    // 1.
    for (std::size_t k : Bidi::visualOrder(kept))
        order.push_back(indices[k]);
    return order == expectedOrder;
}

// Puts a blank before each level, so the result can directly follow a word such as "levels".
std::string describe(const std::vector<std::uint8_t>& levels)
{
    std::string text;
    for (std::uint8_t level : levels)
        text += level == Removed ? " x" : " " + std::to_string(level);
    return text;
}

// A character of each bidirectional class, for BidiTest's lines of classes.
const std::map<std::string, char32_t> classCharacter = {
    {"L", U'a'},     {"R", 0x05D0},   {"AL", 0x0627},  {"EN", U'1'},    {"ES", U'+'},    {"ET", U'$'},
    {"AN", 0x0660},  {"CS", U','},    {"NSM", 0x0300}, {"BN", 0x00AD},  {"B", 0x2029},   {"S", U'\t'},
    {"WS", U' '},    {"ON", U'!'},    {"LRE", 0x202A}, {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E},
    {"PDF", 0x202C}, {"LRI", 0x2066}, {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
};

Tally checkBidiTest()
{
    Tally tally;
    // These two outlive a single line: the file states levels and order once, and they hold for
    // the data lines after them until stated again.
    std::vector<std::uint8_t> levels;
    std::vector<std::size_t> order;
    forEachLine("unicode/BidiTest.txt", [&](std::size_t number, const std::string& line) {
        // rfind with position 0 tests only the start of the line. The 8 and 9 cut off below are
        // the lengths of "@Levels:" and "@Reorder:".
        if (line.rfind("@Levels:", 0) == 0)
            levels = parseLevels(line.substr(8));
        else if (line.rfind("@Reorder:", 0) == 0)
        {
            // An order line may be empty, when all characters are removed, and must then leave an
            // empty order instead of the previous one.
            order.clear();
            for (const std::string& word : words(line.substr(9)))
                order.push_back(std::stoul(word));
        }
        else if (line[0] != '@')
        {
            const std::vector<std::string> fields = split(line, ';');
            std::u32string text;
            // An unknown class name makes at() throw, so it cannot silently shorten the text.
            for (const std::string& name : words(fields.at(0)))
                text += classCharacter.at(name);
            const unsigned bits = std::stoul(fields.at(1), nullptr, 16);
            // The order of this array follows the file's bits: 1 is automatic, 2 left-to-right and
            // 4 right-to-left. A set of 3 therefore checks the first two, and each direction
            // counts as a case of its own.
            const Bidi::Direction directions[] = {Bidi::Direction::Auto, Bidi::Direction::LeftToRight,
                                                  Bidi::Direction::RightToLeft};
            for (unsigned bit = 0; bit < 3; ++bit)
                if (bits & (1u << bit))
                {
                    // Only receives the paragraph level, for which this file gives no expected
                    // value.
                    std::uint8_t paragraph = 0;
                    const std::vector<std::uint8_t> actual = layoutLevels(text, directions[bit], paragraph);
                    tally.add(sameOrder(levels, actual, order), number,
                              fields[0] + " (set " + std::to_string(1u << bit) + "): levels" + describe(actual));
                }
        }
    });
    return tally;
}

// Reads hexadecimal words, so "0061 05D0" gives two characters.
std::u32string parseCodePoints(const std::string& field)
{
    std::u32string text;
    for (const std::string& word : words(field))
        text += static_cast<char32_t>(std::stoul(word, nullptr, 16));
    return text;
}

Tally checkBidiCharacterTest()
{
    Tally tally;
    forEachLine("unicode/BidiCharacterTest.txt", [&](std::size_t number, const std::string& line) {
        // The fields are the code points, the direction asked for, the paragraph's level, the
        // levels and the visual order.
        const std::vector<std::string> fields = split(line, ';');
        const std::u32string text = parseCodePoints(fields.at(0));
        const int direction = std::stoi(fields.at(1));
        const Bidi::Direction asked = direction == 0   ? Bidi::Direction::LeftToRight
                                      : direction == 1 ? Bidi::Direction::RightToLeft
                                                       : Bidi::Direction::Auto;
        std::vector<std::size_t> order;
        for (const std::string& word : words(fields.at(4)))
            order.push_back(std::stoul(word));
        std::uint8_t paragraph = 0;
        const std::vector<std::uint8_t> actual = layoutLevels(text, asked, paragraph);
        // The paragraph level is compared separately because an automatic direction can be
        // resolved wrongly and still give the same order, for instance when the text is a single
        // character.
        const bool ok = paragraph == std::stoi(fields.at(2)) && sameOrder(parseLevels(fields.at(3)), actual, order);
        tally.add(ok, number, fields[0] + ": paragraph " + std::to_string(paragraph) + ", levels" + describe(actual));
    });
    return tally;
}

// LineBreakTest and GraphemeBreakTest: "÷" where a break is allowed, "×"
// where not, between code points; each line is one case.
Tally checkBreakTest(const std::string& path, TextBreaks::Flag flag)
{
    Tally tally;
    // One object analyses all lines of the file in turn, so nothing from one line may carry over
    // into the next.
    TextBreaks breaks;
    forEachLine(path, [&](std::size_t number, const std::string& line) {
        std::u32string text;
        std::vector<bool> expected; // before each code point after the first, and at the end
        for (const std::string& word : words(line))
        {
            // The two marks are spelt as their UTF-8 bytes, so the comparison does not depend on
            // how the compiler reads this source.
            if (word == "\xC3\xB7" || word == "\xC3\x97")
            {
                // The mark before the first code point is dropped, which leaves one mark after
                // each code point. A line "÷ 0020 × 0020 ÷" gives two characters and the marks
                // false, true.
                if (!text.empty())
                    expected.push_back(word == "\xC3\xB7");
            }
            else
                text += static_cast<char32_t>(std::stoul(word, nullptr, 16));
        }
        std::vector<std::uint8_t> flags;
        // Must give one flag entry more than there are characters, since the loop below reads the
        // entry at the end of the text.
        breaks.analyse(text.data(), text.size(), flags);
        std::string actual;
        // If the counts differ, ok is already false and the && below never reads past the end of
        // expected.
        bool ok = expected.size() == text.size();
        for (std::size_t i = 1; i <= text.size(); ++i)
        {
            // An entry can hold several kinds of break; the mask picks the one this file is about.
            const bool allowed = (flags[i] & flag) != 0;
            ok = ok && allowed == expected[i - 1];
            actual += allowed ? " \xC3\xB7" : " \xC3\x97";
        }
        tally.add(ok, number, line.substr(0, line.find_last_not_of(" \t") + 1) + " gives" + actual);
    });
    return tally;
}

struct ConformanceCase
{
    const char* name;
    std::function<Tally()> check;
    double required; // the share of lines that must pass
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would show
// the bytes of the structure.
void PrintTo(const ConformanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnicodeConformance : public ::testing::TestWithParam<ConformanceCase>
{
};

TEST_P(UnicodeConformance, PassesTheFilesLines)
{
    const ConformanceCase& c = GetParam();
    const Tally tally = c.check();
    // A file that could not be read gives 0 of 0 lines, which would satisfy the share below and
    // divide by zero in the printed percentage.
    ASSERT_GT(tally.checked, 0u);
    std::printf("%-20s %7zu of %7zu lines pass (%.3f %%)\n", c.name, tally.passed, tally.checked,
                100.0 * static_cast<double>(tally.passed) / static_cast<double>(tally.checked));
    for (const std::string& difference : tally.differences)
        std::printf("  differs, %s\n", difference.c_str());
    // Compares counts instead of a rounded percentage: at 0.99, 1000 lines need 990 to pass, and
    // at 1.0 a single differing line fails.
    EXPECT_GE(static_cast<double>(tally.passed), c.required * static_cast<double>(tally.checked));
}

// The break files share one function and differ in the flag it looks at. Line breaks alone may
// differ, in up to one line in a hundred.
const ConformanceCase conformanceCases[] = {
    {"BidiTest", checkBidiTest, 1.0},
    {"BidiCharacterTest", checkBidiCharacterTest, 1.0},
    {"LineBreakTest", [] { return checkBreakTest("unicode/LineBreakTest.txt", TextBreaks::LineBreak); }, 0.99},
    {"GraphemeBreakTest", [] { return checkBreakTest("unicode/GraphemeBreakTest.txt", TextBreaks::Cluster); }, 1.0},
};
INSTANTIATE_TEST_SUITE_P(Files, UnicodeConformance, testing::ValuesIn(conformanceCases), test::CaseName());

// A sample of BidiCharacterTest through Text: the paragraph's direction as
// asked, its start edge, one line, and the characters that show in the
// visual order the file gives; every GraphemeBreakTest line's caret stops.
class UnicodeConformanceSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_font.loadFromFile(test::fontPath("DejaVuSans.ttf")));
        ASSERT_TRUE(m_arabic.loadFromFile(test::fontPath("NotoSansArabic-Regular.ttf")));
        m_font.addFallback(m_arabic);
    }

    // Builds the string from code points, so that a character's index in the text can be compared
    // with the indices in the file.
    Text text(const std::u32string& characters) const
    {
        Text made;
        made.setString(UnicodeString(characters));
        made.setFont(m_font);
        made.setCharacterSize(16);
        return made;
    }

    Font m_font, m_arabic;
};

TEST_F(UnicodeConformanceSample, BidiCharacterTestThroughText)
{
    // Wide enough to keep each sample on one line, which the caret check confirms, and it gives
    // right-to-left paragraphs a known edge to start from.
    const float wrap = 4000.f;
    std::size_t checked = 0, line = 0;
    forEachLine("unicode/BidiCharacterTest.txt", [&](std::size_t number, const std::string& row) {
        // Counts data lines only and takes numbers 0, 250, 500 and so on; the number that is
        // reported is still the file's own.
        if (line++ % 250 != 0)
            return;
        const std::vector<std::string> fields = split(row, ';');
        const std::u32string characters = parseCodePoints(fields.at(0));
        const int direction = std::stoi(fields.at(1));
        Text shown = text(characters);
        shown.setDirection(direction == 0   ? TextDirection::LeftToRight
                           : direction == 1 ? TextDirection::RightToLeft
                                            : TextDirection::Auto);
        shown.setWrapWidth(wrap);
        SCOPED_TRACE("line " + std::to_string(number) + ": " + fields[0]);
        // The characters that show, each a caret stop with a box, by the
        // box's centre.
        std::vector<std::pair<float, std::size_t>> boxes;
        for (std::size_t i = 0; i < characters.size(); ++i)
        {
            EXPECT_FLOAT_EQ(shown.getCaretPosition(i).y, 0.f) << "one line";
            // An index inside a cluster is skipped over by the step from the one before, so it is
            // no stop and gets no entry.
            const bool stop = i == 0 || shown.getNextCaretIndex(i - 1) == i;
            const std::vector<FloatRect> rects = shown.getSelectionRects(i, i + 1);
            // No rectangle means that the character does not show; such characters have no place
            // in the visual order.
            if (stop && rects.size() == 1)
                boxes.emplace_back(rects[0].left + rects[0].width / 2.f, i);
        }
        // Sorts by centre from left to right, and by index where two centres are equal.
        std::sort(boxes.begin(), boxes.end());
        std::vector<std::size_t> actual, expected;
        for (const auto& each : boxes)
            actual.push_back(each.second);
        for (const std::string& word : words(fields.at(4)))
        {
            const std::size_t index = std::stoul(word);
            // The file also orders characters that have no box here. Leaving them out makes both
            // lists hold the same characters, so that only their order is compared.
            if (std::any_of(boxes.begin(), boxes.end(), [index](const auto& each) { return each.second == index; }))
                expected.push_back(index);
        }
        EXPECT_EQ(actual, expected);
        const FloatRect bounds = shown.getLocalBounds();
        // A text without width has no edge to compare.
        if (bounds.width > 0.f)
        {
            // A paragraph of level 1 must end at the wrap width of 4000 on the right, any other
            // must begin at 0 on the left, each within half a pixel.
            EXPECT_NEAR(fields.at(2) == "1" ? bounds.left + bounds.width : bounds.left,
                        fields.at(2) == "1" ? wrap : 0.f, 0.5f)
                << "the paragraph starts at its own edge";
        }
        ++checked;
    });
    // More than 300 samples at every 250th line need over 75000 data lines, so a shortened file
    // fails.
    EXPECT_GT(checked, 300u);
}

TEST_F(UnicodeConformanceSample, GraphemeBreakTestThroughTextsCaretStops)
{
    std::size_t checked = 0;
    forEachLine("unicode/GraphemeBreakTest.txt", [&](std::size_t number, const std::string& row) {
        std::u32string characters;
        // Index 0 is always a stop, so it is put in here and the mark before the first character
        // is passed over.
        std::vector<std::size_t> expected{0};
        for (const std::string& word : words(row))
        {
            if (word == "\xC3\xB7" && !characters.empty())
                expected.push_back(characters.size());
            else if (word != "\xC3\xB7" && word != "\xC3\x97")
                characters += static_cast<char32_t>(std::stoul(word, nullptr, 16));
        }
        const Text shown = text(characters);
        std::vector<std::size_t> stops{0};
        // Walks from stop to stop until the end of the text; it ends only because each step must
        // give a larger index.
        while (stops.back() < characters.size())
            stops.push_back(shown.getNextCaretIndex(stops.back()));
        // Comparing the full lists catches both a missing stop and one inside a cluster.
        EXPECT_EQ(stops, expected) << "line " << number << ": " << row;
        ++checked;
    });
    // An exact count, so a file that is missing, cut short or of a different length is noticed.
    EXPECT_EQ(checked, 602u);
}
} // namespace
