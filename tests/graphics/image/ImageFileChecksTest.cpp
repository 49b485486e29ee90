#include "graphics/image/DecoderBudget.hpp"
#include "graphics/image/ImageFileChecks.hpp"
#include "graphics/image/JpegFile.hpp"
#include "graphics/image/PngFile.hpp"
#include "graphics/image/PnmFile.hpp"

#include <qova/graphics/Image.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using namespace qv::priv;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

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

void append32be(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A check's verdict on a file, with the reason it gives when it refuses.
struct CheckCase
{
    const char* name;
    bool (*check)(ImageBytes, std::string&);
    Bytes file;
    bool accepted;
    std::string reason; // when refused
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileChecks : public testing::TestWithParam<CheckCase>
{
};

TEST_P(FileChecks, AcceptSoundFilesAndRefuseTheFaultTheyAreNamedAfter)
{
    std::string reason;
    EXPECT_EQ(GetParam().check(GetParam().file, reason), GetParam().accepted);
    EXPECT_EQ(reason, GetParam().accepted ? std::string() : GetParam().reason);
}

std::string caseName(const testing::TestParamInfo<CheckCase>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------- HDR

// A run-length HDR file: header, resolution, then scanline bytes.
Bytes hdr(const Bytes& scanlines, const std::string& resolution = "-Y 1 +X 8")
{
    return text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + "\n") + scanlines;
}

const Bytes marker8 = {2, 2, 0, 8};                 // a run-length scanline of width 8
const Bytes run8 = {128 + 8, 0x40};                 // eight times 0x40
const Bytes literal8 = {8, 1, 2, 3, 4, 5, 6, 7, 8}; // eight values
const Bytes split = {128 + 5, 0x40, 3, 1, 2, 3};    // a run of five, three values
const Bytes row8 = marker8 + run8 + run8 + run8 + run8;

const std::string hdrLoops = "bad RLE data in HDR";

INSTANTIATE_TEST_SUITE_P(
    Hdr, FileChecks,
    testing::Values(
        CheckCase{"runs", hdrDecodingEndsInsideFile, hdr(row8), true, ""},
        CheckCase{"mixed", hdrDecodingEndsInsideFile, hdr(marker8 + literal8 + split + run8 + split), true, ""},
        CheckCase{"zeroCount", hdrDecodingEndsInsideFile, hdr(marker8 + run8 + Bytes{0} + run8 + run8), false,
                  hdrLoops},
        CheckCase{"cutInAChannel", hdrDecodingEndsInsideFile, hdr(marker8 + run8 + run8 + Bytes{128 + 3, 0x40}), false,
                  hdrLoops},
        CheckCase{"cutAfterTheMarker", hdrDecodingEndsInsideFile, hdr(marker8), false, hdrLoops},
        CheckCase{"overlongRunIsRejected", hdrDecodingEndsInsideFile, hdr(marker8 + Bytes{128 + 9, 0x40}), true, ""},
        // Flat pixels take four bytes each, all of them in the file.
        CheckCase{"flatNarrowWhole", hdrDecodingEndsInsideFile, hdr(Bytes(16, 0x80), "-Y 1 +X 4"), true, ""},
        CheckCase{"flatNarrowCutShort", hdrDecodingEndsInsideFile, hdr(Bytes(15, 0x80), "-Y 1 +X 4"), false,
                  "Corrupt HDR (the file is too short for its 4x1 pixels)"},
        // The first scanline without a marker restarts the picture flat.
        CheckCase{"flatAfterARunLengthRow", hdrDecodingEndsInsideFile, hdr(row8 + Bytes(64, 0x80), "-Y 2 +X 8"), true,
                  ""},
        CheckCase{"endsBetweenScanlines", hdrDecodingEndsInsideFile, hdr(row8, "-Y 2 +X 8"), false,
                  "Corrupt HDR (the file is too short for its 8x2 pixels)"},
        CheckCase{"tinyFileHugeClaim", hdrDecodingEndsInsideFile, hdr(Bytes(64, 0), "-Y 11000 +X 11000"), false,
                  "Corrupt HDR (the file is too short for its 11000x11000 pixels)"},
        CheckCase{"noRunLengthFormat", hdrDecodingEndsInsideFile, text("#?RADIANCE\n\n-Y 1 +X 8\n") + marker8, true,
                  ""},
        CheckCase{"notHdr", hdrDecodingEndsInsideFile, text("P6\n8 1\n255\n"), true, ""},
        // The decoder reads its header lines as C strings: a NUL byte ends one.
        CheckCase{"nulAfterTheFormat", hdrDecodingEndsInsideFile,
                  text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe") + Bytes{0} + text("x\n\n-Y 1 +X 8\n") + marker8 + Bytes{0},
                  false, hdrLoops},
        CheckCase{"nulLineEndsTheHeader", hdrDecodingEndsInsideFile,
                  text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n") + Bytes{0} + text("comment\n-Y 1 +X 8\n") + marker8 +
                      Bytes{0},
                  false, hdrLoops},
        CheckCase{"empty", hdrDecodingEndsInsideFile, {}, true, ""}),
    caseName);

// ---------------------------------------------------------------- BMP

// A BMP with the 40-byte header: the palette has `entries` entries and each
// row's pixel bytes are given packed (they are padded to four bytes here).
Bytes bmp(std::uint32_t bitsPerPixel, std::int32_t width, std::int32_t height, std::uint32_t entries,
          const std::vector<Bytes>& rows)
{
    Bytes file(54 + 4 * entries, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 10, static_cast<std::uint32_t>(file.size()));
    put32(file, 14, 40);
    put32(file, 18, static_cast<std::uint32_t>(width));
    put32(file, 22, static_cast<std::uint32_t>(height));
    put16(file, 26, 1);
    put16(file, 28, bitsPerPixel);
    for (std::uint32_t i = 0; i < entries; ++i)
        file[54 + 4 * i] = static_cast<std::uint8_t>(10 * i); // blue channel
    for (Bytes row : rows)
    {
        row.resize((row.size() + 3) / 4 * 4, 0);
        file = file + row;
    }
    put32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

Bytes withOffset(Bytes file, std::uint32_t offset)
{
    put32(file, 10, offset);
    return file;
}

Bytes withSize(Bytes file, std::uint32_t width, std::uint32_t height)
{
    put32(file, 18, width);
    put32(file, 22, height);
    return file;
}

// The 12-byte core header: 8 bits per pixel, 2 x 1, the pixels at offset.
Bytes coreBmp(std::uint32_t offset)
{
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 8, 0};
    put32(file, 10, offset);
    file.resize(64, 0);
    return file;
}

const std::string pastPalette = "Corrupt BMP (a pixel index lies past the palette)";
const std::string offsetInHeaders = "Corrupt BMP (the pixel offset lies inside the headers)";
const Bytes bmp8 = bmp(8, 3, 2, 4, {{0, 1, 2}, {3, 3, 0}});

INSTANTIATE_TEST_SUITE_P(
    BmpPalette, FileChecks,
    testing::Values(
        CheckCase{"eightBitsInside", bmpPaletteCoversPixels, bmp8, true, ""},
        CheckCase{"eightBitsPast", bmpPaletteCoversPixels, bmp(8, 3, 2, 4, {{0, 1, 2}, {3, 4, 0}}), false, pastPalette},
        CheckCase{"topDownRows", bmpPaletteCoversPixels, bmp(8, 2, -2, 2, {{0, 1}, {1, 2}}), false, pastPalette},
        CheckCase{"fourBitsInside", bmpPaletteCoversPixels, bmp(4, 4, 1, 3, {{0x12, 0x20}}), true, ""},
        CheckCase{"fourBitsPast", bmpPaletteCoversPixels, bmp(4, 4, 1, 3, {{0x12, 0x03}}), false, pastPalette},
        // The low half of the last byte of an odd row is no pixel.
        CheckCase{"fourBitsUnusedNibble", bmpPaletteCoversPixels, bmp(4, 3, 1, 3, {{0x12, 0x2F}}), true, ""},
        CheckCase{"oneBitOneEntry", bmpPaletteCoversPixels, bmp(1, 8, 1, 1, {{0x01}}), false, pastPalette},
        CheckCase{"oneBitUnusedBits", bmpPaletteCoversPixels, bmp(1, 7, 1, 1, {{0x01}}), true, ""},
        CheckCase{"paddingIsNoPixel", bmpPaletteCoversPixels, bmp(8, 1, 2, 1, {{0, 9, 9, 9}, {0}}), true, ""},
        // Offsets inside the headers give the decoder a negative entry count.
        CheckCase{"offsetZero", bmpPaletteCoversPixels, withOffset(bmp8, 0), false, offsetInHeaders},
        CheckCase{"offsetTwenty", bmpPaletteCoversPixels, withOffset(bmp8, 20), false, offsetInHeaders},
        CheckCase{"offsetJustShort", bmpPaletteCoversPixels, withOffset(bmp8, 53), false, offsetInHeaders},
        CheckCase{"coreHeaderOffsetTwenty", bmpPaletteCoversPixels, coreBmp(20), false, offsetInHeaders},
        CheckCase{"coreHeaderOneEntry", bmpPaletteCoversPixels, coreBmp(14 + 24 + 3), true, ""},
        CheckCase{"trueColour", bmpPaletteCoversPixels, bmp(24, 1, 1, 0, {{9, 9, 9}}), true, ""},
        CheckCase{"notBmp", bmpPaletteCoversPixels, text("GIF89a"), true, ""}),
    caseName);

const std::string tooLarge = "Very large image (corrupt?)";

INSTANTIATE_TEST_SUITE_P(BmpSize, FileChecks,
                         testing::Values(CheckCase{"ordinary", bmpSizeWithinDecoderLimits, bmp8, true, ""},
                                         CheckCase{"atTheLimit", bmpSizeWithinDecoderLimits,
                                                   withSize(bmp8, 1 << 24, 0xFF000000u), true, ""},
                                         CheckCase{"heightOfMinusTwoToThe31", bmpSizeWithinDecoderLimits,
                                                   withSize(bmp8, 3, 0x80000000u), false, tooLarge},
                                         CheckCase{"noWidthAndTheLargestHeight", bmpSizeWithinDecoderLimits,
                                                   withSize(bmp8, 0, 0x7FFFFFFF), false, tooLarge},
                                         CheckCase{"wideBeyondTheLimit", bmpSizeWithinDecoderLimits,
                                                   withSize(bmp8, (1 << 24) + 1, 1), false, tooLarge},
                                         CheckCase{"tallTopDownBeyondTheLimit", bmpSizeWithinDecoderLimits,
                                                   withSize(bmp8, 1, 0xFEFFFFFFu), false, tooLarge}),
                         caseName);

const Bytes bmp24 = bmp(24, 3, 2, 0, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});

INSTANTIATE_TEST_SUITE_P(
    BmpFit, FileChecks,
    testing::Values(CheckCase{"whole", bmpPixelDataFitsFile, bmp24, true, ""},
                    CheckCase{"lastRowWithoutPadding", bmpPixelDataFitsFile, cut(bmp24, bmp24.size() - 3), true, ""},
                    CheckCase{"lastRowCut", bmpPixelDataFitsFile, cut(bmp24, bmp24.size() - 4), false,
                              "Corrupt BMP (the file is too short for its 3x2 pixels)"},
                    CheckCase{"offsetPastTheEnd", bmpPixelDataFitsFile, withOffset(bmp24, 5000), false,
                              "Corrupt BMP (the file is too short for its 3x2 pixels)"},
                    CheckCase{"tinyFileHugeClaim", bmpPixelDataFitsFile, withSize(bmp24, 23170, 23170), false,
                              "Corrupt BMP (the file is too short for its 23170x23170 pixels)"},
                    CheckCase{"noPixels", bmpPixelDataFitsFile, cut(withSize(bmp24, 0, 5), 54), true, ""}),
    caseName);

// ---------------------------------------------------------------- PSD, TGA

// An RGB PSD header; raw (compression 0) or run-length (1) data follows.
Bytes psd(std::uint32_t width, std::uint32_t height, std::uint32_t compression, const Bytes& data)
{
    Bytes file = text("8BPS");
    for (std::uint8_t b : {0, 1, 0, 0, 0, 0, 0, 0, 0, 3})
        file.push_back(b);
    append32be(file, height);
    append32be(file, width);
    for (std::uint8_t b : {0, 8, 0, 3})
        file.push_back(b);
    for (int section = 0; section < 3; ++section)
        append32be(file, 0);
    file.push_back(0);
    file.push_back(static_cast<std::uint8_t>(compression));
    return file + data;
}

Bytes withChannels(Bytes file, std::uint8_t channels)
{
    file[13] = channels;
    return file;
}

// One row per channel, each a run of 128 bytes from two.
const Bytes psdRuns = Bytes{0, 128, 0, 2, 0, 2} + Bytes{129, 7, 129, 8, 129, 9};

INSTANTIATE_TEST_SUITE_P(
    PsdFit, FileChecks,
    testing::Values(CheckCase{"rawWhole", psdPixelDataFitsFile, psd(2, 2, 0, Bytes(12, 5)), true, ""},
                    CheckCase{"rawCut", psdPixelDataFitsFile, psd(2, 2, 0, Bytes(11, 5)), false,
                              "Corrupt PSD (the file is too short for its 2x2 pixels)"},
                    CheckCase{"runLengthShortest", psdPixelDataFitsFile, psd(128, 1, 1, psdRuns), true, ""},
                    CheckCase{"runLengthTooShort", psdPixelDataFitsFile, psd(129, 1, 1, psdRuns), false,
                              "Corrupt PSD (the file is too short for its 129x1 pixels)"},
                    CheckCase{"tinyFileHugeClaim", psdPixelDataFitsFile, psd(23170, 23170, 0, Bytes(300, 5)), false,
                              "Corrupt PSD (the file is too short for its 23170x23170 pixels)"},
                    CheckCase{"noChannels", psdPixelDataFitsFile, withChannels(psd(16384, 16384, 0, {}), 0), false,
                              "Corrupt PSD (no channels)"},
                    CheckCase{"notPsd", psdPixelDataFitsFile, text("8BPX"), true, ""}),
    caseName);

// A true-colour TGA of 24 bits, raw (type 2) or run-length (type 10).
Bytes tga(std::uint32_t width, std::uint32_t height, std::uint8_t type, const Bytes& data)
{
    Bytes file = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0};
    put16(file, 12, width);
    put16(file, 14, height);
    return file + data;
}

INSTANTIATE_TEST_SUITE_P(
    TgaFit, FileChecks,
    testing::Values(CheckCase{"rawWhole", tgaPixelDataFitsFile, tga(2, 2, 2, Bytes(12, 5)), true, ""},
                    CheckCase{"rawCut", tgaPixelDataFitsFile, tga(2, 2, 2, Bytes(11, 5)), false,
                              "Corrupt TGA (the file is too short for its 2x2 pixels)"},
                    // A repeat packet of 128 pixels takes four bytes.
                    CheckCase{"runLengthShortest", tgaPixelDataFitsFile,
                              tga(128, 2, 10, Bytes{255, 1, 2, 3, 255, 1, 2, 3}), true, ""},
                    CheckCase{"runLengthTooShort", tgaPixelDataFitsFile,
                              tga(129, 2, 10, Bytes{255, 1, 2, 3, 255, 1, 2, 3}), false,
                              "Corrupt TGA (the file is too short for its 129x2 pixels)"},
                    CheckCase{"tinyFileHugeClaim", tgaPixelDataFitsFile, tga(23170, 23170, 2, Bytes(300, 5)), false,
                              "Corrupt TGA (the file is too short for its 23170x23170 pixels)"}),
    caseName);

// ---------------------------------------------------------------- JPEG

// A scan of a JPEG: its first coefficient (0 for DC) and the bytes of its
// entropy-coded data.
struct JpegScan
{
    std::uint8_t spectralStart;
    std::size_t bytes;
};

// A JPEG of one grey component: SOI, a comment, the segments `before`, the
// frame (marker 0xC0 baseline, 0xC2 progressive), the scans and EOI.
Bytes jpeg(std::uint8_t frame, std::uint32_t width, std::uint32_t height, const std::vector<JpegScan>& scans,
           const Bytes& before = {})
{
    Bytes file = Bytes{0xFF, 0xD8, 0xFF, 0xFE, 0, 4, 'h', 'i'} + before + Bytes{0xFF, frame, 0, 11, 8};
    file = file + Bytes{static_cast<std::uint8_t>(height >> 8),
                        static_cast<std::uint8_t>(height),
                        static_cast<std::uint8_t>(width >> 8),
                        static_cast<std::uint8_t>(width),
                        1,
                        1,
                        0x11,
                        0};
    for (const JpegScan& scan : scans)
    {
        const std::uint8_t end = scan.spectralStart == 0 && frame == 0xC2 ? 0 : 63;
        file = file + Bytes{0xFF, 0xDA, 0, 8, 1, 1, 0, scan.spectralStart, end, 0} + Bytes(scan.bytes, 0x55);
    }
    return file + Bytes{0xFF, 0xD9};
}

// A Huffman table segment of `codes` codes, all of two bits or more.
Bytes huffmanTable(std::uint32_t codes)
{
    Bytes counts(16, 0);
    counts[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(codes, 255));
    counts[2] = static_cast<std::uint8_t>(codes - counts[1]);
    const std::uint32_t length = 2 + 17 + codes;
    return Bytes{0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x00} + counts +
           Bytes(codes, 0);
}

// A table of one code whose segment length counts a byte less than it holds.
const Bytes huffmanTableOneByteShort = Bytes{0xFF, 0xC4, 0, 19, 0x00, 1} + Bytes(15, 0) + Bytes{0};

const std::string jpegShort128 = "Corrupt JPEG (the file is too short for its 128x128 pixels)";

INSTANTIATE_TEST_SUITE_P(
    JpegBlocks, FileChecks,
    // 128 x 128 grey: 256 blocks, 64 bytes at two bits each, 32 at one.
    testing::Values(
        CheckCase{"baselineCovered", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 64}}), true, ""},
        CheckCase{"baselineShort", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 63}}), false, jpegShort128},
        CheckCase{"progressiveCovered", jpegTablesAndScansSound, jpeg(0xC2, 128, 128, {{0, 32}}), true, ""},
        CheckCase{"progressiveShort", jpegTablesAndScansSound, jpeg(0xC2, 128, 128, {{0, 31}}), false, jpegShort128},
        CheckCase{"tinyFileHugeClaim", jpegTablesAndScansSound, jpeg(0xC0, 16384, 16384, {{0, 463}}), false,
                  "Corrupt JPEG (the file is too short for its 16384x16384 pixels)"},
        // The decoder skips junk and fill bytes between segments.
        CheckCase{"junkBeforeTheFrame", jpegTablesAndScansSound,
                  jpeg(0xC0, 16384, 16384, {{0, 400}}, Bytes{0x00, 0x12, 0x00}), false,
                  "Corrupt JPEG (the file is too short for its 16384x16384 pixels)"},
        CheckCase{"fillBytesBeforeTheFrame", jpegTablesAndScansSound,
                  jpeg(0xC0, 16384, 16384, {{0, 400}}, Bytes{0x00, 0xFF, 0xFF}), false,
                  "Corrupt JPEG (the file is too short for its 16384x16384 pixels)"},
        // Every scan decodes its blocks again.
        CheckCase{"scansCoveredEach", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 64}, {0, 64}}), true, ""},
        CheckCase{"scansShortTogether", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 40}, {0, 40}}), false,
                  jpegShort128},
        // A progressive AC scan skips up to 32767 blocks with one code.
        CheckCase{"acScanCountedLightly", jpegTablesAndScansSound, jpeg(0xC2, 128, 128, {{0, 32}, {1, 1}}), true, ""},
        CheckCase{"huffmanTableOf256Codes", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 64}}, huffmanTable(256)),
                  true, ""},
        CheckCase{"huffmanTableOf257Codes", jpegTablesAndScansSound, jpeg(0xC0, 128, 128, {{0, 64}}, huffmanTable(257)),
                  false, "Corrupt JPEG (a Huffman table has 257 codes, more than 256)"},
        CheckCase{"noScan", jpegTablesAndScansSound, jpeg(0xC0, 65514, 235, {}), false,
                  "Corrupt JPEG (the file ends before its first scan)"},
        CheckCase{"cutBeforeTheFirstScan", jpegTablesAndScansSound, cut(jpeg(0xC0, 128, 128, {}), 21), true, ""},
        CheckCase{"notJpeg", jpegTablesAndScansSound, text("GIF89a"), true, ""}),
    caseName);

// ---------------------------------------------------------------- PNM

const std::string pnmOverflow = "Corrupt PNM (a number in the header is too large)";

INSTANTIATE_TEST_SUITE_P(
    Pnm, FileChecks,
    testing::Values(
        CheckCase{"largestNumbers", pnmHeaderNumbersFit, text("P5 2147483647 2147483647 65535\n"), true, ""},
        CheckCase{"widthOverflows", pnmHeaderNumbersFit, text("P6\n2147483648 1\n255\n"), false, pnmOverflow},
        CheckCase{"heightOverflows", pnmHeaderNumbersFit, text("P5 1 99999999999 255\n"), false, pnmOverflow},
        CheckCase{"maximumOverflows", pnmHeaderNumbersFit, text("P5 1 1 4294967296\n"), false, pnmOverflow},
        CheckCase{"notPnm", pnmHeaderNumbersFit, text("P3 99999999999 1 255\n"), true, ""},
        CheckCase{"whole", pnmPixelDataFitsFile, text("P6\n# note\n2 1\n255\n") + Bytes(6, 9), true, ""},
        CheckCase{"cut", pnmPixelDataFitsFile, text("P6 2 1 255\n") + Bytes(5, 9), false,
                  "Corrupt PNM (the file is too short for its 2x1 pixels)"},
        CheckCase{"sixteenBitWhole", pnmPixelDataFitsFile, text("P5 2 1 65535\n") + Bytes(4, 9), true, ""},
        CheckCase{"sixteenBitCut", pnmPixelDataFitsFile, text("P5 2 1 65535\n") + Bytes(3, 9), false,
                  "Corrupt PNM (the file is too short for its 2x1 pixels)"},
        CheckCase{"tinyFileHugeClaim", pnmPixelDataFitsFile, text("P6 23170 23170 255\n") + Bytes(300, 9), false,
                  "Corrupt PNM (the file is too short for its 23170x23170 pixels)"}),
    caseName);

TEST(PnmSamples, SixteenBitFilesBecomeEightBitOnesScaledByTheirMaximum)
{
    // Samples 0, 1023, 512, 2000 (above the maximum) and 1, 1022.
    const Bytes sixteen = text("P6\n2 1\n1023\n") + Bytes{0, 0, 3, 255, 2, 0, 7, 208, 0, 1, 3, 254};
    EXPECT_EQ(pnmWithEightBitSamples(sixteen), (text("P6\n2 1\n255\n") + Bytes{0, 255, 128, 255, 0, 255}));
    EXPECT_EQ(pnmWithEightBitSamples(text("P5 1 1 65535\n") + Bytes{0x80, 0x00}),
              (text("P5\n1 1\n255\n") + Bytes{128}));

    // Eight-bit files, and those cut short, are left as they are.
    EXPECT_TRUE(pnmWithEightBitSamples(text("P5 1 1 255\n") + Bytes{7}).empty());
    EXPECT_TRUE(pnmWithEightBitSamples(text("P5 2 1 65535\n") + Bytes{1, 2, 3}).empty());
}

// ---------------------------------------------------------------- PNG

Bytes pngChunk(const std::string& type, const Bytes& data)
{
    Bytes typed = text(type) + data;
    Bytes out;
    append32be(out, static_cast<std::uint32_t>(data.size()));
    out = out + typed;
    append32be(out, crc32(typed.data(), typed.size()));
    return out;
}

// The PNG polynomial a bit at a time, as the format's definition reads.
std::uint32_t bitwiseCrc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// The fixtures below take their CRCs from the library's own function, so it
// is checked here on its own: the standard check value, and every length
// and start within a buffer against the bitwise definition.
TEST(PngCrc, MatchesTheBitwiseDefinitionForEveryLengthAndAlignment)
{
    const Bytes check = text("123456789");
    EXPECT_EQ(crc32(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(crc32(check.data(), 0), 0u);

    Bytes buffer(200);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 131 + 7);
    for (std::size_t start = 0; start < 8; ++start)
        for (std::size_t size = 0; start + size <= buffer.size(); ++size)
            ASSERT_EQ(crc32(buffer.data() + start, size), bitwiseCrc32(buffer.data() + start, size))
                << "start " << start << ", " << size << " bytes";
}

// A paletted 8-bit PNG of one row: IHDR, PLTE, optional tRNS, IDAT of one
// stored deflate block, IEND.
Bytes palettePng(const Bytes& indices, std::size_t entries, std::size_t transparent = 0)
{
    Bytes header;
    append32be(header, static_cast<std::uint32_t>(indices.size()));
    append32be(header, 1);
    header = header + Bytes{8, 3, 0, 0, 0};
    Bytes palette;
    for (std::size_t i = 0; i < entries; ++i)
        palette = palette + Bytes{static_cast<std::uint8_t>(200 + i), 0, static_cast<std::uint8_t>(i)};
    const Bytes raw = Bytes{0} + indices;
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint16_t n = static_cast<std::uint16_t>(raw.size());
    Bytes z = Bytes{0x78,
                    0x01,
                    1,
                    static_cast<std::uint8_t>(n),
                    static_cast<std::uint8_t>(n >> 8),
                    static_cast<std::uint8_t>(~n),
                    static_cast<std::uint8_t>(~n >> 8)} +
              raw;
    append32be(z, (b << 16) | a);
    Bytes file =
        Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} + pngChunk("IHDR", header) + pngChunk("PLTE", palette);
    if (transparent)
        file = file + pngChunk("tRNS", Bytes(transparent, 128));
    return file + pngChunk("IDAT", z) + pngChunk("IEND", {});
}

// The file with one byte of the chunk at `at` (its CRC follows at 8 + length) changed.
Bytes flipped(Bytes file, std::size_t at)
{
    file[at] ^= 0x20;
    return file;
}

const Bytes png2 = palettePng({0, 1}, 2);
// Offsets: signature 8; IHDR 8 + 4 + 4 + 13 + 4 = 33; PLTE of 6 bytes ends at
// 51, where a tRNS chunk of one byte has its CRC at 51 + 8 + 1.
const std::size_t ihdrCrc = 8 + 8 + 13;
const std::size_t plteData = 33 + 8;
const std::size_t idatData = 51 + 8;

INSTANTIATE_TEST_SUITE_P(
    PngCrc, FileChecks,
    testing::Values(CheckCase{"sound", pngCriticalChunkCrcsMatch, png2, true, ""},
                    CheckCase{"badIhdrCrc", pngCriticalChunkCrcsMatch, flipped(png2, ihdrCrc), false,
                              "Corrupt PNG (bad CRC in the IHDR chunk)"},
                    CheckCase{"changedPalette", pngCriticalChunkCrcsMatch, flipped(png2, plteData), false,
                              "Corrupt PNG (bad CRC in the PLTE chunk)"},
                    CheckCase{"changedData", pngCriticalChunkCrcsMatch, flipped(png2, idatData + 4), false,
                              "Corrupt PNG (bad CRC in the IDAT chunk)"},
                    CheckCase{"badIendCrc", pngCriticalChunkCrcsMatch, flipped(png2, png2.size() - 1), false,
                              "Corrupt PNG (bad CRC in the IEND chunk)"},
                    // Ancillary chunks are not checked; a chunk cut short is the decoder's.
                    CheckCase{"badAncillaryCrc", pngCriticalChunkCrcsMatch,
                              flipped(palettePng({0, 1}, 2, 1), 51 + 8 + 1 + 2), true, ""},
                    CheckCase{"cutInTheData", pngCriticalChunkCrcsMatch, cut(png2, idatData + 3), true, ""},
                    CheckCase{"notPng", pngCriticalChunkCrcsMatch, text("GIF89a"), true, ""}),
    caseName);

// The file with an empty IDAT chunk before its IDAT chunk.
Bytes withEmptyIdat(Bytes file)
{
    const Bytes idat = text("IDAT");
    const auto at = std::search(file.begin(), file.end(), idat.begin(), idat.end()) - 4;
    const Bytes empty = pngChunk("IDAT", {});
    file.insert(at, empty.begin(), empty.end());
    return file;
}

INSTANTIATE_TEST_SUITE_P(PngIdat, FileChecks,
                         testing::Values(CheckCase{"sound", pngIdatChunksInsideFile, png2, true, ""},
                                         CheckCase{"idatCutShort", pngIdatChunksInsideFile, cut(png2, idatData + 3),
                                                   false, "Corrupt PNG (an IDAT chunk runs past the end of the file)"},
                                         CheckCase{"idatLengthPastTheEnd", pngIdatChunksInsideFile,
                                                   cut(png2, idatData - 8) + Bytes{0x7F, 0xFF, 0xFF, 0xF0} +
                                                       text("IDAT") + Bytes(20, 0),
                                                   false, "Corrupt PNG (an IDAT chunk runs past the end of the file)"},
                                         // Other chunks cut short are the decoder's to refuse.
                                         CheckCase{"ancillaryCutShort", pngIdatChunksInsideFile,
                                                   cut(palettePng({0, 1}, 2, 1), 51 + 8), true, ""},
                                         CheckCase{"notPng", pngIdatChunksInsideFile, text("GIF89a"), true, ""}),
                         caseName);

TEST(PngPalettes, EmptyIdatChunksAreLeftOut)
{
    std::string reason;
    Bytes mended;
    ASSERT_TRUE(pngWithFullPalettes(withEmptyIdat(palettePng({0, 1}, 256)), mended, reason));
    EXPECT_EQ(mended, palettePng({0, 1}, 256));
    ASSERT_TRUE(pngWithFullPalettes(withEmptyIdat(palettePng({0, 1}, 2)), mended, reason));
    EXPECT_EQ(mended.size(), palettePng({0, 1}, 2).size() + 256 * 3 - 6);
}

TEST(PngPalettes, GrowToEveryIndexAndKeepTheirTransparencyCheck)
{
    std::string reason;
    Bytes grown;
    ASSERT_TRUE(pngWithFullPalettes(palettePng({0, 9}, 2), grown, reason));
    const Bytes full = palettePng({0, 9}, 2);
    ASSERT_EQ(grown.size(), full.size() + 256 * 3 - 6);
    EXPECT_EQ(grown[33 + 3], 0x00); // the PLTE length, 768
    EXPECT_EQ(grown[33 + 2], 0x03);
    EXPECT_TRUE(pngCriticalChunkCrcsMatch(grown, reason)) << "the grown chunk has its own CRC";
    EXPECT_EQ(Bytes(grown.begin() + 41, grown.begin() + 47), Bytes(full.begin() + 41, full.begin() + 47));
    EXPECT_EQ(Bytes(grown.begin() + 47, grown.begin() + 41 + 768), Bytes(768 - 6, 0));

    // A full palette needs nothing; a transparency chunk longer than the
    // palette is refused as the decoder would.
    EXPECT_TRUE(pngWithFullPalettes(palettePng({0}, 256), grown, reason));
    EXPECT_TRUE(grown.empty());
    EXPECT_TRUE(pngWithFullPalettes(palettePng({0}, 2, 2), grown, reason));
    EXPECT_FALSE(pngWithFullPalettes(palettePng({0}, 2, 3), grown, reason));
    EXPECT_EQ(reason, "Corrupt PNG");
}

// ---------------------------------------------------------------- GIF, PIC

// A GIF whose logical screen is width x height, with a table of two colours.
Bytes gifHeader(std::uint16_t width = 1, std::uint16_t height = 1)
{
    return text("GIF89a") + Bytes{static_cast<std::uint8_t>(width),
                                  static_cast<std::uint8_t>(width >> 8),
                                  static_cast<std::uint8_t>(height),
                                  static_cast<std::uint8_t>(height >> 8),
                                  0x80,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  255,
                                  255,
                                  255};
}

// A GIF of one pixel whose image gives an LZW code size.
Bytes gif(std::uint8_t codeSize, std::uint16_t width = 1, std::uint16_t height = 1)
{
    return gifHeader(width, height) + Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, codeSize, 2, 0x44, 0x01, 0, 0x3B};
}

const Bytes gifComment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};

// A Softimage PIC header of one packet (run-length, RGB), then data.
Bytes pic(std::uint16_t width, std::uint16_t height, const Bytes& data)
{
    Bytes file = Bytes{0x53, 0x80, 0xF6, 0x34} + Bytes(84, 0) + text("PICT");
    file = file + Bytes{static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                        static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
    return file + Bytes(8, 0) + Bytes{0, 8, 2, 0xE0} + data;
}

// One row of up to 127 pixels: a run of mixed run-length data.
const Bytes picRow = {0x80 + 1, 10, 20, 30};

INSTANTIATE_TEST_SUITE_P(
    GifPic, FileChecks,
    testing::Values(CheckCase{"gifWithAnImage", gifHoldsAnImage, gif(2), true, ""},
                    CheckCase{"gifImageAfterAnExtension", gifHoldsAnImage,
                              gifHeader() + gifComment + Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0, 0x3B}, true, ""},
                    CheckCase{"gifOfNoImage", gifHoldsAnImage, gifHeader(23170, 23170) + Bytes{0x3B}, false,
                              "Corrupt GIF (no image in the file)"},
                    CheckCase{"gifOfAnExtensionOnly", gifHoldsAnImage, gifHeader() + gifComment, false,
                              "Corrupt GIF (no image in the file)"},
                    // The decoder allocates the logical screen before it reads
                    // the descriptor.
                    CheckCase{"gifDescriptorCutShort", gifHoldsAnImage, gifHeader(16384, 16384) + Bytes{0x2C}, false,
                              "Corrupt GIF (an image descriptor is cut short)"},
                    CheckCase{"gifImageOutsideTheScreen", gifHoldsAnImage,
                              gifHeader(16384, 16384) + Bytes{0x2C, 0xFF, 0x3F, 0, 0, 2, 0, 1, 0, 0, 2, 0, 0x3B}, false,
                              "Corrupt GIF (an image lies outside the logical screen)"},
                    CheckCase{"gifImageOfNoColourTable", gifHoldsAnImage,
                              text("GIF89a") + Bytes{0, 0x40, 0, 0x40, 0, 0, 0} +
                                  Bytes{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0, 0x3B},
                              false, "Corrupt GIF (an image has no colour table)"},
                    // A graphic control block of another length than 4 leaves
                    // its terminator to be read as a block: no image follows.
                    CheckCase{"gifImageAfterAnOddControlBlock", gifHoldsAnImage,
                              gifHeader() + Bytes{0x21, 0xF9, 3, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B}, false,
                              "Corrupt GIF (no image in the file)"},
                    CheckCase{"gifLaterImageCutShort", gifHoldsAnImage, cut(gif(2), gif(2).size() - 1) + Bytes{0x2C, 0},
                              true, ""},
                    CheckCase{"notGif", gifHoldsAnImage, text("P6\n1 1\n255\n"), true, ""},
                    CheckCase{"picRowsCovered", picDataCoversRows, pic(2, 2, picRow + picRow), true, ""},
                    CheckCase{"picTinyFileHugeClaim", picDataCoversRows, pic(16384, 16384, Bytes(298, 0x81)), false,
                              "Corrupt PIC (the file is too short for its 16384x16384 pixels)"},
                    CheckCase{"notPic", picDataCoversRows, text("GIF89a"), true, ""}),
    caseName);

// ---------------------------------------------------------------- the loader

struct LoaderCase
{
    const char* name;
    Bytes file;
    std::string reason; // empty: loads
};

void PrintTo(const LoaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageLoaderChecks : public testing::TestWithParam<LoaderCase>
{
};

// Every check runs on the loader's road, with the usual line, for bytes in
// memory as for files.
TEST_P(ImageLoaderChecks, RefuseDamagedFilesWithTheirReasons)
{
    qv::test::ErrCapture capture;
    qv::Image image;
    EXPECT_EQ(image.loadFromMemory(GetParam().file.data(), GetParam().file.size()), GetParam().reason.empty());
    if (GetParam().reason.empty())
        EXPECT_EQ(capture.text(), "");
    else
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"Failed to load image from memory. Reason: " + GetParam().reason});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImageLoaderChecks,
    testing::Values(
        LoaderCase{"hdrLoop", hdr(marker8 + run8 + Bytes{0}), hdrLoops}, LoaderCase{"hdrSound", hdr(row8), ""},
        LoaderCase{"bmpPastPalette", bmp(8, 3, 1, 2, {{0, 1, 7}}), pastPalette},
        LoaderCase{"bmpOffsetZero", withOffset(bmp8, 0), offsetInHeaders},
        LoaderCase{"bmpHeightMinusTwoToThe31", withSize(bmp8, 3, 0x80000000u), tooLarge},
        LoaderCase{"bmpSound", bmp(8, 3, 1, 3, {{0, 1, 2}}), ""},
        LoaderCase{"bmpTopDown", bmp(24, 1, -2, 0, {{1, 2, 3}, {4, 5, 6}}), ""},
        LoaderCase{"psdCut", psd(2, 2, 0, Bytes(11, 5)), "Corrupt PSD (the file is too short for its 2x2 pixels)"},
        LoaderCase{"tgaCut", tga(2, 2, 2, Bytes(11, 5)), "Corrupt TGA (the file is too short for its 2x2 pixels)"},
        LoaderCase{"pnmOverflow", text("P6\n2147483648 1\n255\n"), pnmOverflow},
        LoaderCase{"pnmSixteenBit", text("P5 1 1 65535\n") + Bytes{1, 2}, ""},
        LoaderCase{"pngBadCrc", flipped(png2, idatData + 4), "Corrupt PNG (bad CRC in the IDAT chunk)"},
        LoaderCase{"pngIndexPastPalette", palettePng({0, 9}, 2), ""},
        // The decoder gives these no reason (or an empty one) of its own.
        LoaderCase{"gifCodeSize13", gif(13), "Corrupt GIF"}, LoaderCase{"gifCodeSize255", gif(255), "Corrupt GIF"},
        LoaderCase{"gifSound", gif(2), ""},
        LoaderCase{"unknown", text("not an image"), "Image not of any known type, or corrupt"},
        LoaderCase{"jpegJunkBeforeTheFrame", jpeg(0xC0, 16000, 16000, {{0, 400}}, Bytes{0x00, 0x12, 0x00}),
                   "Corrupt JPEG (the file is too short for its 16000x16000 pixels)"},
        LoaderCase{"jpegScansShortTogether", jpeg(0xC0, 128, 128, {{0, 40}, {0, 40}}), jpegShort128},
        LoaderCase{"jpegHuffmanTableOf257Codes", jpeg(0xC0, 128, 128, {{0, 64}}, huffmanTable(257)),
                   "Corrupt JPEG (a Huffman table has 257 codes, more than 256)"},
        // A table segment longer than its tables: the decoder fails without
        // a reason, and its test for PNG has left "Not a PNG" behind.
        LoaderCase{"jpegTableSegmentTooLong", jpeg(0xC0, 8, 8, {{0, 8}}, huffmanTableOneByteShort), "Corrupt JPEG"},
        LoaderCase{"jpegOfNoScan", jpeg(0xC0, 65514, 235, {}), "Corrupt JPEG (the file ends before its first scan)"},
        LoaderCase{"gifOfNoImage", gifHeader(16000, 16000) + Bytes{0x3B}, "Corrupt GIF (no image in the file)"},
        LoaderCase{"gifHugeScreen", gif(2, 23170, 23170), "Image too large (23170x23170 pixels, limit 268435456)"},
        LoaderCase{"gifLargeScreenWithinTheLimit", gif(2, 300, 200), ""},
        LoaderCase{"picTinyFileHugeClaim", pic(16384, 16384, Bytes(298, 0x81)),
                   "Corrupt PIC (the file is too short for its 16384x16384 pixels)"},
        LoaderCase{"picSound", pic(2, 2, picRow + picRow), ""},
        LoaderCase{"psdNoChannels", withChannels(psd(16000, 16000, 0, {}), 0), "Corrupt PSD (no channels)"},
        LoaderCase{"hdrNulAfterTheFormat",
                   text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe") + Bytes{0} + text("x\n\n-Y 1 +X 8\n") + marker8 + run8 +
                       Bytes{0},
                   hdrLoops},
        LoaderCase{"pngIdatPastTheEnd",
                   cut(png2, idatData - 8) + Bytes{0x7F, 0xFF, 0xFF, 0xF0} + text("IDAT") + Bytes(20, 0),
                   "Corrupt PNG (an IDAT chunk runs past the end of the file)"},
        LoaderCase{"pngEmptyIdatFirst", withEmptyIdat(palettePng({0, 1}, 2)), ""}),
    [](const testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- valid BMPs the decoder refuses

Bytes withCompression(Bytes file, std::uint32_t compression)
{
    put32(file, 30, compression);
    return file;
}

// A 16-bit BMP with bit fields (5-6-5) followed by an optional palette of
// two entries, then the pixels.
Bytes rgb16WithPalette(const Bytes& row)
{
    Bytes file = withCompression(bmp(16, 2, 1, 5, {row}), 3);
    const std::uint32_t masks[] = {0xF800, 0x07E0, 0x001F};
    for (int i = 0; i < 3; ++i)
        put32(file, 54 + 4 * i, masks[i]);
    return file;
}

// Opaque pixels of the bmp() palette (index i is blue 10 i).
Bytes paletteRgba(const Bytes& indices)
{
    Bytes rgba;
    for (std::uint8_t index : indices)
        rgba = rgba + Bytes{0, 0, static_cast<std::uint8_t>(10 * index), 255};
    return rgba;
}

struct BmpCase
{
    const char* name;
    Bytes file;
    std::uint32_t width, height;
    Bytes rgba;         // rows top to bottom, when it loads
    std::string reason; // when refused
};

class ValidBmps : public testing::TestWithParam<BmpCase>
{
};

TEST_P(ValidBmps, LoadWithTheirPixelsOrAreRefusedWithTheirReason)
{
    const BmpCase& c = GetParam();
    qv::test::ErrCapture capture;
    qv::Image image;
    const bool loaded = image.loadFromMemory(c.file.data(), c.file.size());
    if (!c.reason.empty())
    {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to load image from memory. Reason: " + c.reason});
        return;
    }
    ASSERT_TRUE(loaded) << capture.text();
    ASSERT_EQ(image.getSize(), qv::Vector2u(c.width, c.height));
    const std::uint8_t* p = image.getPixels();
    EXPECT_EQ(Bytes(p, p + c.rgba.size()), c.rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ValidBmps,
    testing::Values(
        // Rows bottom up: a run of three 5s, end of row; three given pixels, end of picture.
        BmpCase{"runLength8", withCompression(bmp(8, 3, 2, 8, {{3, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}}), 1), 3, 2,
                paletteRgba({1, 2, 3, 5, 5, 5}), ""},
        // At four bits a run alternates two colours; given pixels come two to a byte.
        BmpCase{"runLength4", withCompression(bmp(4, 3, 2, 8, {{3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}}), 2), 3, 2,
                paletteRgba({3, 4, 5, 1, 2, 1}), ""},
        // A move right and up skips pixels, which take index 0.
        BmpCase{"runLengthMove", withCompression(bmp(8, 3, 2, 8, {{0, 2, 1, 1, 1, 7, 0, 1}}), 1), 3, 2,
                paletteRgba({0, 7, 0, 0, 0, 0}), ""},
        BmpCase{"runLengthPastTheRow", withCompression(bmp(8, 3, 1, 8, {{5, 2, 0, 1}}), 1), 3, 1,
                paletteRgba({2, 2, 2}), ""},
        BmpCase{"runLengthCutShort",
                withCompression(bmp(8, 3, 2, 8, {{3, 5}}), 1),
                0,
                0,
                {},
                "Corrupt BMP (the file is too short for its 3x2 pixels)"},
        BmpCase{"runLengthIndexPastThePalette",
                withCompression(bmp(8, 1, 1, 2, {{1, 9, 0, 1}}), 1),
                0,
                0,
                {},
                "Corrupt BMP (a pixel index lies past the palette)"},
        BmpCase{"runLengthHugeClaim",
                withCompression(bmp(8, 16384, 16385, 2, {{0, 1}}), 1),
                0,
                0,
                {},
                "Image too large (16384x16385 pixels, limit 268435456)"},
        // Truecolour files with a palette they need not have.
        BmpCase{"rgb24WithPalette", bmp(24, 2, 1, 2, {{1, 2, 3, 4, 5, 6}}), 2, 1, Bytes{3, 2, 1, 255, 6, 5, 4, 255},
                ""},
        BmpCase{"rgb16WithPalette", rgb16WithPalette({0x00, 0xF8, 0x1F, 0x00}), 2, 1,
                Bytes{255, 0, 0, 255, 0, 0, 255, 255}, ""}),
    [](const testing::TestParamInfo<BmpCase>& info) { return info.param.name; });

// A PSD colour darker than its alpha allows un-mattes to black, not to a
// colour wrapped round from below 0.
TEST(ImageLoaderChecks, PsdColoursUnderPartialAlphaUnmatteToBlack)
{
    Bytes file = withChannels(psd(2, 1, 0, Bytes{0, 200, 0, 250, 0, 90, 128, 128}), 4);
    qv::Image image;
    ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
    const std::uint8_t* p = image.getPixels();
    // Planes R, G, B, A. Un-matting gives (c - 255) / alpha + 255, alpha
    // 128/255: 200 gives 145, 250 gives 245; 90 (-73) and 0 (-253) black.
    EXPECT_EQ(Bytes(p, p + 8), (Bytes{0, 0, 0, 128, 145, 245, 0, 128}));
}

// Where a GIF's first image does not reach, its screen takes the background
// entry of the global table, red, green and blue as the table gives them
// (the decoder's own fill gave blue for red); the image's transparent
// pixels and every pixel of a screen whose background index is 0 are
// transparent black.
TEST(ImageLoaderChecks, GifScreensBeyondTheImageTakeTheBackgroundColour)
{
    // A 3 x 1 screen, the table red, blue, green, an image of 2 x 1 at x = 1:
    // its first pixel red, its second of index 2, transparent.
    const auto screen = [](std::uint8_t background) {
        return text("GIF89a") + Bytes{3, 0, 1, 0, 0x81, background, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0} +
               Bytes{0x21, 0xF9, 4, 1, 0, 0, 2, 0} + Bytes{0x2C, 1, 0, 0, 0, 2, 0, 1, 0, 0} +
               Bytes{2, 2, 0x84, 0x0A, 0, 0x3B}; // clear, 0, 2, end of data
    };
    const struct
    {
        std::uint8_t background;
        Bytes rgba;
    } cases[] = {
        {1, Bytes{0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0}},
        {0, Bytes{0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.background));
        const Bytes file = screen(c.background);
        qv::Image image;
        ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
        ASSERT_EQ(image.getSize(), qv::Vector2u(3, 1));
        EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 12), c.rgba);
    }
}

// Pixels past a short PNG palette come out opaque black, every time.
TEST(ImageLoaderChecks, PngIndicesPastThePaletteAreOpaqueBlack)
{
    const Bytes file = palettePng({1, 9, 0}, 2);
    qv::Image image;
    ASSERT_TRUE(image.loadFromMemory(file.data(), file.size()));
    const std::uint8_t* p = image.getPixels();
    EXPECT_EQ(Bytes(p, p + 12), (Bytes{201, 0, 1, 255, 0, 0, 0, 255, 200, 0, 0, 255}));
}
// ---------------------------------------------------------------- the budget

TEST(DecoderBudget, RefusesAllocationsAboveItsLimitOnlyWhileItLasts)
{
    {
        const DecoderBudget budget(1000);
        void* within = DecoderBudget::allocate(1000);
        EXPECT_NE(within, nullptr);
        EXPECT_EQ(DecoderBudget::reallocate(within, 1001), nullptr) << "a refused reallocation keeps the block";
        EXPECT_EQ(DecoderBudget::allocate(5000), nullptr);
        EXPECT_EQ(budget.refusedSize(), 1001u) << "the first refusal is the one reported";
        DecoderBudget::release(within);
    }
    void* after = DecoderBudget::allocate(1 << 20);
    EXPECT_NE(after, nullptr);
    DecoderBudget::release(after);
    const DecoderBudget fresh(10);
    EXPECT_EQ(fresh.refusedSize(), 0u);
}

// The budget bounds the blocks held at once, not each one: what is given
// back (released, or shrunk by a reallocation) may be taken again.
TEST(DecoderBudget, BoundsTheSumOfLiveBlocks)
{
    const DecoderBudget budget(1000);
    void* first = DecoderBudget::allocate(600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DecoderBudget::allocate(600), nullptr) << "600 + 600 is more than 1000";
    EXPECT_EQ(budget.refusedSize(), 600u);
    first = DecoderBudget::reallocate(first, 300);
    ASSERT_NE(first, nullptr);
    void* second = DecoderBudget::allocate(700);
    ASSERT_NE(second, nullptr) << "300 + 700 fits";
    EXPECT_EQ(budget.peakBytes(), 1000u);
    DecoderBudget::release(first);
    void* third = DecoderBudget::allocate(300);
    EXPECT_NE(third, nullptr) << "a released block's bytes are given back";
    DecoderBudget::release(second);
    DecoderBudget::release(third);
}
} // namespace
