// Two render windows drawn alternately on one thread: each activates its own
// context and keeps its own state cache.
#include "RenderTestSupport.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"

#include <qova/graphics/Sprite.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

const Color black(0, 0, 0, 255);

// The expected picture of a pane: the 8 x 4 test texture at (left, top) over background.
auto spriteAt(float left, float top, const Color& background = black)
{
    return [=](unsigned int x, unsigned int y) {
        const float localX = x + 0.5f - left;
        const float localY = y + 0.5f - top;
        if (localX < 0.f || localY < 0.f || localX >= 8.f || localY >= 4.f)
            return background;
        return texel(static_cast<unsigned int>(localX), static_cast<unsigned int>(localY));
    };
}

// Two panes side by side, each a render window, and the test texture.
class TwoWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { fillTexture(m_texture, 8, 4); }

    HostWindow m_host;
    RenderWindow m_first{m_host.addPane(0, 0, 40, 30)};
    RenderWindow m_second{m_host.addPane(50, 0, 40, 30)};
    Texture m_texture;
};

TEST_F(TwoWindowsTest, EachKeepsItsOwnCacheAndDrawsIntoItsOwnContext)
{
    RenderWindow& first = m_first;
    RenderWindow& second = m_second;
    const Texture& texture = m_texture;
    ASSERT_TRUE(first.setActive(true));
    priv::GlExtensionLoader::ensureLoaded();
    installExtensionSpies();

    first.clear(black);
    second.clear(black);
    Sprite sprite(texture);
    glSpy().reset();

    for (int round = 0; round < 2; ++round)
    {
        sprite.setPosition(2.f, 3.f);
        first.draw(sprite);
        sprite.setPosition(20.f, 10.f);
        second.draw(sprite);
    }

    // Each window set its states and bound the texture once, in its own context.
    int textureBinds = 0;
    for (const GlCall& call : glSpy().named("glBindTexture"))
        textureBinds += call.args[1] == texture.getNativeHandle();
    EXPECT_EQ(textureBinds, 2);
    EXPECT_EQ(glSpy().count("glViewport"), 2);
    EXPECT_EQ(glSpy().count("glDrawArrays"), 4);
    // The first draw finds its window's context current still: the second's
    // clear waited for the second's draw, which activates its context.
    EXPECT_EQ(glSpy().count("wglMakeCurrent"), 3) << "one activation per switch";

    EXPECT_TRUE(pictureMatches(first.capture(), spriteAt(2.f, 3.f)));
    EXPECT_TRUE(pictureMatches(second.capture(), spriteAt(20.f, 10.f)));
}

// The demo's frame: both panes cleared, then both drawn, then both displayed.
// A clear waits for its pane's draw, and a pane drawn while the other became
// current is presented without switching back: one switch per pane.
TEST_F(TwoWindowsTest, AFrameOfTwoPanesSwitchesOncePerPane)
{
    RenderWindow& first = m_first;
    RenderWindow& second = m_second;
    Sprite sprite(m_texture);
    const auto draw = [&](const Color& firstColor, const Color& secondColor) {
        first.clear(firstColor);
        second.clear(secondColor);
        sprite.setPosition(2.f, 3.f);
        first.draw(sprite);
        sprite.setPosition(20.f, 10.f);
        second.draw(sprite);
    };
    const auto frame = [&] {
        draw(black, black);
        first.display();
        second.display();
    };
    frame();
    glSpy().reset();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(glSpy().count("wglMakeCurrent"), 10) << "two switches a frame";
    EXPECT_EQ(glSpy().count("glClear"), 10);

    // The waiting clears land in the right panes, under the sprites.
    const Color red(255, 0, 0, 255);
    const Color blue(0, 0, 255, 255);
    draw(red, blue);
    EXPECT_TRUE(pictureMatches(first.capture(), spriteAt(2.f, 3.f, red)));
    EXPECT_TRUE(pictureMatches(second.capture(), spriteAt(20.f, 10.f, blue)));
}
} // namespace
