// Tiny files that declare huge pictures: each is refused before anything the
// size of its picture is allocated, or decoded into the picture itself with
// no full-size buffer beside it. The process's peak working set is the
// figure (each case runs in a process of its own); the bounds leave room
// for the process and the decoder's tables, far from what a picture-sized
// buffer adds.
#include <qova/graphics/Image.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::uint64_t peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

void add16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void add32(Bytes& bytes, std::uint32_t value)
{
    add16(bytes, value & 0xFFFF);
    add16(bytes, value >> 16);
}

// A run-length 8-bit BMP of two palette entries and the given runs.
Bytes runLengthBmp(std::uint32_t width, std::uint32_t height, const Bytes& runs)
{
    const std::uint32_t offset = 14 + 40 + 8;
    Bytes file = {'B', 'M'};
    add32(file, offset + static_cast<std::uint32_t>(runs.size()));
    add32(file, 0);
    add32(file, offset);
    for (std::uint32_t value : {40u, width, height})
        add32(file, value);
    add16(file, 1); // planes
    add16(file, 8); // bits per pixel
    for (std::uint32_t value : {1u, static_cast<std::uint32_t>(runs.size()), 0u, 0u, 2u, 0u})
        add32(file, value);
    file.insert(file.end(), {3, 2, 1, 0, 6, 5, 4, 0});
    file.insert(file.end(), runs.begin(), runs.end());
    return file;
}

// A GIF header: a logical screen of width x height with a global colour
// table of two entries, then more.
Bytes gifScreen(std::uint32_t width, std::uint32_t height, const Bytes& more)
{
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    add16(file, width);
    add16(file, height);
    file.insert(file.end(), {0x80, 0, 0, 255, 0, 0, 0, 0, 255});
    file.insert(file.end(), more.begin(), more.end());
    return file;
}

struct CostCase
{
    const char* name;
    Bytes file;
    std::uint32_t width; // of the picture when it loads, 0 when refused
    std::uint32_t height;
    std::string reason; // when refused
};

void PrintTo(const CostCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileImageCost : public testing::TestWithParam<CostCase>
{
};

TEST_P(HostileImageCost, IsRefusedOrDecodedIntoThePictureAlone)
{
    const CostCase& c = GetParam();
    const std::uint64_t before = peakWorkingSet();
    ASSERT_GT(before, 0u) << "the system reports no peak working set";
    qv::test::ErrCapture capture;
    qv::Image image;
    const bool loaded = image.loadFromMemory(c.file.data(), c.file.size());
    const std::uint64_t grown = peakWorkingSet() - before;
    const std::uint64_t picture = std::uint64_t(4) * c.width * c.height;
    std::printf("[cost] %s: %zu bytes, peak working set grew by %.1f MiB (the picture %.1f MiB)\n", c.name,
                c.file.size(), grown / 1048576.0, picture / 1048576.0);
    if (c.width == 0)
    {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"Failed to load image from memory. Reason: " + c.reason});
    }
    else
    {
        ASSERT_TRUE(loaded) << capture.text();
        EXPECT_EQ(image.getSize(), qv::Vector2u(c.width, c.height));
        const std::uint8_t* pixels = image.getPixels();
        // The BMP's skipped pixels take palette entry 0; the GIF's one pixel is
        // red, and the rest of its screen transparent.
        const bool gif = c.file[0] == 'G';
        const std::uint8_t first[4] = {1, 2, 3, 255}, red[4] = {255, 0, 0, 255}, none[4] = {0, 0, 0, 0};
        EXPECT_EQ(Bytes(pixels, pixels + 4), gif ? Bytes(red, red + 4) : Bytes(first, first + 4));
        if (gif)
        {
            EXPECT_EQ(Bytes(pixels + 4, pixels + 8), Bytes(none, none + 4));
        }
    }
    EXPECT_LE(grown, picture + (32u << 20));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileImageCost,
    testing::Values(
        // The decoder cleared nine bytes a pixel of the screen (2.3 GB) before
        // it read the descriptor.
        CostCase{"gifDescriptorCutShort", gifScreen(16384, 16384, {0x2C}), 0, 0,
                 "Corrupt GIF (an image descriptor is cut short)"},
        // The runs were expanded (a byte a pixel, and the file rewritten) before
        // the palette was checked.
        CostCase{"bmpIndexPastThePalette", runLengthBmp(16384, 16384, {1, 5, 0, 1}), 0, 0,
                 "Corrupt BMP (a pixel index lies past the palette)"},
        CostCase{"bmpCutShort", runLengthBmp(16384, 16384, {1, 1}), 0, 0,
                 "Corrupt BMP (the file is too short for its 16384x16384 pixels)"},
        // Runs that cover nothing of a large picture: decoded straight into it.
        CostCase{"bmpOfNoRuns", runLengthBmp(8192, 8192, {0, 1}), 8192, 8192, ""},
        // A one-pixel image on a large screen: the decoder held the screen three
        // times over (nine bytes a pixel); now the picture alone.
        CostCase{"gifOfOnePixelOnALargeScreen",
                 gifScreen(8192, 8192, {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B}), 8192, 8192,
                 ""}),
    [](const testing::TestParamInfo<CostCase>& info) { return info.param.name; });
} // namespace
