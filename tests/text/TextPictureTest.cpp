// Texts drawn on the real driver: pixel-snapped glyphs against FreeType's
// own rasterisation (made natively at build time), smooth when scaled or
// turned, outlines, and nothing drawn once the font is gone.
#include "RenderTestSupport.hpp"
#include "TextTestSupport.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Text.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace
{
using namespace qv;
using namespace qv::test;

// A grey picture of a binary PGM file; empty when it cannot be read.
std::vector<std::uint8_t> readPgm(const std::string& path, unsigned& width, unsigned& height)
{
    // Binary mode matters on Windows, where text mode would change carriage returns and
    // end-of-file bytes among the pixels.
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    unsigned maximum = 0;
    // If the file did not open, these reads leave the width and height as the caller set them.
    // Callers pass zeros, so their size checks then fail.
    file >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace freely
    // would also swallow leading pixels whose values happen to be those of blanks.
    file.get();
    std::vector<std::uint8_t> grey(std::size_t(width) * height);
    // A file shorter than its header promises fails the read and gives an empty picture too.
    if (magic != "P5" || !file.read(reinterpret_cast<char*>(grey.data()), static_cast<std::streamsize>(grey.size())))
        grey.clear();
    return grey;
}

// Adds up the red channel alone, which is enough for grey pictures. Over black, white text makes
// this the covered area in 255ths of a pixel: ten fully covered pixels give 2550.
long coverageSum(const Image& image)
{
    long sum = 0;
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x)
            sum += pixelAt(image, x, y).r;
    return sum;
}

// Gives each test a window in a host pane of the reference pictures' size, and a loaded font.
class TextPictureTest : public ::testing::Test
{
protected:
    static constexpr int Width = 320;
    static constexpr int Height = 64;

    void SetUp() override
    {
        m_window = std::make_unique<RenderWindow>(m_host.addPane(0, 0, Width, Height));
        // The reference pictures are compared pixel by pixel, so a pane of another size would make
        // each comparison meaningless.
        ASSERT_EQ(m_window->getSize(), Vector2u(Width, Height));
        ASSERT_TRUE(m_font.loadFromFile(fontPath("DejaVuSans.ttf")));
    }

    // Clears first, so a test can render several times and each picture holds only its own
    // drawable.
    Image render(const Drawable& drawable, Color background = Color(0, 0, 0, 255))
    {
        m_window->clear(background);
        m_window->draw(drawable);
        return m_window->capture();
    }

    // Declared before the window, so it is destroyed after it and the pane outlives the window
    // that draws into it.
    HostWindow m_host;
    std::unique_ptr<RenderWindow> m_window;
    Font m_font;
};

TEST_F(TextPictureTest, GlyphsAtIntegerPositionsMatchFreeTypesRasterisation)
{
    unsigned width = 0, height = 0;
    const std::vector<std::uint8_t> reference = readPgm("reference-line.pgm", width, height);
    ASSERT_EQ(width, unsigned(Width));
    ASSERT_EQ(height, unsigned(Height));

    Text text("Sphinx of black quartz, judge my vow.", m_font, 16);
    const Image picture = render(text);
    int worst = 0;
    long total = 0;
    // Besides giving the expected colour, the lambda gathers the largest and total difference, so
    // the printed figures cover just the pixels that pictureMatches asks for.
    const auto expected = [&](unsigned x, unsigned y) {
        // Rows are stored one after the other: pixel (5, 2) of a picture 320 wide is at 2 * 320 +
        // 5 = 645.
        const std::uint8_t v = reference[y * width + x];
        worst = std::max(worst, std::abs(int(pixelAt(picture, x, y).r) - int(v)));
        total += std::abs(int(pixelAt(picture, x, y).r) - int(v));
        return Color(v, v, v, 255);
    };
    // Blending in 8 bits where glyphs overlap may round a step either way.
    EXPECT_TRUE(pictureMatches(picture, expected, 2));
    std::cout << "largest difference " << worst << "/255, mean " << double(total) / (Width * Height) << "/255\n";
    // Two blank pictures would match as well. 50000 is about 196 fully covered pixels.
    EXPECT_GT(coverageSum(picture), 50000) << "the line is drawn";
}

// Right-to-left text with numbers, brackets and currency: the picture of
// HarfBuzz's runs in the order the bidirectional algorithm gives.
TEST_F(TextPictureTest, MixedDirectionsMatchHarfBuzzRunsInUnicodeOrder)
{
    // The strings are in logical order and each name picks its reference file, so "price" reads
    // reference-price.pgm. "numbers" begins with a dollar sign and a digit, but its first strong
    // character is Arabic, which makes the paragraph right-to-left under the bidirectional
    // algorithm.
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"price", "\u05de\u05d7\u05d9\u05e8 1,000 \u05e9\u05f4\u05d7, \u05d4\u05e0\u05d7\u05d4 50%"},
        {"time", "\u05e0\u05e4\u05d2\u05e9 \u05d1-10:30 \u05d1\u05d9\u05d5\u05dd 12/05"},
        {"brackets", "\u0627\u0628\u062d\u062b \u0639\u0646 (\u0643\u062a\u0627\u0628)"},
        {"numbers", "$5 \u0648 10%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsigned width = 0, height = 0;
        const std::vector<std::uint8_t> reference = readPgm(std::string("reference-") + c.name + ".pgm", width, height);
        ASSERT_EQ(width, unsigned(Width));
        ASSERT_EQ(height, unsigned(Height));
        const Image picture = render(Text(c.text, m_font, 16));
        EXPECT_TRUE(pictureMatches(
            picture,
            [&](unsigned x, unsigned y) {
                const std::uint8_t v = reference[y * width + x];
                return Color(v, v, v, 255);
            },
            2));
        EXPECT_GT(coverageSum(picture), 20000) << "the line is drawn";
    }
}

// A Windows line ending draws nothing: the same picture as a line feed.
TEST_F(TextPictureTest, ACrlfParagraphDrawsNoBox)
{
    const Image crlf = render(Text("Line one\r\nLine two\r\n", m_font, 16));
    const Image lf = render(Text("Line one\nLine two\n", m_font, 16));
    // No tolerance here: both pictures come from the same drawing path, so even a faint mark from
    // the carriage return must show up.
    EXPECT_TRUE(pictureMatches(
        crlf, [&](unsigned x, unsigned y) { return pixelAt(lf, x, y); }, 0));
    EXPECT_GT(coverageSum(lf), 20000);
}

TEST_F(TextPictureTest, ScaledAndTurnedTextsStaySmooth)
{
    Text text("Hil", m_font, 16);
    text.setPosition(4.f, 0.f);
    // The coverage at natural size is the measure for both enlarged pictures below.
    const long plain = coverageSum(render(text));

    // Magnified three times, nearest sampling would repeat each texel over
    // three pixels; linear sampling ramps between them.
    text.setScale(3.f, 3.f);
    const Image scaled = render(text);
    int ramps = 0;
    // Starts at the text's left position and steps by the scale, so x and x + 1 lie in one
    // magnified texel, such as pixels 4 and 5 of 4 to 6. Nearest sampling would make them equal;
    // each unequal pair is a ramp.
    for (unsigned y = 0; y < scaled.getSize().y; ++y)
        for (unsigned x = 4; x + 1 < scaled.getSize().x; x += 3)
            ramps += pixelAt(scaled, x, y).r != pixelAt(scaled, x + 1, y).r;
    EXPECT_GT(ramps, 40);
    // Three times the width and height cover nine times the area, with a tenth allowed for the
    // smoothed edges.
    EXPECT_NEAR(double(coverageSum(scaled)), 9.0 * plain, 0.1 * 9.0 * plain);

    text.setScale(2.f, 2.f);
    text.setRotation(20.f);
    text.setPosition(20.f, 2.f);
    // Turning keeps the area, so only the scale counts: 2 * 2 = 4. Any part turned out of the pane
    // would be missing from the sum.
    EXPECT_NEAR(double(coverageSum(render(text))), 4.0 * plain, 0.1 * 4.0 * plain);
}

TEST_F(TextPictureTest, AnOutlineShowsAroundTheGlyphsOverAnyBackground)
{
    Text text("Outline", m_font, 24);
    text.setPosition(4.f, 4.f);
    const auto darkPixels = [](const Image& image) {
        int dark = 0;
        for (unsigned y = 0; y < image.getSize().y; ++y)
            for (unsigned x = 0; x < image.getSize().x; ++x)
                dark += pixelAt(image, x, y).r < 64;
        return dark;
    };
    // White text on white leaves no dark pixel, so the dark ones counted next can come only from
    // the outline.
    EXPECT_EQ(darkPixels(render(text, Color(255, 255, 255, 255))), 0) << "white on white";
    text.setOutline(Color(0, 0, 0, 255), 2.f);
    const Image outlined = render(text, Color(255, 255, 255, 255));
    EXPECT_GT(darkPixels(outlined), 400);
    // On black the black outline adds nothing to the sum, so what remains is the fill, which the
    // outline must not cover.
    EXPECT_GT(coverageSum(render(text)), 0) << "the white fill still shows over black";
}

// A glyph no atlas page can hold is laid out but neither rasterised nor drawn.
TEST_F(TextPictureTest, GlyphsLargerThanAPageAreLaidOutButNotDrawn)
{
    Text text("W", m_font, 4000);
    // The bounds come from the layout and stay right although no picture of the glyph exists.
    EXPECT_GT(text.getLocalBounds().width, 3000.f);
    EXPECT_EQ(coverageSum(render(text)), 0);
    text.setCharacterSize(20);
    const long fillOnly = coverageSum(render(text));
    // The outline is white, so any part of it that was drawn would raise the sum above that of the
    // fill alone. The fill has a picture of its own and must still appear.
    text.setOutline(Color(255, 255, 255, 255), 900.f);
    EXPECT_EQ(coverageSum(render(text)), fillOnly) << "the outline alone is too large";
}

TEST_F(TextPictureTest, ATextWhoseFontIsGoneDrawsNothing)
{
    // Held by pointer so that the font can be destroyed while the text that refers to it lives on.
    auto font = std::make_unique<Font>();
    ASSERT_TRUE(font->loadFromFile(fontPath("DejaVuSans.ttf")));
    Text text("Gone", *font, 24);
    EXPECT_GT(coverageSum(render(text)), 0);
    font.reset();
    // Forgets the draw calls of the first rendering, which would otherwise be counted below.
    glSpy().reset();
    EXPECT_EQ(coverageSum(render(text)), 0);
    // A black picture could also come from drawing invisible quads; this shows that no draw call
    // was made.
    EXPECT_EQ(glSpy().count("glDrawArrays"), 0);
}
} // namespace
