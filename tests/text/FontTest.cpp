// Loading fonts from files, memory and the system, faces of collections, the
// lines failures write, and what a text does when its font is gone.
#include "TextTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using namespace qv;

// A file that cannot be opened gives an empty vector, not an error, so a missing font shows up at
// the first load from these bytes. Binary mode keeps Windows from translating line ends inside the
// font.
std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(FontTest, FailuresWriteOneLineWithTheReason)
{
    const std::vector<char> notAFont = fileBytes("shaping-cases.txt");
    const std::vector<char> font = fileBytes(test::fontPath("DejaVuSans.ttf"));
    // The first half keeps the start of the file, by which it is still recognised as a font. That
    // is why the expected reason is damage and not "not a font file".
    const std::vector<char> truncated(font.begin(), font.begin() + font.size() / 2);
    // Faces count from 0, so face 1 of a file with one face is already past the end. 0x10000 has
    // its low 16 bits clear: an index cut to 16 bits would open face 0 and succeed, where the line
    // must name 65536.
    const struct
    {
        const char* name;
        // A plain function pointer, which a lambda converts to only when it captures nothing. The
        // two byte buffers therefore come in as arguments: first the text that is no font, then
        // the truncated font.
        bool (*load)(Font&, const std::vector<char>&, const std::vector<char>&);
        const char* line;
    } cases[] = {
        {"missing file", [](Font& f, auto&, auto&) { return f.loadFromFile("fonts/missing.ttf"); },
         "Failed to load font \"fonts/missing.ttf\". Reason: cannot open the file"},
        {"a file that is no font", [](Font& f, auto&, auto&) { return f.loadFromFile("shaping-cases.txt"); },
         "Failed to load font \"shaping-cases.txt\". Reason: not a font file"},
        {"a face past a single font",
         [](Font& f, auto&, auto&) { return f.loadFromFile(test::fontPath("DejaVuSans.ttf"), 1); },
         "Failed to load font \"fonts/DejaVuSans.ttf\". Reason: the file has no face 1 (it has 1)"},
        {"a face past a collection",
         [](Font& f, auto&, auto&) { return f.loadFromFile(test::fontPath("wqy-microhei.ttc"), 2); },
         "Failed to load font \"fonts/wqy-microhei.ttc\". Reason: the file has no face 2 (it has 2)"},
        {"an index that would name a variable font's instance",
         [](Font& f, auto&, auto&) { return f.loadFromFile(test::fontPath("DejaVuSans.ttf"), 0x10000); },
         "Failed to load font \"fonts/DejaVuSans.ttf\". Reason: the file has no face 65536 (it has 1)"},
        {"no bytes", [](Font& f, auto&, auto&) { return f.loadFromMemory(nullptr, 10); },
         "Failed to load font from memory. Reason: no data"},
        {"bytes that are no font",
         [](Font& f, auto& text, auto&) { return f.loadFromMemory(text.data(), text.size()); },
         "Failed to load font from memory. Reason: not a font file"},
        {"a truncated font", [](Font& f, auto&, auto& cut) { return f.loadFromMemory(cut.data(), cut.size()); },
         "Failed to load font from memory. Reason: the font file is damaged"},
        {"unknown family", [](Font& f, auto&, auto&) { return f.loadFromSystem("No Such Family QOVA"); },
         "Failed to load font \"No Such Family QOVA\". Reason: no installed font of that family"},
        {"a path that is not UTF-8", [](Font& f, auto&, auto&) { return f.loadFromFile("fonts/bad\xFF.ttf"); },
         "Failed to load font \"fonts/bad\xFF.ttf\". Reason: the path is not valid UTF-8"},
        {"a family name that is not UTF-8", [](Font& f, auto&, auto&) { return f.loadFromSystem("DejaVu Sans\xFF"); },
         "Failed to load font \"DejaVu Sans\xFF\". Reason: the name is not valid UTF-8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Font loaded;
        // Each case starts from a loaded font, so that the last check proves the failed load
        // dropped it. The capture starts after this load and sees the lines of the failing one
        // alone.
        ASSERT_TRUE(loaded.loadFromMemory(font.data(), font.size()));
        test::ErrCapture capture;
        EXPECT_FALSE(c.load(loaded, notAFont, truncated));
        // Comparing the whole list also catches a second line, or none.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.line});
        EXPECT_FALSE(loaded.isLoaded()) << "a failed load leaves nothing loaded";
    }
}

TEST(FontTest, LoadsFromAFileMemoryAndTheSystem)
{
    Font fromFile;
    ASSERT_TRUE(fromFile.loadFromFile(test::fontPath("DejaVuSans.ttf")));
    EXPECT_EQ(fromFile.getFamilyName(), "DejaVu Sans");
    EXPECT_TRUE(fromFile.hasGlyph(U'A'));
    EXPECT_FALSE(fromFile.hasGlyph(0x4F60)) << "no CJK in DejaVu Sans";

    // The bytes are copied: the caller's buffer may go at once.
    std::vector<char> bytes = fileBytes(test::fontPath("NotoSans-Regular.ttf"));
    Font fromMemory;
    ASSERT_TRUE(fromMemory.loadFromMemory(bytes.data(), bytes.size()));
    // The buffer is overwritten and given up before the text below is laid out, so a font that had
    // kept the pointer would measure zeros or freed memory.
    std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
    bytes.shrink_to_fit();
    Text text("Copied", fromMemory, 20);
    EXPECT_GT(text.getLocalBounds().width, 40.f);

    // Wine lists the host's fonts among the installed ones.
    Font fromSystem;
    // Asked for in lower case, while the font reports its own spelling: the case of the name does
    // not matter.
    ASSERT_TRUE(fromSystem.loadFromSystem("dejavu sans", true));
    EXPECT_EQ(fromSystem.getFamilyName(), "DejaVu Sans");
}

// wqy-microhei.ttc holds two families: "WenQuanYi Micro Hei", then its
// monospaced "WenQuanYi Micro Hei Mono".
TEST(FontTest, EachFaceOfACollectionOpensAsItsOwnFamily)
{
    const struct
    {
        const char* family;
        unsigned face;
    } faces[] = {{"WenQuanYi Micro Hei", 0}, {"WenQuanYi Micro Hei Mono", 1}};
    const std::vector<char> bytes = fileBytes(test::fontPath("wqy-microhei.ttc"));
    std::vector<float> widths;
    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.family);
        Font fromFile, fromMemory, fromSystem;
        ASSERT_TRUE(fromFile.loadFromFile(test::fontPath("wqy-microhei.ttc"), face.face));
        ASSERT_TRUE(fromMemory.loadFromMemory(bytes.data(), bytes.size(), face.face));
        // The file and memory loads are told the face number. This one gets the family name alone,
        // so the loader has to find the right face inside the collection by itself.
        ASSERT_TRUE(fromSystem.loadFromSystem(face.family));
        EXPECT_EQ(fromFile.getFamilyName(), face.family);
        EXPECT_EQ(fromMemory.getFamilyName(), face.family);
        EXPECT_EQ(fromSystem.getFamilyName(), face.family) << "the family asked for, not the collection's first";
        // The shaper reads the same face: "il" is as wide as "WW" only in
        // the monospaced one.
        widths.push_back(Text("il", fromSystem, 20).getLocalBounds().width / Text("WW", fromSystem, 20).getLocalBounds().width);
    }
    // The widths follow the order of the faces array: 0 is the proportional family, 1 the
    // monospaced one. A ratio of two widths in the same font does not depend on the character
    // size.
    EXPECT_LT(widths[0], 0.8f);
    EXPECT_FLOAT_EQ(widths[1], 1.f);
}

TEST(FontTest, ATextDrawnWithoutAFontSaysSoOnce)
{
    SpriteBatch batch;
    Text never;
    never.setString("No font");
    test::ErrCapture capture;
    batch.add(never);
    // The second add must stay silent, or a text drawn every frame would flood the error stream.
    batch.add(never);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"Text: nothing drawn, the text has no font (give it one with setFont)"});

    capture.clear();
    Text empty;
    batch.add(empty);
    EXPECT_TRUE(capture.lines().empty()) << "an empty text draws nothing either way";

    auto font = std::make_unique<Font>();
    ASSERT_TRUE(font->loadFromFile(test::fontPath("DejaVuSans.ttf")));
    never.setFont(*font);
    batch.add(never);
    // The text still refers to this font. It has to notice the loss and report it as a reason of
    // its own, although it already wrote a line for having no font: the successful add in between
    // does not silence later trouble.
    font.reset();
    batch.add(never);
    batch.add(never);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Text: nothing drawn, its font was destroyed or loaded again"});
    // N, o, f, o, n and t make six. The four adds of this text without a usable font, and the
    // empty text, contribute nothing.
    EXPECT_EQ(batch.getSpriteCount(), 6u) << "the glyphs of the one add with a font (the space has none)";
}

TEST(FontTest, AFallbackAddedAfterATextWasLaidOutIsUsedAtOnce)
{
    Font latin, cjk;
    ASSERT_TRUE(latin.loadFromFile(test::fontPath("NotoSans-Regular.ttf")));
    ASSERT_TRUE(cjk.loadFromFile(test::fontPath("DroidSansFallbackFull.ttf")));
    Text text("\xE4\xBD\xA0\xE5\xA5\xBD", latin, 20);
    // Measuring here forces a layout with the Latin font alone, so the next measurement must
    // notice that the font has changed although the text itself has not.
    const float missingGlyphs = text.getLocalBounds().width;
    latin.addFallback(cjk);
    EXPECT_NE(text.getLocalBounds().width, missingGlyphs);
    // Two ideographs at 20 pixels make 40; the tolerance covers what the glyphs leave free at
    // their sides.
    EXPECT_NEAR(text.getLocalBounds().width, 40.f, 4.f) << "two ideographs of an em each";
}

TEST(FontTest, MetricsScaleWithThePixelSize)
{
    Font font;
    ASSERT_TRUE(font.loadFromFile(test::fontPath("DejaVuSans.ttf")));
    EXPECT_GT(font.getAscent(32), 20.f);
    EXPECT_GT(font.getDescent(32), 4.f);
    // Descent counts as a positive distance below the baseline, so the two add up to the height a
    // line needs.
    EXPECT_GE(font.getLineSpacing(32), font.getAscent(32) + font.getDescent(32));
    // Spacing is proportional to the size: rounding it to whole pixels at each size could break
    // this equality.
    EXPECT_FLOAT_EQ(font.getLineSpacing(64), 2.f * font.getLineSpacing(32));
    // A font with nothing loaded answers 0, so callers need no check before asking.
    EXPECT_EQ(Font().getLineSpacing(32), 0.f);
}

TEST(FontTest, ATextFollowsItsFontWhenMovedAndDrawsNothingOnceItIsGone)
{
    auto font = std::make_unique<Font>();
    ASSERT_TRUE(font->loadFromFile(test::fontPath("DejaVuSans.ttf")));
    Text text("Hello", *font, 20);
    const FloatRect bounds = text.getLocalBounds();
    EXPECT_GT(bounds.width, 0.f);

    // The old object stays alive but empty. A text still tied to its address would find no font at
    // the next layout, so equal bounds show that the text now refers to the new object.
    Font moved(std::move(*font));
    EXPECT_FALSE(font->isLoaded());
    text.setCharacterSize(20); // lays out again with the moved font
    EXPECT_EQ(text.getLocalBounds(), bounds);

    // Assigning an empty font releases the one the text follows, without destroying the object it
    // refers to. The text must then fall back to empty bounds and index 0 instead of using glyphs
    // that are gone.
    moved = Font();
    font.reset();
    EXPECT_EQ(text.getLocalBounds(), FloatRect());
    EXPECT_EQ(text.getIndexAt(Vector2f(10.f, 10.f)), 0u);
}
} // namespace
