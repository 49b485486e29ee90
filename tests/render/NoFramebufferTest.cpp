// Run with GL_EXT_framebuffer_object hidden: render textures cannot be made.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"

#include <qova/graphics/RenderTexture.hpp>

namespace
{
using namespace qv;
using namespace qv::test;

TEST_F(RenderWindowTest, RenderTextureCreationFailsWithItsLine)
{
    ASSERT_EQ(priv::GlExtensions::EXT_framebuffer_object, 0) << "the driver override did not apply";
    ErrCapture capture;
    RenderTexture target;
    EXPECT_FALSE(target.create(16, 16));
    EXPECT_FALSE(target.create(16, 16));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Failed to create render texture: framebuffer objects are not available",
                                        "Failed to create render texture: framebuffer objects are not available"}));
    target.clear();
    target.display();
}
} // namespace

namespace
{
using namespace qv;
using namespace qv::test;

// Mipmaps are built through the same extension: without it a texture keeps
// its one level and says why, at each call.
TEST_F(RenderWindowTest, MipmapGenerationFailsWithItsLine)
{
    Texture texture;
    ASSERT_TRUE(texture.create(16, 16));
    ErrCapture capture;
    EXPECT_FALSE(texture.generateMipmap());
    EXPECT_FALSE(texture.generateMipmap());
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>(2, "Failed to generate mipmaps: the driver has no GL_EXT_framebuffer_object"));
}
} // namespace
