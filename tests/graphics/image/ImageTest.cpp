/*
 * Checks how an Image gains, keeps and loses its pixels: by decoding files or memory, by being
 * created, copied and moved, and by calls that are refused. Tables of cases drive the
 * parameterised tests, and pixelAt and allPixels turn the raw RGBA bytes into colours to compare.
 * An ErrCapture gathers the error lines, so it has to exist before the call whose line is
 * expected. The pixel limit is shared by all images, and the test that changes it puts it back.
 */
#include <qova/graphics/Image.hpp>

#include "support/ErrCapture.hpp"
#include "support/SystemText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
using qv::Color;
using qv::Image;
using qv::Vector2u;
using qv::test::ErrCapture;

// The fixtures sit in fixtures/ beside the test's working folder; see
// fixtures/make-fixtures.sh for how each was made.
const std::string fixtures = "fixtures/";

Color pixelAt(const Image& image, unsigned x, unsigned y)
{
    // Rows follow each other without gaps, four bytes to a pixel: in a picture 4 wide, pixel (1,
    // 1) starts at byte 4 * (1 * 4 + 1) = 20. Nothing is checked here, so the image must have
    // pixels and the position must lie inside it.
    const std::uint8_t* p = image.getPixels() + 4 * (y * image.getSize().x + x);
    return Color(p[0], p[1], p[2], p[3]);
}

std::vector<Color> allPixels(const Image& image)
{
    std::vector<Color> pixels;
    // The top row comes first, the order in which the tables list their colours. A size with a
    // zero side gives an empty list without asking for the pixels.
    for (unsigned y = 0; y < image.getSize().y; ++y)
        for (unsigned x = 0; x < image.getSize().x; ++x)
            pixels.push_back(pixelAt(image, x, y));
    return pixels;
}

// Two rows of four, as the 4 x 2 fixtures show them. Alpha is left to the default of Color, which
// has to match the 255 given to files without alpha.
const std::vector<Color> colours = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
};

// A grey file arrives with its level in all three colour channels: 40 is expected as (40, 40, 40).
std::vector<Color> greyLevels(std::initializer_list<std::uint8_t> levels)
{
    std::vector<Color> result;
    for (std::uint8_t level : levels)
        result.emplace_back(level, level, level);
    return result;
}

// One picture and what it must decode to. The pixels are in row order and number width times
// height.
struct DecodeCase
{
    // Also the ending of the test's name, so it must be unique in its table and hold only letters
    // and digits.
    const char* name;
    const char* file;
    Vector2u size;
    std::vector<Color> pixels;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
// Without it a failing case would be shown as a dump of bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty on purpose: it only ties the parameter type to the tests that use it.
class ImageDecoding : public testing::TestWithParam<DecodeCase>
{
};

// Every format arrives as RGBA, with alpha 255 where the file has none.
TEST_P(ImageDecoding, ArrivesAsRgbaRowsTopToBottom)
{
    ErrCapture capture;
    Image image;
    ASSERT_TRUE(image.loadFromFile(fixtures + GetParam().file));
    EXPECT_EQ(image.getSize(), GetParam().size);

    const std::vector<Color> pixels = allPixels(image);
    // An ASSERT, because the loop below indexes the expected pixels by the same count.
    ASSERT_EQ(pixels.size(), GetParam().pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        // Compared one by one so that a failure names the pixel and its channels. The channels are
        // cast to int because a stream would print bytes as characters.
        const Color& actual = pixels[i];
        const Color& expected = GetParam().pixels[i];
        EXPECT_TRUE(actual == expected) << "pixel " << i << ": " << int(actual.r) << "," << int(actual.g) << ","
                                        << int(actual.b) << "," << int(actual.a);
    }
    // A load that succeeds must write nothing.
    EXPECT_EQ(capture.text(), "");
}

// The lambda turns each case's name into the last part of the test's name. In the alpha case blue
// stays 255 beside an alpha of 102, which shows that colours are not multiplied by alpha.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageDecoding,
    testing::Values(DecodeCase{"bmp", "colours.bmp", {4, 2}, colours},
                    DecodeCase{"tga", "colours.tga", {4, 2}, colours},
                    DecodeCase{"palettePng", "palette.png", {4, 2}, colours},
                    DecodeCase{"greyPng", "grey.png", {4, 2}, greyLevels({0, 40, 80, 120, 160, 200, 240, 255})},
                    DecodeCase{"alphaPng", "alpha.png", {2, 1}, {{255, 0, 0, 255}, {0, 0, 255, 102}}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// JPEG is lossy: the centre of each 8 x 8 block keeps its colour closely.
TEST(Image, DecodesJpegAsOpaqueRgba)
{
    Image image;
    ASSERT_TRUE(image.loadFromFile(fixtures + "blocks.jpg"));
    ASSERT_EQ(image.getSize(), Vector2u(16, 16));

    // The picture is two blocks by two, so 4 and 12 are the middles of the blocks on each axis,
    // away from the edges where neighbouring colours may bleed.
    const struct
    {
        unsigned x, y;
        Color colour;
    } blocks[] = {{4, 4, {255, 0, 0}}, {12, 4, {0, 255, 0}}, {4, 12, {0, 0, 255}}, {12, 12, {255, 255, 255}}};
    for (const auto& block : blocks)
    {
        const Color actual = pixelAt(image, block.x, block.y);
        EXPECT_NEAR(actual.r, block.colour.r, 8) << block.x << "," << block.y;
        EXPECT_NEAR(actual.g, block.colour.g, 8) << block.x << "," << block.y;
        EXPECT_NEAR(actual.b, block.colour.b, 8) << block.x << "," << block.y;
    }
    // Unlike the colours, alpha gets no tolerance, and it is checked on every pixel and not just
    // in the middles.
    for (const Color& pixel : allPixels(image))
        ASSERT_EQ(pixel.a, 255);
}

// A path that must fail to load, and the text expected after "Reason: ". The path is passed on
// unchanged, so the cases in the fixtures folder spell that folder out.
struct FailureCase
{
    const char* name;
    std::string path;
    std::string reason;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageLoadFailure : public testing::TestWithParam<FailureCase>
{
};

// The path is written exactly as the caller gave it.
TEST_P(ImageLoadFailure, WritesThePathAndTheDecodersReason)
{
    ErrCapture capture;
    Image image;
    EXPECT_FALSE(image.loadFromFile(GetParam().path));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to load image \"" + GetParam().path +
                                                        "\". Reason: " + GetParam().reason});
    // The image was new, so its size is still zero; a failed load over an earlier picture behaves
    // differently and has its own test below.
    EXPECT_EQ(image.getSize(), Vector2u(0, 0));
}

// The folder relative paths are resolved against, as the line gives it.
std::string relativeToHere()
{
    // The folder is read when the table of cases is built, so the working folder must not change
    // between then and the test's run.
    return " (relative to " + std::filesystem::current_path().u8string() + ")";
}

using qv::test::systemErrorText;
// Two different system errors: this one is for a missing file in a folder that exists, the next
// for a path whose folder or drive is missing. Both must stay above the table that uses them.
const std::string noFile = "Unable to open file: " + systemErrorText(qv::test::fileNotFound);
const std::string noPath = "Unable to open file: " + systemErrorText(qv::test::pathNotFound);

// The system's reason, and for a relative path the folder it was taken in.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageLoadFailure,
    testing::Values(FailureCase{"missingRelative", "fixtures/image1.jpg", noFile + relativeToHere()},
                    FailureCase{"missingFolder", "resources/image1.jpg", noPath + relativeToHere()},
                    FailureCase{"missingDotted", "./fixtures/../fixtures/none.png", noFile + relativeToHere()},
                    FailureCase{"missingAbsolute", std::filesystem::current_path().u8string() + "\\none.png", noFile},
                    FailureCase{"missingDrive", "Q:\\no-such-drive\\image.png", noPath},
                    FailureCase{"directory", "fixtures",
                                "Unable to open file: " + systemErrorText(qv::test::accessDenied) + relativeToHere()},
                    FailureCase{"emptyPath", "", "Unable to open file: the path is empty"},
                    FailureCase{"notAnImage", "fixtures/corrupt.png", "Image not of any known type, or corrupt"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(Image, FailedLoadAfterAGoodOneKeepsTheSizeAndEmptiesThePixels)
{
    Image image;
    ASSERT_TRUE(image.loadFromFile(fixtures + "colours.bmp"));
    // Makes sure there is a size to keep, or the check after the failed load would prove little.
    ASSERT_EQ(image.getSize(), Vector2u(4, 2));

    ErrCapture capture;
    EXPECT_FALSE(image.loadFromFile(fixtures + "missing.bmp"));
    EXPECT_EQ(image.getSize(), Vector2u(4, 2));
    EXPECT_EQ(image.getPixels(), nullptr);
    // Two lines in the order of the calls: the failed load writes the first and getPixels the
    // second. Asking for the size writes nothing.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Failed to load image \"fixtures/missing.bmp\". Reason: " +
                                                             noFile + relativeToHere(),
                                                         "Trying to access the pixels of an empty image"}));
}

TEST(Image, CopiesOwnTheirPixelsWhetherLoadedOrCreated)
{
    Image loaded;
    ASSERT_TRUE(loaded.loadFromFile(fixtures + "colours.bmp"));
    // Taken as plain colours, so it stays valid whatever later happens to the image.
    const std::vector<Color> original = allPixels(loaded);

    Image copy(loaded);
    EXPECT_EQ(copy.getSize(), loaded.getSize());
    // Different addresses show that the copy has its own buffer; equal contents alone would also
    // hold for a shared one.
    EXPECT_NE(copy.getPixels(), loaded.getPixels());
    EXPECT_EQ(allPixels(copy), original);

    // Replacing the source leaves the copy as it was, and assignment copies too.
    loaded.create(1, 1, Color(9, 9, 9));
    EXPECT_EQ(allPixels(copy), original);
    loaded = copy;
    EXPECT_EQ(allPixels(loaded), original);

    // A failed load keeps its size without pixels, and so does its copy.
    ErrCapture capture;
    ASSERT_FALSE(loaded.loadFromFile(fixtures + "missing.bmp"));
    // Copying has to cope with a size of 4 x 2 and no buffer behind it. Going by the size alone
    // would read 32 bytes from a null pointer.
    const Image emptied(loaded);
    EXPECT_EQ(emptied.getSize(), Vector2u(4, 2));
    EXPECT_EQ(emptied.getPixels(), nullptr);

    Image moved(std::move(copy));
    EXPECT_EQ(allPixels(moved), original);
}

// Moves hand the pixels over without copying them and leave the source
// empty, so that images live in vectors and come back from functions.
TEST(Image, MovesLeaveTheSourceEmpty)
{
    Image loaded;
    ASSERT_TRUE(loaded.loadFromFile(fixtures + "colours.bmp"));
    const std::vector<Color> original = allPixels(loaded);
    // Noted before the move: finding the same address in the new image proves that the buffer was
    // handed over and not copied.
    const std::uint8_t* pixels = loaded.getPixels();

    ErrCapture capture;
    Image constructed(std::move(loaded));
    EXPECT_EQ(constructed.getPixels(), pixels);
    // Reading a moved-from image is intended here. Image promises an empty one, which is more than
    // the language asks of a moved-from object.
    EXPECT_EQ(loaded.getSize(), Vector2u(0, 0));
    EXPECT_EQ(loaded.getPixels(), nullptr);

    Image assigned;
    // Gives the target pixels of its own first, so the assignment has to replace a picture and not
    // just fill an empty image.
    assigned.create(2, 2, Color(1, 2, 3));
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getSize(), Vector2u(4, 2));
    EXPECT_EQ(allPixels(assigned), original);
    EXPECT_EQ(constructed.getSize(), Vector2u(0, 0));
    EXPECT_EQ(constructed.getPixels(), nullptr);

    // No space is reserved, so the vector has to move the images it already holds as it grows, and
    // each must come through with its pixels.
    std::vector<Image> images;
    for (std::uint32_t i = 1; i <= 6; ++i)
    {
        Image image;
        image.create(i, 1, Color(static_cast<std::uint8_t>(i), 0, 0));
        images.push_back(std::move(image));
    }
    for (std::uint32_t i = 1; i <= 6; ++i)
    {
        EXPECT_EQ(images[i - 1].getSize(), Vector2u(i, 1));
        // Image i is i pixels wide and filled with red i. Byte 4 * (i - 1) is the red of its last
        // pixel: for i = 3 that is byte 8.
        EXPECT_EQ(images[i - 1].getPixels()[4 * (i - 1)], i);
    }
    // The two lines come from the two questions to emptied sources above; the moves and the vector
    // add none.
    EXPECT_EQ(capture.lines(), std::vector<std::string>(2, "Trying to access the pixels of an empty image"));
}

TEST(Image, EmptyImageHasNoPixels)
{
    ErrCapture capture;
    const Image image;
    EXPECT_EQ(image.getSize(), Vector2u(0, 0));
    EXPECT_EQ(image.getPixels(), nullptr);
    // Asked a second time on purpose: each call writes its own line, not just the first.
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(capture.lines(), std::vector<std::string>(2, "Trying to access the pixels of an empty image"));
}

TEST(Image, CreateFillsWithAColourOrCopiesPixels)
{
    Image filled;
    filled.create(3, 2, Color(10, 20, 30, 40));
    EXPECT_EQ(filled.getSize(), Vector2u(3, 2));
    EXPECT_EQ(allPixels(filled), std::vector<Color>(6, Color(10, 20, 30, 40)));

    // Eight bytes make two pixels of four channels, taken in the order red, green, blue, alpha.
    const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image copied;
    copied.create(2, 1, pixels);
    EXPECT_EQ(allPixels(copied), (std::vector<Color>{{1, 2, 3, 4}, {5, 6, 7, 8}}));

    // Creating again replaces size and pixels; a zero dimension empties.
    copied.create(0, 7, Color(1, 1, 1));
    EXPECT_EQ(copied.getSize(), Vector2u(0, 0));
    // Only keeps the line that getPixels writes next out of the test's output; its text is checked
    // in other tests.
    ErrCapture capture;
    EXPECT_EQ(copied.getPixels(), nullptr);
    // The null pointer selects the overload that copies pixels. With nothing to copy the image
    // becomes empty, even though it held a picture before.
    filled.create(5, 5, nullptr);
    EXPECT_EQ(filled.getSize(), Vector2u(0, 0));
}

// The source of a copy may lie inside the image's own pixels: a part of
// them, or all of them. The pixels are large enough that the released
// block goes back to the system, so reading it after the release faults.
TEST(Image, CreateCopiesPixelsFromInsideItsOwnBuffer)
{
    // Four bytes for each of 1024 x 1024 pixels make 4 MiB.
    const std::uint32_t width = 1024, height = 1024;
    std::vector<std::uint8_t> source(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 131 + i / 4096);

    Image image;
    image.create(width, height, source.data());
    // The lower half, as a picture of its own.
    image.create(width, height / 2, image.getPixels() + source.size() / 2);
    // Half the bytes, 2,097,152, is where row 512 starts (512 * 1024 * 4), so the source was
    // exactly the last 512 rows of the buffer being replaced.
    ASSERT_EQ(image.getSize(), Vector2u(width, height / 2));
    EXPECT_TRUE(std::equal(source.begin() + source.size() / 2, source.end(), image.getPixels()));

    // Its whole self again.
    image.create(width, height / 2, image.getPixels());
    // Here source and destination are the same size and the source is the buffer's very start, so
    // the contents must not change.
    EXPECT_TRUE(std::equal(source.begin() + source.size() / 2, source.end(), image.getPixels()));
}

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    // A missing file gives an empty vector, which the callers have to check for if they need to
    // tell it from a picture that fails to decode.
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ImageFromMemory : public testing::TestWithParam<DecodeCase>
{
};

// A file's bytes in memory give the picture the file gives.
TEST_P(ImageFromMemory, GivesThePictureOfTheFile)
{
    ErrCapture capture;
    const std::vector<std::uint8_t> bytes = fileBytes(fixtures + GetParam().file);
    // Tells a missing fixture apart from a decoding failure.
    ASSERT_FALSE(bytes.empty());
    Image image;
    ASSERT_TRUE(image.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(image.getSize(), GetParam().size);
    EXPECT_EQ(allPixels(image), GetParam().pixels);
    EXPECT_EQ(capture.text(), "");
}

// No name or format is passed with the bytes, so the decoder has to recognise each kind from its
// content. That is hardest for TGA, which has no signature at its start.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageFromMemory,
    testing::Values(DecodeCase{"bmp", "colours.bmp", {4, 2}, colours},
                    DecodeCase{"tga", "colours.tga", {4, 2}, colours},
                    DecodeCase{"palettePng", "palette.png", {4, 2}, colours},
                    DecodeCase{"alphaPng", "alpha.png", {2, 1}, {{255, 0, 0, 255}, {0, 0, 255, 102}}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// A plain test may share the fixture's name: the parameterised ones are registered under the
// prefix Fixtures/, so the two suites stay apart.
TEST(ImageFromMemory, RefusesNoDataAndDamagedDataWithALine)
{
    Image image;
    // Starts from a loaded picture, so that the checks at the end can see what the refused loads
    // do to it.
    ASSERT_TRUE(image.loadFromFile(fixtures + "colours.bmp"));
    const std::vector<std::uint8_t> corrupt = fileBytes(fixtures + "corrupt.png");
    // A valid address to pass with a size of 0, so that the null pointer and the zero size are
    // each tested alone.
    const std::uint8_t byte = 0;

    ErrCapture capture;
    EXPECT_FALSE(image.loadFromMemory(nullptr, 10));
    EXPECT_FALSE(image.loadFromMemory(&byte, 0));
    EXPECT_FALSE(image.loadFromMemory(corrupt.data(), corrupt.size()));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Failed to load image from memory. Reason: No data (null pointer or zero size)",
                                        "Failed to load image from memory. Reason: No data (null pointer or zero size)",
                                        "Failed to load image from memory. Reason: Image not of any known type, or "
                                        "corrupt"}));
    // As for files: the size stays, the pixels go.
    EXPECT_EQ(image.getSize(), Vector2u(4, 2));
    EXPECT_EQ(image.getPixels(), nullptr);
}

TEST(Image, CreateRefusesASizeWhoseByteCountDoesNotFit)
{
    ErrCapture capture;
    Image image;
    // A picture to begin with, so that the refused create can be seen to empty it.
    image.create(2, 2, Color(1, 2, 3));
    // The byte count is close to 2 to the power 66, past even 64 bits, so a plain product would
    // wrap to a wrong number.
    image.create(0xFFFFFFFFu, 0xFFFFFFFFu, Color(1, 2, 3));
    // Unlike a failed load, a refused create clears the size too.
    EXPECT_EQ(image.getSize(), Vector2u(0, 0));
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"Failed to create image, its size is too high (4294967295x4294967295)"});
}
} // namespace

namespace
{
// Puts the pixel limit back however the test ends.
struct MaxPixelsRestorer
{
    // Writes the default again and not the value found at the start, so it must follow if the
    // default in the library changes.
    ~MaxPixelsRestorer() { Image::setMaxPixels(std::uint64_t(1) << 28); }
};

TEST(ImageLimits, PicturesOfMorePixelsThanTheLimitAreRefusedBeforeDecoding)
{
    EXPECT_EQ(Image::getMaxPixels(), std::uint64_t(1) << 28) << "16384 x 16384 by default";
    // Stands before the first change of the limit. Its destructor also runs when a failing ASSERT
    // returns early, so later tests never see the small limit.
    const MaxPixelsRestorer restorer;
    std::ifstream file(fixtures + "colours.bmp", std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());

    // One less than the 4 * 2 = 8 pixels of the picture. The setting is static and holds for files
    // and memory alike.
    Image::setMaxPixels(7);
    EXPECT_EQ(Image::getMaxPixels(), 7u);
    ErrCapture capture;
    Image image;
    EXPECT_FALSE(image.loadFromFile(fixtures + "colours.bmp"));
    EXPECT_FALSE(image.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "Failed to load image \"fixtures/colours.bmp\". Reason: Image too large (4x2 pixels, limit 7)",
                  "Failed to load image from memory. Reason: Image too large (4x2 pixels, limit 7)"}));
    EXPECT_EQ(image.getSize(), Vector2u(0, 0));

    // Without this the two lines above would still count in the check for silence.
    capture.clear();
    Image::setMaxPixels(8); // exactly the picture's pixels
    EXPECT_TRUE(image.loadFromFile(fixtures + "colours.bmp"));
    EXPECT_EQ(image.getSize(), Vector2u(4, 2));
    EXPECT_EQ(capture.text(), "");

    // A picture 0 pixels wide still has its rows walked: it counts as a
    // square of its rows.
    Image::setMaxPixels(64);
    // A PGM header alone: width 0, height 9 and a highest value of 255, with no pixel data after
    // it. It counts as 9 * 9 = 81 pixels, over the limit of 64.
    const std::string noColumns = "P5 0 9 255\n";
    EXPECT_FALSE(image.loadFromMemory(noColumns.data(), noColumns.size()));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{
                                   "Failed to load image from memory. Reason: Image too large (0x9 pixels, limit 64)"});
    capture.clear();
    // 8 * 8 = 64 just meets the limit, so this one loads and keeps its size of 0 x 8.
    const std::string fewRows = "P5 0 8 255\n";
    EXPECT_TRUE(image.loadFromMemory(fewRows.data(), fewRows.size()));
    EXPECT_EQ(image.getSize(), Vector2u(0, 8));
    EXPECT_EQ(capture.text(), "");
}
} // namespace
