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
