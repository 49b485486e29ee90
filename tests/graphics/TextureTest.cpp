/*
 * Exercises Texture against OpenGL, from creation and loading to updates, binding, copies and
 * moves. A case acts through the public interface, then compares the storage from readTexture, the
 * captured error lines and the id from StateAccess, which shows both the effect and what had to
 * stay untouched. edgeClampMissing, powerOfTwoOnly and storageSize turn the environment into
 * expected values. Some warnings appear once per process and ids count from 1, so cases that check
 * them need a process in which no texture was made before.
 */
#include "GlCallSpy.hpp"
#include "GlTestSupport.hpp"

#include "graphics/GlHeaders.hpp"
#include "graphics/StateAccess.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/Texture.hpp>

#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"
#include "support/SystemText.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

// The same cases run with the real driver and with extensions hidden by
// MESA_EXTENSION_OVERRIDE (see CMakeLists.txt); each reads which ones are
// hidden to know what to expect.

namespace
{
using qv::Image;
using qv::IntRect;
using qv::Texture;
using qv::Vector2u;
using qv::priv::StateAccess;
using qv::test::ErrCapture;
using qv::test::extensionHidden;
using qv::test::glCallSpy;
using qv::test::readTexture;

// Either extension is enough for clamping to the edge, so both must be hidden before the warning
// is due.
bool edgeClampMissing()
{
    return extensionHidden("GL_SGIS_texture_edge_clamp") && extensionHidden("GL_EXT_texture_edge_clamp");
}

// What the first texture of the process without repeating writes.
std::vector<std::string> edgeClampWarning()
{
    if (!edgeClampMissing())
        return {};
    return {"OpenGL extension SGIS_texture_edge_clamp unavailable", "Artifacts may occur along texture edges",
            "Ensure that hardware acceleration is enabled if available"};
}

// Joins expected lines in the order they are written, since the comparison with the capture
// depends on order.
std::vector<std::string> operator+(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool powerOfTwoOnly()
{
    return extensionHidden("GL_ARB_texture_non_power_of_two");
}

// The storage a side of n texels gets: n itself, or the next power of two when only those are
// allowed, so 300 gives 512 and 256 stays 256. It counts in 64 bits because 0x80000001 rounds up
// to 2^32, which 32 bits cannot hold; the doubling would wrap to 0 and never end.
std::uint64_t storageSize(std::uint64_t n)
{
    if (!powerOfTwoOnly())
        return n;
    std::uint64_t size = 1;
    while (size < n)
        size *= 2;
    return size;
}

// The line names the storage size, not the size asked for. With powers of two only, a request of 3
// x 4294967295 is reported as 4x4294967296.
std::string tooHighLine(std::uint64_t width, std::uint64_t height)
{
    const std::string maximum = std::to_string(Texture::getMaximumSize());
    return "Failed to create texture, its internal size is too high (" + std::to_string(storageSize(width)) + "x" +
           std::to_string(storageSize(height)) + ", maximum is " + maximum + "x" + maximum + ")";
}

// Expects the texture to hold image's pixels from (left, top) on, over its size.
void expectHoldsImageArea(const Texture& texture, const Image& image, int left, int top)
{
    const qv::test::TextureStorage storage = readTexture(texture);
    // Storage may be larger than the texture, but never smaller. Checking that first keeps the
    // pixel reads below inside the buffer.
    ASSERT_GE(storage.width, static_cast<int>(texture.getSize().x));
    ASSERT_GE(storage.height, static_cast<int>(texture.getSize().y));
    const std::uint8_t* source = image.getPixels();
    for (unsigned y = 0; y < texture.getSize().y; ++y)
        for (unsigned x = 0; x < texture.getSize().x; ++x)
        {
            // Image rows are as wide as the whole image, not the area. With left 100 and top 50 in
            // an image 300 wide, texel (0, 0) is compared with byte 4 * (50 * 300 + 100) = 60400.
            const std::uint8_t* expected = source + 4 * ((top + y) * image.getSize().x + left + x);
            const std::uint8_t* actual = storage.pixel(static_cast<int>(x), static_cast<int>(y));
            ASSERT_EQ(std::vector<std::uint8_t>(actual, actual + 4), std::vector<std::uint8_t>(expected, expected + 4))
                << "texel " << x << "," << y;
        }
}

// A refused create must leave an existing texture as it was: same size, same id and same storage.
// An unchanged id matters because a new one would announce new contents.
TEST(TextureCreate, RejectsAZeroDimension)
{
    Texture texture;
    ASSERT_TRUE(texture.create(8, 8));
    const std::uint64_t id = StateAccess::cacheId(texture);

    ErrCapture capture;
    EXPECT_FALSE(texture.create(0, 5));
    EXPECT_FALSE(texture.create(7, 0));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Failed to create texture, invalid size (0x5)",
                                                         "Failed to create texture, invalid size (7x0)"}));
    EXPECT_EQ(texture.getSize(), Vector2u(8, 8));
    EXPECT_EQ(StateAccess::cacheId(texture), id);
    EXPECT_EQ(readTexture(texture).width, 8);
}

TEST(TextureCreate, RejectsAStorageAboveTheMaximum)
{
    const std::uint32_t maximum = Texture::getMaximumSize();
    ASSERT_GE(maximum, 64u);

    Texture texture;
    ErrCapture capture;
    // One past the maximum is too high with or without rounding, so the case holds in each
    // environment.
    EXPECT_FALSE(texture.create(maximum + 1, 10));
    // Above 2^31 no 32-bit power of two is left: the rounding must still end.
    EXPECT_FALSE(texture.create(0x80000001u, 1));
    EXPECT_FALSE(texture.create(3, 0xFFFFFFFFu));
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{tooHighLine(maximum + 1, 10), tooHighLine(0x80000001u, 1),
                                                         tooHighLine(3, 0xFFFFFFFFu)}));
    EXPECT_EQ(texture.getSize(), Vector2u(0, 0));
    // The size is checked before a texture name is made, so a texture that was never created still
    // has none.
    EXPECT_EQ(texture.getNativeHandle(), 0u);

    // The largest storage is accepted.
    EXPECT_TRUE(texture.create(maximum, 1));
}

// getSize keeps answering the size asked for, while the storage behind it may be 512 x 512. Code
// that needs texel positions in the storage must not use getSize as its extent.
TEST(TextureCreate, RoundsTheStorageUpToPowersOfTwoOnlyWithoutTheExtension)
{
    ErrCapture capture;
    Texture texture;
    ASSERT_TRUE(texture.create(300, 400));
    EXPECT_EQ(texture.getSize(), Vector2u(300, 400));

    const qv::test::TextureStorage storage = readTexture(texture);
    EXPECT_EQ(storage.width, powerOfTwoOnly() ? 512 : 300);
    EXPECT_EQ(storage.height, powerOfTwoOnly() ? 512 : 400);
    EXPECT_EQ(storage.internalFormat, GL_RGBA);
    EXPECT_EQ(storage.magFilter, GL_NEAREST);
    EXPECT_EQ(storage.minFilter, GL_NEAREST);
    EXPECT_EQ(capture.lines(), edgeClampWarning());
}

// In texel units the texture matrix scales by the storage size, so that
// texel coordinates address the requested area of a rounded-up storage.
TEST(TextureBind, PixelUnitsLoadTheTexelMatrix)
{
    Texture texture;
    ASSERT_TRUE(texture.create(300, 400));

    Texture::bind(&texture, Texture::Pixels);
    EXPECT_EQ(qv::test::currentTextureBinding(), static_cast<int>(texture.getNativeHandle()));
    // The identity matrix; elements 0 and 5 on its diagonal scale x and y.
    std::vector<float> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // With storage 512 wide, texel coordinate 300 becomes 300 / 512, the right edge of the
    // picture. Dividing by 300 would reach the end of the padding instead.
    expected[0] = 1.f / (powerOfTwoOnly() ? 512.f : 300.f);
    expected[5] = 1.f / (powerOfTwoOnly() ? 512.f : 400.f);
    EXPECT_EQ(qv::test::currentTextureMatrix(), expected);

    // Normalised units leave the matrix alone; null resets it and unbinds.
    Texture::bind(&texture, Texture::Normalized);
    // The matrix is still the one loaded for texel units above: a bind with normalised units does
    // not reset it.
    EXPECT_EQ(qv::test::currentTextureMatrix(), expected);
    Texture::bind(nullptr, Texture::Pixels);
    EXPECT_EQ(qv::test::currentTextureBinding(), 0);
    EXPECT_EQ(qv::test::currentTextureMatrix(), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // A texture never created binds like null.
    Texture::bind(&texture, Texture::Pixels);
    Texture never;
    Texture::bind(&never, Texture::Pixels);
    EXPECT_EQ(qv::test::currentTextureBinding(), 0);
    EXPECT_EQ(qv::test::currentTextureMatrix()[0], 1.f);
}

// The repeated texture comes first and must stay silent, which shows that the warning is tied to
// clamping and not to the first create. After it, three creates without repeating give the warning
// a single time.
TEST(TextureCreate, WarnsOnceWhenEdgeClampingIsMissing)
{
    const bool missing = edgeClampMissing();

    ErrCapture capture;
    Texture repeated;
    repeated.setRepeated(true);
    ASSERT_TRUE(repeated.create(4, 4));
    EXPECT_EQ(capture.text(), "") << "a repeated texture needs no edge clamping";

    Texture first;
    Texture second;
    ASSERT_TRUE(first.create(4, 4));
    ASSERT_TRUE(second.create(4, 4));
    ASSERT_TRUE(first.create(8, 8));

    EXPECT_EQ(capture.lines(), edgeClampWarning());

    // Without the extensions the wrap mode falls back to GL_CLAMP.
    const GLint clamp = missing ? GL_CLAMP : GL_CLAMP_TO_EDGE;
    EXPECT_EQ(readTexture(first).wrapS, clamp);
    EXPECT_EQ(readTexture(first).wrapT, clamp);
    EXPECT_EQ(readTexture(repeated).wrapS, GL_REPEAT);
    EXPECT_EQ(readTexture(repeated).wrapT, GL_REPEAT);
}

// Two textures ask for sRGB, yet its warning comes once, after the edge clamping one. Without the
// extension create succeeds with plain GL_RGBA storage and takes the request back, so isSrgb tells
// what the storage really is.
TEST(TextureCreate, FallsBackFromSrgbStorageWithOneWarning)
{
    const bool missing = extensionHidden("GL_EXT_texture_sRGB");

    ErrCapture capture;
    Texture first;
    Texture second;
    first.setSrgb(true);
    second.setSrgb(true);
    EXPECT_TRUE(first.isSrgb()) << "the request stands until the next create";
    ASSERT_TRUE(first.create(4, 4));
    ASSERT_TRUE(second.create(4, 4));

    const std::vector<std::string> warning = {"OpenGL extension EXT_texture_sRGB unavailable",
                                              "Automatic sRGB to linear conversion disabled"};
    EXPECT_EQ(capture.lines(), edgeClampWarning() + (missing ? warning : std::vector<std::string>()));
    EXPECT_EQ(first.isSrgb(), !missing);
    EXPECT_EQ(second.isSrgb(), !missing);
    EXPECT_EQ(readTexture(first).internalFormat, missing ? GL_RGBA : GL_SRGB8_ALPHA8);

    // Asked off again, the next create makes plain storage.
    first.setSrgb(false);
    // The format is chosen by create, so the change takes effect only with this call.
    ASSERT_TRUE(first.create(4, 4));
    EXPECT_EQ(readTexture(first).internalFormat, GL_RGBA);
}

// area is what the caller asks for; size, left and top are the part of the 300 x 400 image that
// should be loaded after clipping.
struct AreaCase
{
    const char* name;
    IntRect area;
    Vector2u size;
    int left;
    int top;
};

void PrintTo(const AreaCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextureLoadArea : public testing::TestWithParam<AreaCase>
{
};

// The pattern's neighbouring pixels differ, so an area shifted by a single pixel fails the
// comparison.
TEST_P(TextureLoadArea, UploadsTheClippedAreaOfTheImage)
{
    const Image image = qv::test::patternImage(300, 400);
    ErrCapture capture;
    Texture texture;
    ASSERT_TRUE(texture.loadFromImage(image, GetParam().area));
    EXPECT_EQ(texture.getSize(), GetParam().size);
    expectHoldsImageArea(texture, image, GetParam().left, GetParam().top);
    EXPECT_EQ(capture.lines(), edgeClampWarning());
}

// An area with a zero side means the whole image. {100, 50, 500, 500} is cut to 300 - 100 = 200 by
// 400 - 50 = 350. A negative left moves to 0 and the width stays: {-20, 5, 50, 10} loads 50 x 10
// from (0, 5), not 30 x 10.
INSTANTIATE_TEST_SUITE_P(Areas, TextureLoadArea,
                         testing::Values(AreaCase{"whole", {0, 0, 0, 0}, {300, 400}, 0, 0},
                                         AreaCase{"zeroHeight", {20, 20, 10, 0}, {300, 400}, 0, 0},
                                         AreaCase{"covering", {-10, -10, 1000, 1000}, {300, 400}, 0, 0},
                                         AreaCase{"clippedRightAndBottom", {100, 50, 500, 500}, {200, 350}, 100, 50},
                                         AreaCase{"inside", {10, 20, 30, 40}, {30, 40}, 10, 20},
                                         AreaCase{"negativeLeft", {-20, 5, 50, 10}, {50, 10}, 0, 5},
                                         AreaCase{"lastTexel", {299, 399, 1, 1}, {1, 1}, 299, 399}),
                         qv::test::CaseName());

// Areas outside the image are not refused by a check of their own. Their width turns into a huge
// unsigned number that create rejects as too high.
TEST(TextureLoad, FailsForAnAreaOutsideTheImageOrAnEmptyImage)
{
    const Image image = qv::test::patternImage(300, 400);
    ErrCapture capture;
    Texture texture;
    EXPECT_FALSE(texture.loadFromImage(image, IntRect(400, 0, 10, 10)));
    EXPECT_FALSE(texture.loadFromImage(image, IntRect(0, 0, -5, 10)));
    EXPECT_FALSE(texture.loadFromImage(Image()));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{tooHighLine(std::uint32_t(300 - 400), 10), tooHighLine(std::uint32_t(-5), 10),
                                        "Failed to create texture, invalid size (0x0)"}));
    EXPECT_EQ(texture.getNativeHandle(), 0u);
}

TEST(TextureLoad, LoadsAFileAndLeavesTheTextureAloneWhenTheFileIsMissing)
{
    Image image;
    // Loaded separately as the reference, so the texture is compared with what Image decodes from
    // the same file.
    ASSERT_TRUE(image.loadFromFile("fixtures/colours.bmp"));

    Texture texture;
    ASSERT_TRUE(texture.loadFromFile("fixtures/colours.bmp"));
    EXPECT_EQ(texture.getSize(), Vector2u(4, 2));
    expectHoldsImageArea(texture, image, 0, 0);

    Texture part;
    ASSERT_TRUE(part.loadFromFile("fixtures/colours.bmp", IntRect(1, 1, 2, 1)));
    EXPECT_EQ(part.getSize(), Vector2u(2, 1));
    expectHoldsImageArea(part, image, 1, 1);

    ErrCapture capture;
    // The id is taken before the failing load; if it is still the same afterwards, the texture was
    // not touched.
    const std::uint64_t id = StateAccess::cacheId(texture);
    EXPECT_FALSE(texture.loadFromFile("fixtures/none.bmp"));
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"Failed to load image \"fixtures/none.bmp\". Reason: Unable to open file: " +
                                       qv::test::systemErrorText(qv::test::fileNotFound) + " (relative to " +
                                       std::filesystem::current_path().u8string() + ")"});
    EXPECT_EQ(texture.getSize(), Vector2u(4, 2));
    EXPECT_EQ(StateAccess::cacheId(texture), id);
    expectHoldsImageArea(texture, image, 0, 0);
}

TEST(TextureUpdate, UploadsAtTheOffsetAndRenewsTheId)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromImage(qv::test::patternImage(8, 8)));
    const std::uint64_t loaded = StateAccess::cacheId(texture);

    const std::uint8_t block[2 * 2 * 4] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
    // The arguments are width, height, x and y. The block's first row, 9 and 8, lands at (5, 3)
    // and (6, 3), its second, 7 and 6, at (5, 4) and (6, 4).
    texture.update(block, 2, 2, 5, 3);
    EXPECT_GT(StateAccess::cacheId(texture), loaded);

    const qv::test::TextureStorage storage = readTexture(texture);
    EXPECT_EQ(storage.pixel(5, 3)[0], 9);
    EXPECT_EQ(storage.pixel(6, 3)[0], 8);
    EXPECT_EQ(storage.pixel(5, 4)[0], 7);
    EXPECT_EQ(storage.pixel(6, 4)[0], 6);
    // The texels just left and right of the block still hold the loaded pattern, so the upload did
    // not spill over its width.
    EXPECT_EQ(std::vector<std::uint8_t>(storage.pixel(4, 3), storage.pixel(4, 3) + 4), qv::test::patternPixel(4, 3));
    EXPECT_EQ(std::vector<std::uint8_t>(storage.pixel(7, 4), storage.pixel(7, 4) + 4), qv::test::patternPixel(7, 4));

    // update(image) replaces the whole picture from (0, 0).
    const std::uint64_t updated = StateAccess::cacheId(texture);
    Image white;
    white.create(8, 8, qv::Color(255, 255, 255));
    texture.update(white);
    EXPECT_GT(StateAccess::cacheId(texture), updated);
    EXPECT_EQ(readTexture(texture).pixel(5, 3)[0], 255);
}

// Updates with nothing to upload or nothing to upload into are ignored and take no new id. An
// empty image is reported with a line of its own.
TEST(TextureUpdate, IgnoresAnEmptyImageAndATextureNeverCreated)
{
    Texture texture;
    ASSERT_TRUE(texture.loadFromImage(qv::test::patternImage(4, 4)));
    const std::uint64_t id = StateAccess::cacheId(texture);

    ErrCapture capture;
    texture.update(Image());
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Trying to access the pixels of an empty image"});
    // Null pixels must be turned away before the upload, so texel (3, 3) keeps its pattern.
    texture.update(nullptr, 4, 4, 0, 0);
    EXPECT_EQ(StateAccess::cacheId(texture), id);
    const qv::test::TextureStorage storage = readTexture(texture);
    EXPECT_EQ(std::vector<std::uint8_t>(storage.pixel(3, 3), storage.pixel(3, 3) + 4), qv::test::patternPixel(3, 3));

    Texture never;
    const std::uint64_t neverId = StateAccess::cacheId(never);
    never.update(qv::test::patternImage(4, 4));
    EXPECT_EQ(StateAccess::cacheId(never), neverId);
    EXPECT_EQ(never.getNativeHandle(), 0u);
}

// The ids come from one counter shared by all textures: making a texture takes one, and so does
// each successful create and each update. The exact numbers hold only if this case makes the
// process's first texture.
TEST(TextureIds, StrictlyIncreaseAcrossAllTextures)
{
    Texture first;
    EXPECT_EQ(StateAccess::cacheId(first), 1u) << "the first texture of the process";
    Texture second;
    EXPECT_EQ(StateAccess::cacheId(second), 2u);
    ASSERT_TRUE(first.create(4, 4));
    EXPECT_EQ(StateAccess::cacheId(first), 3u);
    const Image image = qv::test::patternImage(4, 4);
    first.update(image);
    EXPECT_EQ(StateAccess::cacheId(first), 4u);
    ASSERT_TRUE(second.loadFromImage(image, IntRect(1, 1, 2, 2)));
    EXPECT_EQ(StateAccess::cacheId(second), 5u) << "a clipped load takes only create's id";
    ASSERT_TRUE(second.loadFromImage(image));
    // Create takes 6 and the update that fills the storage takes 7.
    EXPECT_EQ(StateAccess::cacheId(second), 7u) << "a whole load takes create's and update's";
    ErrCapture capture;
    EXPECT_FALSE(first.create(0, 0));
    // The failed create takes no id, so first keeps the 4 from its update.
    EXPECT_EQ(StateAccess::cacheId(first), 4u);
}

// Three textures are destroyed, but only the created one has a name to release.
TEST(TextureLifetime, DestroyingAnUncreatedTextureMakesNoOpenGlCall)
{
    unsigned int name = 0;
    {
        Texture never;
        Texture failed;
        ErrCapture capture;
        EXPECT_FALSE(failed.create(0, 1));
        Texture created;
        ASSERT_TRUE(created.create(2, 2));
        name = created.getNativeHandle();
        ASSERT_NE(name, 0u);
        // Reset as the last step in the block, so that the log holds only what the destructors do.
        glCallSpy().reset();
    }
    EXPECT_EQ(qv::test::callLog().count("glDeleteTextures"), 1);
    EXPECT_EQ(qv::test::deletedTextures(), std::vector<unsigned int>{name});
}

TEST(TextureParameters, SmoothAndRepeatedChangeAnExistingTextureAtOnce)
{
    const bool edgeClamp = !edgeClampMissing();
    Texture texture;
    Texture other;
    ASSERT_TRUE(texture.create(4, 4));
    ASSERT_TRUE(other.create(4, 4));
    // Another texture is bound, so that the checks can tell whether the setters put back the
    // binding they had to change.
    Texture::bind(&other);

    ErrCapture capture;
    texture.setSmooth(true);
    texture.setRepeated(true);
    EXPECT_TRUE(texture.isSmooth());
    EXPECT_TRUE(texture.isRepeated());
    qv::test::TextureStorage storage = readTexture(texture);
    EXPECT_EQ(storage.magFilter, GL_LINEAR);
    EXPECT_EQ(storage.minFilter, GL_LINEAR);
    EXPECT_EQ(storage.wrapS, GL_REPEAT);
    EXPECT_EQ(storage.wrapT, GL_REPEAT);
    EXPECT_EQ(qv::test::currentTextureBinding(), static_cast<int>(other.getNativeHandle())) << "binding restored";

    texture.setSmooth(false);
    texture.setRepeated(false);
    storage = readTexture(texture);
    EXPECT_EQ(storage.magFilter, GL_NEAREST);
    EXPECT_EQ(storage.minFilter, GL_NEAREST);
    // Switching repeating off again must choose the same clamp mode as create does, including the
    // fallback.
    EXPECT_EQ(storage.wrapS, edgeClamp ? GL_CLAMP_TO_EDGE : GL_CLAMP);
    EXPECT_EQ(qv::test::currentTextureBinding(), static_cast<int>(other.getNativeHandle()));

    // Set before the first create, they shape it.
    Texture later;
    later.setSmooth(true);
    later.setRepeated(true);
    ASSERT_TRUE(later.create(2, 2));
    EXPECT_EQ(readTexture(later).minFilter, GL_LINEAR);
    EXPECT_EQ(readTexture(later).wrapT, GL_REPEAT);
}

// The whole round trip must be exact: all 30 * 20 * 4 = 2400 bytes come back, without the padding
// of rounded-up storage.
TEST(TextureCopy, ReadsTheTexturesPixelsBackIntoAnImage)
{
    const Image image = qv::test::patternImage(30, 20);
    Texture texture;
    ASSERT_TRUE(texture.loadFromImage(image));
    const Image copy = texture.copyToImage();
    ASSERT_EQ(copy.getSize(), Vector2u(30, 20));
    EXPECT_EQ(std::vector<std::uint8_t>(copy.getPixels(), copy.getPixels() + 30 * 20 * 4),
              std::vector<std::uint8_t>(image.getPixels(), image.getPixels() + 30 * 20 * 4));

    ErrCapture capture;
    // A texture never created gives an empty image and writes nothing.
    EXPECT_EQ(Texture().copyToImage().getSize(), Vector2u(0, 0));
    EXPECT_EQ(capture.text(), "");
}

// With no window the work runs on the shared context, which the thread lets
// go again; with a window's context current, that context serves and stays.
void exerciseTexture()
{
    const Image image = qv::test::patternImage(40, 30);
    Texture texture;
    // The texture holds 20 x 10 pixels of the image, starting at (5, 5).
    ASSERT_TRUE(texture.loadFromImage(image, IntRect(5, 5, 20, 10)));
    // The update reads its 4 x 4 block as sixteen consecutive pixels, so it takes pixels (0, 0) to
    // (15, 0) of the image and not a square of it.
    texture.update(image.getPixels(), 4, 4, 0, 0);
    texture.setSmooth(true);
    Texture::bind(&texture, Texture::Pixels);
    Texture::bind(nullptr);
    const Image copy = texture.copyToImage();
    ASSERT_EQ(copy.getSize(), Vector2u(20, 10));
    // Texel (10, 5) of the area is pixel (15, 10) of the image.
    const std::uint8_t* texel = copy.getPixels() + 4 * (5 * 20 + 10);
    EXPECT_EQ(std::vector<std::uint8_t>(texel, texel + 4), qv::test::patternPixel(15, 10));
    // The update put the image's first row into the top-left block.
    EXPECT_EQ(std::vector<std::uint8_t>(copy.getPixels() + 4 * 21, copy.getPixels() + 4 * 22),
              qv::test::patternPixel(5, 0));
}

// After the work the thread must have no context current, as before it; one left behind would stay
// tied to this thread.
TEST(TextureContexts, WorkWithNoWindowAndLeaveNoContextCurrent)
{
    ErrCapture capture;
    exerciseTexture();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(capture.lines(), edgeClampWarning());
}

// The same work must neither replace the window's context nor release it, since the caller goes on
// drawing with it.
TEST(TextureContexts, WorkWithAWindowContextAndLeaveItCurrent)
{
    qv::test::PaneWindow pane;
    const HGLRC windowContext = wglGetCurrentContext();
    ASSERT_NE(windowContext, nullptr);

    ErrCapture capture;
    exerciseTexture();
    EXPECT_EQ(wglGetCurrentContext(), windowContext);
    // The size query needs a context too, and the check below makes sure that it also leaves the
    // window's one current.
    EXPECT_EQ(Texture::getMaximumSize(), Texture::getMaximumSize());
    EXPECT_EQ(wglGetCurrentContext(), windowContext);
    EXPECT_EQ(capture.lines(), edgeClampWarning());
}
} // namespace

namespace
{
// An image that keeps its 4 x 4 size without pixels, as a failed reload leaves it.
Image imageWithoutPixels()
{
    Image image = qv::test::patternImage(4, 4);
    // Takes in the load failure line, so it does not reach the capture of the calling test.
    ErrCapture quiet;
    // EXPECT is used because ASSERT can only return from a function without a result.
    EXPECT_FALSE(image.loadFromFile("fixtures/none.bmp"));
    EXPECT_EQ(image.getSize(), Vector2u(4, 4));
    return image;
}

// The areas stand for the whole image, one that covers it after clipping, and a part inside it.
// The missing pixels must be noticed before create runs, or the loaded texture would lose its
// picture and take a new id.
TEST(TextureLoad, RefusesAnImageWithASizeButNoPixels)
{
    const Image image = imageWithoutPixels();
    for (const IntRect& area : {IntRect(0, 0, 0, 0), IntRect(-1, -1, 10, 10), IntRect(1, 1, 2, 2)})
    {
        SCOPED_TRACE(testing::Message() << "area " << area.left << "," << area.top << "," << area.width << ","
                                        << area.height);
        Texture fresh;
        Texture loaded;
        ASSERT_TRUE(loaded.loadFromImage(qv::test::patternImage(3, 2)));
        const std::uint64_t id = StateAccess::cacheId(loaded);

        ErrCapture capture;
        EXPECT_FALSE(fresh.loadFromImage(image, area));
        EXPECT_FALSE(loaded.loadFromImage(image, area));
        // One line for each of the two textures.
        EXPECT_EQ(capture.lines(), std::vector<std::string>(2, "Trying to access the pixels of an empty image"));
        EXPECT_EQ(fresh.getNativeHandle(), 0u);
        EXPECT_EQ(fresh.getSize(), Vector2u(0, 0));
        EXPECT_EQ(loaded.getSize(), Vector2u(3, 2));
        EXPECT_EQ(StateAccess::cacheId(loaded), id);
        expectHoldsImageArea(loaded, qv::test::patternImage(3, 2), 0, 0);
    }
}

// Mesa gives any storage up to its maximum size, so the spy refuses the
// allocations here, as a driver short of memory does.
TEST(TextureCreate, FailsWhenTheDriverRefusesTheStorage)
{
    Texture texture;
    // An existing picture is needed to show that create makes the new storage without giving up
    // the old one.
    ASSERT_TRUE(texture.loadFromImage(qv::test::patternImage(5, 3)));
    const std::uint64_t id = StateAccess::cacheId(texture);
    Texture fresh;

    ErrCapture capture;
    // One refusal for each create below. The count is 0 afterwards only if both calls reached the
    // driver.
    glCallSpy().storageRefusals = 2;
    EXPECT_FALSE(texture.create(3000, 2000));
    EXPECT_FALSE(fresh.create(100, 7));
    EXPECT_EQ(glCallSpy().storageRefusals, 0);
    // Like tooHighLine, this gives the storage size: 3000 x 2000 is reported as 4096x2048 when
    // only powers of two are allowed.
    auto refusedLine = [](std::uint32_t width, std::uint32_t height) {
        return "Failed to create texture, the driver refused its storage (" + std::to_string(storageSize(width)) + "x" +
               std::to_string(storageSize(height)) + ")";
    };
    EXPECT_EQ(capture.lines(), std::vector<std::string>({refusedLine(3000, 2000), refusedLine(100, 7)}));

    EXPECT_EQ(texture.getSize(), Vector2u(5, 3));
    EXPECT_EQ(StateAccess::cacheId(texture), id);
    // Size and id alone would not show lost pixels, so the old picture is read back as well.
    expectHoldsImageArea(texture, qv::test::patternImage(5, 3), 0, 0);
    EXPECT_EQ(fresh.getNativeHandle(), 0u);
    EXPECT_EQ(fresh.getSize(), Vector2u(0, 0));

    // The next allocation the driver can give succeeds as usual.
    EXPECT_TRUE(fresh.create(16, 16));
}

// Storage rounded up to powers of two holds, in its first column and row past
// the texture, copies of the texture's last column and row, so that linear
// filtering along those edges reads what exact-size storage would give.
void expectPaddingRepeatsTheEdges(const Texture& texture)
{
    const qv::test::TextureStorage storage = readTexture(texture);
    const int width = static_cast<int>(texture.getSize().x);
    const int height = static_cast<int>(texture.getSize().y);
    auto texelAt = [&](int x, int y) {
        return std::vector<std::uint8_t>(storage.pixel(x, y), storage.pixel(x, y) + 4);
    };
    // A side stored at its exact size has no padding and is not checked. A 5 x 3 texture in 8 x 4
    // storage must have column 5 equal to column 4 and row 3 equal to row 2.
    if (storage.width > width)
    {
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(texelAt(width, y), texelAt(width - 1, y)) << "padding column, row " << y;
    }
    if (storage.height > height)
    {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(texelAt(x, height), texelAt(x, height - 1)) << "padding row, column " << x;
    }
    // Linear filtering at the corner mixes four texels, one of them diagonally past the texture,
    // so for 5 x 3 texel (5, 3) must repeat (4, 2).
    if (storage.width > width && storage.height > height)
    {
        ASSERT_EQ(texelAt(width, height), texelAt(width - 1, height - 1)) << "padding corner";
    }
}

// fill puts a picture into an empty texture. It is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct PaddingCase
{
    const char* name;
    void (*fill)(Texture& texture);
};

void PrintTo(const PaddingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TexturePadding : public testing::TestWithParam<PaddingCase>
{
};

TEST_P(TexturePadding, RepeatsTheLastColumnAndRow)
{
    Texture texture;
    GetParam().fill(texture);
    // Makes sure that the storage has the expected width; otherwise the padding check could pass
    // by finding no padding.
    ASSERT_EQ(readTexture(texture).width, static_cast<int>(storageSize(texture.getSize().x)));
    expectPaddingRepeatsTheEdges(texture);
}

// Sixteen white RGBA pixels. The pattern has no white pixel in the small images updated here, so
// padding left over from the load is told apart from padding renewed by the update.
const std::uint8_t whiteBlock[4 * 4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The corner area is clipped to 11 x 10 and stored as 16 x 16. On the 5 x 3 texture, the updates
// change the last column, the last row and both together with the corner, where the padding must
// follow. The 2 x 2 block at (1, 0) touches no edge, so the padding must stay as loaded.
INSTANTIATE_TEST_SUITE_P(
    Uploads, TexturePadding,
    testing::Values(PaddingCase{"wholeImage",
                                [](Texture& t) { ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(5, 3))); }},
                    PaddingCase{"imageArea",
                                [](Texture& t) {
                                    ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(40, 30), IntRect(7, 4, 9, 5)));
                                }},
                    PaddingCase{"areaAtTheImageCorner",
                                [](Texture& t) {
                                    ASSERT_TRUE(
                                        t.loadFromImage(qv::test::patternImage(40, 30), IntRect(29, 20, 20, 20)));
                                }},
                    PaddingCase{"updateOfTheLastColumn",
                                [](Texture& t) {
                                    ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(5, 3)));
                                    t.update(whiteBlock, 1, 2, 4, 0);
                                }},
                    PaddingCase{"updateOfTheLastRow",
                                [](Texture& t) {
                                    ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(5, 3)));
                                    t.update(whiteBlock, 3, 1, 1, 2);
                                }},
                    PaddingCase{"updateOfTheCorner",
                                [](Texture& t) {
                                    ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(5, 3)));
                                    t.update(whiteBlock, 2, 2, 3, 1);
                                }},
                    PaddingCase{"updateInside",
                                [](Texture& t) {
                                    ASSERT_TRUE(t.loadFromImage(qv::test::patternImage(5, 3)));
                                    t.update(whiteBlock, 2, 2, 1, 0);
                                }}),
    qv::test::CaseName());

// Returned by value, so its callers also test that a texture survives leaving a function.
Texture loadedTexture(std::uint32_t width, std::uint32_t height)
{
    Texture texture;
    EXPECT_TRUE(texture.loadFromImage(qv::test::patternImage(width, height)));
    return texture;
}

TEST(TextureMove, TakesTheTextureAndLeavesAnEmptyOneBehind)
{
    // Returned by value and grown in a vector, each keeps its picture.
    std::vector<Texture> textures;
    // Widths from 1 to 5 make the textures distinguishable, so one that ended up in the wrong
    // place would show.
    for (std::uint32_t i = 1; i <= 5; ++i)
        textures.push_back(loadedTexture(i, 2));
    for (std::uint32_t i = 1; i <= 5; ++i)
    {
        ASSERT_EQ(textures[i - 1].getSize(), Vector2u(i, 2));
        expectHoldsImageArea(textures[i - 1], qv::test::patternImage(i, 2), 0, 0);
    }

    // A move carries the name, id and settings over unchanged. Keeping the id is right because the
    // contents stay the same.
    Texture source = loadedTexture(3, 3);
    source.setSmooth(true);
    const unsigned int name = source.getNativeHandle();
    const std::uint64_t id = StateAccess::cacheId(source);
    Texture moved(std::move(source));
    EXPECT_EQ(moved.getNativeHandle(), name);
    EXPECT_EQ(StateAccess::cacheId(moved), id);
    EXPECT_TRUE(moved.isSmooth());

    // The empty one has an id of its own, so a render target never takes it
    // for the moved texture.
    EXPECT_EQ(source.getNativeHandle(), 0u);
    EXPECT_EQ(source.getSize(), Vector2u(0, 0));
    EXPECT_FALSE(source.isSmooth());
    EXPECT_NE(StateAccess::cacheId(source), id);
    EXPECT_TRUE(source.create(2, 2)) << "a moved-from texture can be used again";

    // Assigning releases the texture held before.
    Texture target = loadedTexture(4, 4);
    const unsigned int replaced = target.getNativeHandle();
    // Cleared after the loads, so the log holds only what the assignment deletes: the name target
    // had before.
    glCallSpy().reset();
    target = std::move(moved);
    EXPECT_EQ(qv::test::deletedTextures(), std::vector<unsigned int>{replaced});
    EXPECT_EQ(target.getNativeHandle(), name);
    expectHoldsImageArea(target, qv::test::patternImage(3, 3), 0, 0);

    // Destroying the moved-from texture makes no OpenGL call.
    glCallSpy().reset();
    {
        // The name now belongs to gone alone. Assigning an empty texture to the moved-from target
        // deletes nothing, and the end of the block deletes the name exactly once.
        Texture gone(std::move(target));
        target = Texture();
    }
    EXPECT_EQ(qv::test::deletedTextures(), std::vector<unsigned int>{name});
}
} // namespace
