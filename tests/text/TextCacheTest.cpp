// A font's glyph pictures within its cache limit, on the real driver: the
// pages drawn least recently go, texts whose pictures went draw them again
// as they were, and a sprite batch keeps the pages it was given.
#include "RenderTestSupport.hpp"
#include "TextTestSupport.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

constexpr std::size_t MiB = std::size_t(1) << 20;

class TextCacheTest : public ::testing::Test
{
protected:
    static constexpr int Width = 400;
    static constexpr int Height = 120;

    void SetUp() override
    {
        m_window = std::make_unique<RenderWindow>(m_host.addPane(0, 0, Width, Height));
        ASSERT_EQ(m_window->getSize(), Vector2u(Width, Height));
    }

    Image render(const std::vector<const Text*>& texts)
    {
        m_window->clear(Color(0, 0, 0, 255));
        for (const Text* text : texts)
            m_window->draw(*text);
        return m_window->capture();
    }

    static bool samePicture(const Image& a, const Image& b)
    {
        return pictureMatches(a, [&](unsigned x, unsigned y) { return pixelAt(b, x, y); });
    }

    HostWindow m_host;
    std::unique_ptr<RenderWindow> m_window;
};

// A zoom through sizes (26 MB of pictures) keeps the atlas within the
// limit, and a text whose pictures were dropped draws as it did.
TEST_F(TextCacheTest, AZoomStaysWithinTheLimitAndDroppedSizesDrawAgainAsTheyWere)
{
    Font font;
    ASSERT_TRUE(font.loadFromFile(fontPath("DejaVuSans.ttf")));
    EXPECT_EQ(font.getCacheLimit(), 32 * MiB);
    font.setCacheLimit(6 * MiB);
    Text small("Sphinx of black quartz", font, 12);
    small.setPosition(2.f, 90.f);
    const Image first = render({&small});

    Text zoomed("Sphinx of black quartz", font, 20);
    std::size_t largest = 0;
    for (unsigned pixels = 20; pixels <= 200; pixels += 2)
    {
        zoomed.setCharacterSize(pixels);
        render({&zoomed});
        largest = std::max(largest, font.getCacheSize());
    }
    EXPECT_LE(largest, 6 * MiB);
    EXPECT_GT(largest, 4 * MiB) << "the zoom filled the cache";

    EXPECT_TRUE(samePicture(render({&small}), first));
    EXPECT_LE(font.getCacheSize(), 6 * MiB);

    font.setCacheLimit(0);
    EXPECT_EQ(font.getCacheSize(), 0u) << "a lower limit drops at once";
    EXPECT_TRUE(samePicture(render({&small}), first));
    EXPECT_GT(font.getCacheSize(), 0u) << "the text's glyphs were rasterised again, whatever the limit";
}

// Texts drawn in turn each frame, more than the limit holds together: each
// still draws whole, and what was drawn recently stays.
TEST_F(TextCacheTest, TextsThatNeedMoreThanTheLimitStillDrawWhole)
{
    Font roomy, tight;
    ASSERT_TRUE(roomy.loadFromFile(fontPath("DejaVuSans.ttf")));
    ASSERT_TRUE(tight.loadFromFile(fontPath("DejaVuSans.ttf")));
    tight.setCacheLimit(MiB);
    const auto texts = [](const Font& font) {
        std::vector<Text> made;
        for (unsigned i = 0; i < 3; ++i)
        {
            made.emplace_back("Quartz " + std::to_string(i), font, 30 + 20 * i);
            made.back().setPosition(float(130 * i), 10.f);
            made.back().setOutline(Color(200, 0, 0, 255), 2.f);
        }
        return made;
    };
    const std::vector<Text> reference = texts(roomy), limited = texts(tight);
    const Image expected = render({&reference[0], &reference[1], &reference[2]});
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(samePicture(render({&limited[0], &limited[1], &limited[2]}), expected)) << "frame " << frame;
}

// A batch filled before the font drops the pages it was given draws them,
// even once the text itself has moved on to other pictures.
TEST_F(TextCacheTest, ABatchKeepsThePagesOfTheTextsItWasGiven)
{
    Font roomy, tight;
    ASSERT_TRUE(roomy.loadFromFile(fontPath("DejaVuSans.ttf")));
    ASSERT_TRUE(tight.loadFromFile(fontPath("DejaVuSans.ttf")));
    tight.setCacheLimit(MiB / 2);
    const auto drawBatch = [this](const Font& font) {
        // The second text's glyphs are larger than the first's page.
        Text first("First words", font, 24), second("Second", font, 500);
        second.setPosition(0.f, -350.f);
        SpriteBatch batch;
        batch.add(first);
        batch.add(second);         // its pages take the cache: the first text's page goes
        first.setCharacterSize(9); // and the first text draws from others now
        first.getLocalBounds();
        m_window->clear(Color(0, 0, 0, 255));
        m_window->draw(batch);
        return m_window->capture();
    };
    EXPECT_TRUE(samePicture(drawBatch(tight), drawBatch(roomy)));
}
} // namespace
