// Mipmaps on the real driver: a smooth texture drawn at 1/2, 1/4 and 1/8 of
// its size shows the box-filtered average of the texels each pixel covers,
// computed here from the texels; without mipmaps (or after an update drops
// them) it shows a few texels' blend instead.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/Sprite.hpp>

#include <cmath>
#include <cstdio>

namespace
{
using namespace qv;
using namespace qv::test;

constexpr unsigned int Size = 64;

// Texels of high frequency: neighbours differ by up to the whole range.
std::vector<std::uint8_t> noisyTexels()
{
    std::vector<std::uint8_t> texels;
    std::uint32_t state = 12345;
    for (unsigned int i = 0; i < Size * Size * 4; ++i)
    {
        state = state * 1103515245u + 12345u;
        texels.push_back(i % 4 == 3 ? 255 : static_cast<std::uint8_t>(state >> 24));
    }
    return texels;
}

// The average of the factor x factor block of texels that pixel (x, y) of
// the texture drawn at 1/factor covers.
Color boxAverage(const std::vector<std::uint8_t>& texels, unsigned int factor, unsigned int x, unsigned int y)
{
    double sum[3] = {0, 0, 0};
    for (unsigned int ty = y * factor; ty < (y + 1) * factor; ++ty)
        for (unsigned int tx = x * factor; tx < (x + 1) * factor; ++tx)
            for (int c = 0; c < 3; ++c)
                sum[c] += texels[4 * (ty * Size + tx) + c];
    const double count = factor * factor;
    return Color(static_cast<std::uint8_t>(std::lround(sum[0] / count)),
                 static_cast<std::uint8_t>(std::lround(sum[1] / count)),
                 static_cast<std::uint8_t>(std::lround(sum[2] / count)), 255);
}

class MipmapTest : public RenderWindowTest
{
protected:
    // The largest channel difference from the box average over the pixels
    // of the texture drawn at 1/factor from the top-left corner.
    int largestError(unsigned int factor)
    {
        m_window->clear(Color(0, 0, 0, 255));
        Sprite sprite(m_texture);
        sprite.setScale(1.f / static_cast<float>(factor), 1.f / static_cast<float>(factor));
        m_window->draw(sprite);
        const Image picture = m_window->capture();
        int largest = 0;
        for (unsigned int y = 0; y < Size / factor; ++y)
            for (unsigned int x = 0; x < Size / factor; ++x)
                largest = std::max(largest, colorDistance(pixelAt(picture, x, y), boxAverage(m_texels, factor, x, y)));
        return largest;
    }

    void SetUp() override
    {
        RenderWindowTest::SetUp();
        ASSERT_TRUE(m_texture.create(Size, Size));
        m_texture.update(m_texels.data(), Size, Size, 0, 0);
        m_texture.setSmooth(true);
    }

    const std::vector<std::uint8_t> m_texels = noisyTexels();
    Texture m_texture;
};

TEST_F(MipmapTest, SmallDrawsShowTheBoxFilteredTexels)
{
    int plain[4] = {};
    for (unsigned int factor : {2u, 4u, 8u})
        plain[factor / 4 + 1] = largestError(factor);

    ASSERT_TRUE(m_texture.generateMipmap());
    for (unsigned int factor : {2u, 4u, 8u})
    {
        const int error = largestError(factor);
        std::printf("1/%u: largest error %d levels with mipmaps, %d without\n", factor, error, plain[factor / 4 + 1]);
        // Each level rounds once more: a level per halving at most.
        EXPECT_LE(error, 3) << "at 1/" << factor;
        // At 1/2 one bilinear sample is the box average anyway.
        if (factor > 2)
        {
            EXPECT_GE(plain[factor / 4 + 1], 40) << "without mipmaps at 1/" << factor << " the test shows nothing";
        }
    }
}

// New pixels make the levels stale: an update drops them (generateMipmap
// builds them again), and a texture never created has none to build.
TEST_F(MipmapTest, UpdatesDropTheLevelsAndCreationComesFirst)
{
    ASSERT_TRUE(m_texture.generateMipmap());
    ASSERT_LE(largestError(4), 3);
    m_texture.update(m_texels.data(), Size, Size, 0, 0);
    EXPECT_GE(largestError(4), 40) << "the levels were not dropped";
    ASSERT_TRUE(m_texture.generateMipmap());
    m_texture.setSmooth(false);
    m_texture.setSmooth(true);
    EXPECT_LE(largestError(4), 3) << "setSmooth keeps the levels";

    ErrCapture capture;
    Texture never;
    EXPECT_FALSE(never.generateMipmap());
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"Failed to generate mipmaps: the texture has not been created"});
}
} // namespace
