/*
 * Tests the two checks that look through an image file's bytes before decoding: hdrDecodingEnds
 * for run-length HDR data and bmpPaletteCoversPixels for palette indices. Small files are built in
 * memory by hdr and bmp, each with one property under test, and handed to the checks through
 * parameterised cases. The last test writes such files to the working directory and loads them
 * through Image, to see that the loader acts on the answers.
 */
#include "graphics/ImageFileChecks.hpp"

#include <qova/graphics/Image.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using qv::priv::bmpPaletteCoversPixels;
using qv::priv::hdrDecodingEnds;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The left operand is taken by value, so constants such as run8 can be joined again and again
// without changing.
Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A run-length HDR file of one scanline of width 8: header, resolution, then
// the scanline's marker and its four channels.
Bytes hdr(const Bytes& channels, const std::string& resolution = "-Y 1 +X 8")
{
    return text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + "\n") + Bytes{2, 2, 0, 8} + channels;
}

// A count above 128 repeats the next byte count - 128 times; a smaller one is followed by that
// many separate values. Each of these constants fills one channel of eight.
const Bytes run8 = {128 + 8, 0x40};                   // eight times 0x40
const Bytes literal8 = {8, 1, 2, 3, 4, 5, 6, 7, 8};   // eight values
const Bytes split = {128 + 5, 0x40, 3, 1, 2, 3};      // a run of five, three values

struct HdrCase
{
    const char* name;
    Bytes file;
    // True also for files that are not run-length HDR or that the decoder rejects, since decoding
    // comes to an end there too.
    bool ends;
};

class HdrCheck : public testing::TestWithParam<HdrCase>
{
};

TEST_P(HdrCheck, FindsTheCountsThatMakeTheDecoderLoop)
{
    EXPECT_EQ(hdrDecodingEnds(GetParam().file), GetParam().ends);
}

// In cutInAChannel the third channel holds three of its eight values when the file stops. The
// overlong run asks for 137 - 128 = 9 values where eight fit, which ends decoding with an error,
// not a loop. A width of 4 is too narrow for run-length scanlines.
INSTANTIATE_TEST_SUITE_P(
    Files, HdrCheck,
    testing::Values(HdrCase{"runs", hdr(run8 + run8 + run8 + run8), true},
                    HdrCase{"mixed", hdr(literal8 + split + run8 + split), true},
                    HdrCase{"zeroCount", hdr(run8 + Bytes{0} + run8 + run8), false},
                    HdrCase{"cutInAChannel", hdr(run8 + run8 + Bytes{128 + 3, 0x40}), false},
                    HdrCase{"cutAfterTheMarker", hdr({}), false},
                    HdrCase{"overlongRunIsRejected", hdr(Bytes{128 + 9, 0x40}), true},
                    HdrCase{"flatNarrowScanline", hdr({}, "-Y 1 +X 4"), true},
                    HdrCase{"noRunLengthFormat", text("#?RADIANCE\n\n-Y 1 +X 8\n") + Bytes{2, 2, 0, 8}, true},
                    HdrCase{"notHdr", text("P6\n8 1\n255\n"), true}, HdrCase{"empty", {}, true}),
    [](const testing::TestParamInfo<HdrCase>& info) { return info.param.name; });

// Little-endian, as BMP fields are: 0x1234 is stored as 34 12. The value's upper half is dropped.
void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    put16(bytes, at, value & 0xFFFF);
    put16(bytes, at + 2, value >> 16);
}

// A paletted BMP: the palette has `entries` entries and each row's pixel
// bytes are given packed (they are padded to four bytes here).
Bytes bmp(std::uint32_t bitsPerPixel, std::int32_t width, std::int32_t height, std::uint32_t entries,
          const std::vector<Bytes>& rows)
{
    // The file header takes 14 bytes and the info header 40, then come four bytes for each palette
    // entry.
    Bytes file(54 + 4 * entries, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The pixel offset is the size so far, so it must be written before rows are appended: four
    // entries give 54 + 16 = 70.
    put32(file, 10, static_cast<std::uint32_t>(file.size()));
    put32(file, 14, 40);
    put32(file, 18, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored top down; -2 is written as FE FF FF FF.
    put32(file, 22, static_cast<std::uint32_t>(height));
    put16(file, 26, 1);
    put16(file, 28, bitsPerPixel);
    for (std::uint32_t i = 0; i < entries; ++i)
        file[54 + 4 * i] = static_cast<std::uint8_t>(10 * i); // blue channel
    for (Bytes row : rows)
    {
        // Three bytes grow to (3 + 3) / 4 * 4 = 4, while a row given with four bytes stays as it
        // is.
        row.resize((row.size() + 3) / 4 * 4, 0);
        file = file + row;
    }
    put32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

struct BmpCase
{
    const char* name;
    Bytes file;
    // True also when the file has no palette to check, as for true colour or another format.
    bool covered;
};

class BmpCheck : public testing::TestWithParam<BmpCase>
{
};

TEST_P(BmpCheck, FindsIndicesPastThePalette)
{
    EXPECT_EQ(bmpPaletteCoversPixels(GetParam().file), GetParam().covered);
}

// With four entries the valid indices are 0 to 3, so a 4 is past the palette. Four-bit pixels take
// the high half first: 0x12, 0x20 reads as 1, 2, 2, 0. In the one-bit cases only the eighth bit is
// set, so it is a pixel at width 8 and unused at width 7.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpCheck,
    testing::Values(BmpCase{"eightBitsInside", bmp(8, 3, 2, 4, {{0, 1, 2}, {3, 3, 0}}), true},
                    BmpCase{"eightBitsPast", bmp(8, 3, 2, 4, {{0, 1, 2}, {3, 4, 0}}), false},
                    BmpCase{"topDownRows", bmp(8, 2, -2, 2, {{0, 1}, {1, 2}}), false},
                    BmpCase{"fourBitsInside", bmp(4, 4, 1, 3, {{0x12, 0x20}}), true},
                    BmpCase{"fourBitsPast", bmp(4, 4, 1, 3, {{0x12, 0x03}}), false},
                    // The low half of the last byte of an odd row is no pixel.
                    BmpCase{"fourBitsUnusedNibble", bmp(4, 3, 1, 3, {{0x12, 0x2F}}), true},
                    BmpCase{"oneBitOneEntry", bmp(1, 8, 1, 1, {{0x01}}), false},
                    BmpCase{"oneBitUnusedBits", bmp(1, 7, 1, 1, {{0x01}}), true},
                    BmpCase{"paddingIsNoPixel", bmp(8, 1, 2, 1, {{0, 9, 9, 9}, {0}}), true},
                    // Past the end of the file the decoder reads index 0.
                    BmpCase{"cutShort", bmp(8, 3, 100, 1, {{0, 0, 0}}), true},
                    BmpCase{"trueColour", bmp(24, 1, 1, 0, {{9, 9, 9}}), true},
                    BmpCase{"notBmp", text("GIF89a"), true}),
    [](const testing::TestParamInfo<BmpCase>& info) { return info.param.name; });

// The loader refuses both kinds with the usual line, and returns.
TEST(ImageLoaderChecks, RefuseTheDamagedFilesWithTheDecodersReasons)
{
    const struct
    {
        const char* path;
        Bytes bytes;
        // The decoder's own wording, which the loader puts after "Reason: ".
        const char* reason;
    } files[] = {{"check-loop.hdr", hdr(run8 + Bytes{0}), "bad RLE data in HDR"},
                 {"check-palette.bmp", bmp(8, 3, 1, 2, {{0, 1, 7}}), "Corrupt BMP"}};

    for (const auto& file : files)
    {
        SCOPED_TRACE(file.path);
        std::FILE* out = std::fopen(file.path, "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(file.bytes.data(), 1, file.bytes.size(), out);
        std::fclose(out);

        qv::test::ErrCapture capture;
        qv::Image image;
        EXPECT_FALSE(image.loadFromFile(file.path));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{std::string("Failed to load image \"") + file.path +
                                                            "\". Reason: " + file.reason});
        std::remove(file.path);
    }

    // Sound files of both kinds still load.
    const Bytes good[] = {hdr(run8 + run8 + run8 + run8), bmp(8, 3, 1, 3, {{0, 1, 2}})};
    // The file name has no extension, so the format must be found from the bytes.
    for (const Bytes& bytes : good)
    {
        std::FILE* out = std::fopen("check-good", "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        qv::Image image;
        EXPECT_TRUE(image.loadFromFile("check-good"));
        std::remove("check-good");
    }
}
} // namespace
