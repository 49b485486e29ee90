// How many OpenGL draws texts cost, alone and in a sprite batch beside
// sprites, and that a batch draws the picture the texts draw one by one.
#include "RenderTestSupport.hpp"
#include "TextTestSupport.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Sprite.hpp>
#include <qova/graphics/SpriteBatch.hpp>
#include <qova/graphics/Text.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

class TextBatchTest : public RenderWindowTest
{
protected:
    // The override hides the base class's SetUp, so it has to be called here, and first, to have
    // the window ready for the tests.
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        ASSERT_TRUE(m_font.loadFromFile(fontPath("DejaVuSans.ttf")));
        fillTexture(m_texture, 6, 6);
    }

    Font m_font;
    Texture m_texture;
};

// Each count is taken on a second, identical draw: the first one may still have to make the glyph
// pictures, and the reset leaves its calls out.
TEST_F(TextBatchTest, ATextIsOneDrawPerAtlasPageAndOneMoreForItsOutline)
{
    Text text("Label 42", m_font, 14);
    m_window->draw(text);
    glSpy().reset();
    m_window->draw(text);
    EXPECT_EQ(glSpy().count("glDrawArrays"), 1);

    // The outline needs glyph pictures of its own, so the text is drawn once more before counting.
    // The two draws are then the outline and the fill.
    text.setOutline(Color(0, 0, 0, 255), 1.f);
    m_window->draw(text);
    glSpy().reset();
    m_window->draw(text);
    EXPECT_EQ(glSpy().count("glDrawArrays"), 2);
}

TEST_F(TextBatchTest, ATextOnSeveralAtlasPagesIsOneDrawPerPage)
{
    Font cjk;
    ASSERT_TRUE(cjk.loadFromFile(fontPath("DroidSansFallbackFull.ttf")));
    std::u32string ideographs;
    // 600 different characters, U+4E00 to U+5057, so that no glyph picture is shared and the atlas
    // has to grow.
    for (char32_t c = 0x4E00; c < 0x4E00 + 600; ++c)
        ideographs += c;
    Text text;
    text.setFont(cjk);
    text.setCharacterSize(48);
    text.setString(UnicodeString(ideographs));
    m_window->draw(text);
    glSpy().reset();
    m_window->draw(text);
    EXPECT_GE(glSpy().count("glDrawArrays"), 2) << "600 ideographs of 48 pixels fill more than a page";
    // The number of pages is not fixed here, so the draws are compared with the texture binds
    // instead of with a number.
    EXPECT_EQ(glSpy().count("glDrawArrays"), glSpy().count("glBindTexture")) << "one page per draw";
}

TEST_F(TextBatchTest, LabelsBesideSpritesInABatchAreAFewDrawsAndTheSamePicture)
{
    std::vector<Text> labels;
    std::vector<Sprite> sprites;
    // Sprites step by 5 and 3 pixels and labels by 5 and 4, so neighbours overlap and a wrong
    // drawing order would change the picture.
    for (int i = 0; i < 12; ++i)
    {
        Sprite sprite(m_texture);
        sprite.setPosition(float(i * 5), float(i * 3));
        sprites.push_back(sprite);
        Text label("n" + std::to_string(i), m_font, 10);
        label.setPosition(float(i * 5), float(i * 4));
        label.setColor(Color(255, 200, 100, 220));
        labels.push_back(label);
    }
    // An outline and a rotation are the things that could split a batch. The count of 2 below
    // holds only if both go into the same draw as the other labels.
    labels[3].setOutline(Color(0, 0, 80, 255), 1.f);
    labels[5].setRotation(15.f);

    m_window->clear(Color(20, 30, 40, 255));
    for (const Sprite& sprite : sprites)
        m_window->draw(sprite);
    for (const Text& label : labels)
        m_window->draw(label);
    const Image oneByOne = m_window->capture();

    SpriteBatch batch;
    // Added in the order they were drawn above, all sprites before all labels. This also keeps
    // each texture's items together, which is what allows two draws.
    for (const Sprite& sprite : sprites)
        batch.add(sprite);
    for (const Text& label : labels)
        batch.add(label);
    m_window->clear(Color(20, 30, 40, 255));
    glSpy().reset();
    m_window->draw(batch);
    // The sum of both calls, so the test does not depend on whether the batch draws with indices.
    EXPECT_EQ(glSpy().count("glDrawArrays") + glSpy().count("glDrawElements"), 2)
        << "the sprites' texture, then the atlas page";
    EXPECT_TRUE(pictureMatches(
        m_window->capture(), [&](unsigned x, unsigned y) { return pixelAt(oneByOne, x, y); }, 3));
}

// Under a caller's transform the batch moves each glyph through the text's
// transform combined with the caller's, as a text drawn alone does.
TEST_F(TextBatchTest, TextsInABatchUnderACallersTransformAreThePictureOfTheTextsAlone)
{
    std::vector<Text> labels;
    for (int i = 0; i < 3; ++i)
    {
        Text label("Ag" + std::to_string(i), m_font, 12);
        label.setPosition(float(4 + i * 14), float(6 + i * 9));
        labels.push_back(label);
    }
    labels[1].setRotation(20.f);
    labels[2].setOutline(Color(0, 0, 200, 255), 1.f);
    Sprite sprite(m_texture);
    sprite.setPosition(40.f, 30.f);

    Transform callers;
    // The scale is uneven on purpose: it does not commute with the rotation of labels[1], so
    // combining the text's and the caller's transforms in the wrong order would give another
    // picture.
    callers.translate(6.f, -3.f).rotate(7.f).scale(1.25f, 0.9f);
    RenderStates states;
    states.transform = callers;
    m_window->clear(Color(20, 30, 40, 255));
    for (const Text& label : labels)
        m_window->draw(label, states);
    m_window->draw(sprite, states);
    const Image alone = m_window->capture();

    SpriteBatch batch;
    for (const Text& label : labels)
        batch.add(label);
    // The sprite goes last, as in the drawing one by one, since the order of adding decides what
    // lies on top.
    batch.add(sprite);
    m_window->clear(Color(20, 30, 40, 255));
    // The states are given only now, after the batch is filled, so the caller's transform has to
    // be applied to glyphs that were added without it.
    m_window->draw(batch, states);
    EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned x, unsigned y) { return pixelAt(alone, x, y); }));
}
} // namespace
