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

TEST(TwoWindowsTest, EachKeepsItsOwnCacheAndDrawsIntoItsOwnContext)
{
    HostWindow host;
    RenderWindow first(host.addPane(0, 0, 40, 30));
    RenderWindow second(host.addPane(50, 0, 40, 30));
    Texture texture;
    fillTexture(texture, 8, 4);
    ASSERT_TRUE(first.setActive(true));
    priv::GlExtensionLoader::ensureLoaded();
    installExtensionSpies();

    const Color black(0, 0, 0, 255);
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
    EXPECT_EQ(glSpy().count("wglMakeCurrent"), 4) << "one activation per switch";

    const auto spriteAt = [&](float left, float top) {
        return [=](unsigned int x, unsigned int y) {
            const float localX = x + 0.5f - left;
            const float localY = y + 0.5f - top;
            if (localX < 0.f || localY < 0.f || localX >= 8.f || localY >= 4.f)
                return black;
            return texel(static_cast<unsigned int>(localX), static_cast<unsigned int>(localY));
        };
    };
    EXPECT_TRUE(pictureMatches(first.capture(), spriteAt(2.f, 3.f)));
    EXPECT_TRUE(pictureMatches(second.capture(), spriteAt(20.f, 10.f)));
}
} // namespace
