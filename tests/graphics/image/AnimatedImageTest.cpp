// Animated GIFs: every frame as it shows, each disposal applied, with its
// delay; the frame limit; other pictures as one frame. The files are made
// here, frame by frame, and the expected pixels worked out by hand.
#include <qova/graphics/AnimatedImage.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

enum Index : std::uint8_t
{
    Black,
    Red,
    Green,
    Blue
};

void add16(Bytes& bytes, std::uint32_t value)
{
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

// LZW data of code size 2 (3-bit codes): a clear code before every two
// pixels, so that the code table never grows past 3 bits.
Bytes lzw(const Bytes& indices)
{
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 0; i < indices.size(); ++i)
    {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    Bytes packed((codes.size() * 3 + 7) / 8, 0);
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (int bit = 0; bit < 3; ++bit)
            if (codes[i] >> bit & 1)
                packed[(3 * i + bit) / 8] |= static_cast<std::uint8_t>(1 << ((3 * i + bit) % 8));
    Bytes data = {2, static_cast<std::uint8_t>(packed.size())};
    data.insert(data.end(), packed.begin(), packed.end());
    data.push_back(0);
    return data;
}

struct GifFrame
{
    int disposal; // 0 none, 1 keep, 2 restore what was beneath, 3 restore the frame before
    int delay;    // hundredths of a second
    int transparent; // an index, or -1
    std::uint32_t x, y, width, height;
    Bytes indices;
};

// A GIF of a width x height screen with the palette black, red, green, blue.
Bytes gif(std::uint32_t width, std::uint32_t height, const std::vector<GifFrame>& frames, Index background = Black)
{
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    add16(file, width);
    add16(file, height);
    file.insert(file.end(), {0x81, background, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    for (const GifFrame& f : frames)
    {
        file.insert(file.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(f.disposal << 2 | (f.transparent >= 0))});
        add16(file, static_cast<std::uint32_t>(f.delay));
        file.insert(file.end(), {static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0), 0, 0x2C});
        for (std::uint32_t value : {f.x, f.y, f.width, f.height})
            add16(file, value);
        file.push_back(0);
        const Bytes data = lzw(f.indices);
        file.insert(file.end(), data.begin(), data.end());
    }
    file.push_back(0x3B);
    return file;
}

// Two pixels, left and right, as RGBA.
Bytes pixels(Index left, Index right)
{
    const std::uint8_t rgb[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    return {rgb[left][0], rgb[left][1], rgb[left][2], 255, rgb[right][0], rgb[right][1], rgb[right][2], 255};
}

Bytes frameBytes(const qv::AnimatedImage& animation, std::size_t index)
{
    const qv::Image& frame = animation.getFrame(index);
    const std::uint8_t* p = frame.getPixels();
    return p ? Bytes(p, p + 4 * frame.getSize().x * frame.getSize().y) : Bytes();
}

// Five frames on a 2 x 1 screen, one for each way a frame leaves the screen.
const std::vector<GifFrame> fiveFrames = {
    {1, 5, -1, 0, 0, 2, 1, {Red, Red}},  // kept
    {2, 10, -1, 0, 0, 1, 1, {Green}},    // then restored to what was beneath: red
    {3, 0, -1, 1, 0, 1, 1, {Blue}},      // then restored to the frame before
    {0, 7, -1, 0, 0, 1, 1, {Green}},     // left as it is
    {0, 20, Blue, 0, 0, 2, 1, {Blue, Red}}, // blue is transparent here: green stays beneath
};

TEST(AnimatedImage, GivesEveryFrameWithItsDisposalAndDelay)
{
    const Bytes file = gif(2, 1, fiveFrames);
    qv::test::ErrCapture capture;
    qv::AnimatedImage animation;
    ASSERT_TRUE(animation.loadFromMemory(file.data(), file.size())) << capture.text();
    ASSERT_EQ(animation.getFrameCount(), 5u);
    EXPECT_EQ(animation.getSize(), qv::Vector2u(2, 1));
    const Bytes expected[] = {pixels(Red, Red), pixels(Green, Red), pixels(Red, Blue), pixels(Green, Red),
                              pixels(Green, Red)};
    const std::int64_t delays[] = {50, 100, 0, 70, 200};
    for (std::size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frameBytes(animation, i), expected[i]);
        EXPECT_EQ(animation.getDelay(i).asMilliseconds(), delays[i]);
    }
    EXPECT_EQ(animation.getFrame(5).getSize(), qv::Vector2u()) << "past the last frame: an empty image";

    qv::Image still;
    ASSERT_TRUE(still.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(Bytes(still.getPixels(), still.getPixels() + 8), expected[0]) << "an image is the first frame";
    EXPECT_EQ(capture.text(), "");
}

// Where the first image does not reach, the screen takes the background
// colour, in every frame built on it, as a still load gives it.
TEST(AnimatedImage, KeepsTheBackgroundColourWhereNoFrameDraws)
{
    const Bytes file = gif(2, 1, {{1, 5, -1, 0, 0, 1, 1, {Green}}, {1, 5, -1, 0, 0, 1, 1, {Blue}}}, Red);
    qv::AnimatedImage animation;
    ASSERT_TRUE(animation.loadFromMemory(file.data(), file.size()));
    ASSERT_EQ(animation.getFrameCount(), 2u);
    EXPECT_EQ(frameBytes(animation, 0), pixels(Green, Red));
    EXPECT_EQ(frameBytes(animation, 1), pixels(Blue, Red));
    qv::Image still;
    ASSERT_TRUE(still.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(Bytes(still.getPixels(), still.getPixels() + 8), pixels(Green, Red));
}

// The walk through the file counts the frames before any is decoded.
TEST(AnimatedImage, RefusesMoreFramesThanTheLimit)
{
    const Bytes file = gif(2, 1, fiveFrames);
    qv::AnimatedImage::setMaxFrames(4);
    qv::test::ErrCapture capture;
    qv::AnimatedImage animation;
    EXPECT_FALSE(animation.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(animation.getFrameCount(), 0u);
    qv::AnimatedImage::setMaxFrames(5);
    EXPECT_TRUE(animation.loadFromMemory(file.data(), file.size()));
    qv::AnimatedImage::setMaxFrames(1024);
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"Failed to load image from memory. Reason: Too many frames (5, limit 4)"});
}

// A frame the decoder cannot decode ends the animation, as in browsers; a
// file whose first frame fails is refused as an image is.
TEST(AnimatedImage, EndsAtAFrameItCannotDecode)
{
    std::vector<GifFrame> frames(fiveFrames.begin(), fiveFrames.begin() + 3);
    frames[2].x = 2; // outside the screen
    const Bytes file = gif(2, 1, frames);
    qv::test::ErrCapture capture;
    qv::AnimatedImage animation;
    ASSERT_TRUE(animation.loadFromMemory(file.data(), file.size()));
    EXPECT_EQ(animation.getFrameCount(), 2u);
    EXPECT_EQ(frameBytes(animation, 1), pixels(Green, Red));

    frames[0].x = 2;
    const Bytes broken = gif(2, 1, frames);
    EXPECT_FALSE(animation.loadFromMemory(broken.data(), broken.size()));
    EXPECT_EQ(animation.getFrameCount(), 0u);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to load image from memory. Reason: Corrupt GIF (an "
                                                        "image lies outside the logical screen)"});
}

// Any other picture is one frame that shows for no set time.
TEST(AnimatedImage, TakesAStillPictureAsOneFrame)
{
    qv::Image picture;
    picture.create(3, 2, qv::Color(10, 20, 30));
    const Bytes png = picture.saveToMemory("png");
    qv::AnimatedImage animation;
    ASSERT_TRUE(animation.loadFromMemory(png.data(), png.size()));
    ASSERT_EQ(animation.getFrameCount(), 1u);
    EXPECT_EQ(animation.getSize(), qv::Vector2u(3, 2));
    EXPECT_EQ(animation.getDelay(0), qv::Time::Zero);
    EXPECT_EQ(frameBytes(animation, 0), Bytes(picture.getPixels(), picture.getPixels() + 24));

    const Bytes single = gif(2, 1, {fiveFrames[0]});
    ASSERT_TRUE(animation.loadFromMemory(single.data(), single.size()));
    EXPECT_EQ(animation.getFrameCount(), 1u);
}
} // namespace
