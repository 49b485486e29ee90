// Exif orientation: a JPEG of a 3 x 2 grid of coloured blocks, with each of
// the eight orientations a camera records, comes out upright when loads
// apply them, and as stored when they do not or when the block is malformed.
#include <qova/graphics/Image.hpp>

#include "robustness/corpus/ExifFiles.hpp"
#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using qv::test::Bytes;

const int block = 16;

// Saturated colours, far apart, so that JPEG's loss cannot mix them up.
const std::uint8_t colours[6][3] = {{230, 20, 20}, {20, 230, 20}, {20, 20, 230},
                                    {230, 230, 20}, {20, 230, 230}, {230, 20, 230}};

// The stored picture: blocks A B C over D E F.
Bytes storedJpeg()
{
    qv::Image grid;
    grid.create(3 * block, 2 * block);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 2 * block; ++y)
        for (int x = 0; x < 3 * block; ++x)
        {
            const std::uint8_t* c = colours[(y / block) * 3 + x / block];
            pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});
        }
    grid.create(3 * block, 2 * block, pixels.data());
    return grid.saveToMemory("jpg");
}

// The blocks as shown: a row of letters per row of blocks.
std::vector<std::string> shownBlocks(const qv::Image& image)
{
    std::vector<std::string> rows;
    const std::uint8_t* pixels = image.getPixels();
    for (unsigned int by = 0; by < image.getSize().y / block; ++by)
    {
        std::string row;
        for (unsigned int bx = 0; bx < image.getSize().x / block; ++bx)
        {
            const std::uint8_t* p = pixels + 4 * ((by * block + block / 2) * image.getSize().x + bx * block + block / 2);
            char letter = '?';
            for (int i = 0; i < 6; ++i)
                if (std::abs(p[0] - colours[i][0]) < 40 && std::abs(p[1] - colours[i][1]) < 40 &&
                    std::abs(p[2] - colours[i][2]) < 40)
                    letter = static_cast<char>('A' + i);
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

const std::vector<std::string> asStored = {"ABC", "DEF"};

struct OrientationCase
{
    const char* name;
    int orientation;
    std::vector<std::string> shown;
};

void PrintTo(const OrientationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExifOrientation : public testing::TestWithParam<OrientationCase>
{
protected:
    void TearDown() override { qv::Image::setAppliesOrientation(false); }
};

TEST_P(ExifOrientation, TurnsThePictureUprightWhenAsked)
{
    const OrientationCase& c = GetParam();
    // Both byte orders a camera writes.
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const Bytes file = qv::test::withSegment(storedJpeg(), qv::test::exifSegment(c.orientation, bigEndian));
        qv::test::ErrCapture capture;
        qv::Image image;
        qv::Image::setAppliesOrientation(false);
        ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
        EXPECT_EQ(shownBlocks(image), asStored) << "off by default: as stored";

        qv::Image::setAppliesOrientation(true);
        ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
        EXPECT_EQ(shownBlocks(image), c.shown);
        const bool quarter = c.orientation >= 5;
        EXPECT_EQ(image.getSize(), quarter ? qv::Vector2u(2 * block, 3 * block) : qv::Vector2u(3 * block, 2 * block));
        EXPECT_EQ(capture.text(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, ExifOrientation,
                         testing::Values(OrientationCase{"asStored", 1, {"ABC", "DEF"}},
                                         OrientationCase{"mirrored", 2, {"CBA", "FED"}},
                                         OrientationCase{"halfTurn", 3, {"FED", "CBA"}},
                                         OrientationCase{"mirroredUpsideDown", 4, {"DEF", "ABC"}},
                                         OrientationCase{"transposed", 5, {"AD", "BE", "CF"}},
                                         OrientationCase{"quarterTurnClockwise", 6, {"DA", "EB", "FC"}},
                                         OrientationCase{"transverse", 7, {"FC", "EB", "DA"}},
                                         OrientationCase{"quarterTurnCounterClockwise", 8, {"CF", "BE", "AD"}}),
                         qv::test::CaseName());

// A block that cannot be read as an orientation is ignored: the picture
// loads as stored, with no line.
TEST(ExifOrientationMalformed, LeavesThePictureAsStored)
{
    qv::Image::setAppliesOrientation(true);
    const Bytes stored = storedJpeg();
    for (const auto& segment : qv::test::malformedExifSegments())
    {
        SCOPED_TRACE(segment.first);
        const Bytes file = qv::test::withSegment(stored, segment.second);
        qv::test::ErrCapture capture;
        qv::Image image;
        ASSERT_TRUE(image.loadFromMemory(file.data(), file.size())) << capture.text();
        EXPECT_EQ(shownBlocks(image), asStored);
        EXPECT_EQ(capture.text(), "");
    }
    qv::Image::setAppliesOrientation(false);
}
} // namespace
