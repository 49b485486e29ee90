#pragma once

// Valid image files made from scratch, in every format the image loader
// decodes, and the places in their headers that hold the dimensions, so that
// the corpus can edit them. The encoders are small and plain on purpose:
// stored deflate blocks, a flat JPEG Huffman code, literal-only run-lengths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace test
{
using Bytes = std::vector<std::uint8_t>;

// A picture in memory: 8-bit RGBA, rows top to bottom.
struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
};

// A deterministic, busy test pattern with varying alpha.
Picture makePattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed, bool opaque);

// A dimension field inside a file's header.
struct DimensionField
{
    enum Axis
    {
        Width,
        Height
    };
    Axis axis;
    std::size_t offset;
    std::size_t size; // 2 or 4 bytes
    bool bigEndian;
};

struct Fixture
{
    std::string name;   // file name, with the format's extension
    std::string format; // "png", "jpg", ...
    Bytes bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The RGBA pixels a correct decoder gives; empty for lossy formats.
    Bytes expected;
    std::vector<DimensionField> dimensions;
    // Single header bytes that describe the encoding (bit depth, colour
    // type, channel count, compression...), for the corpus to edit.
    std::vector<std::size_t> formatBytes;
    // For text headers (PNM, HDR): rebuilds the file with other dimension text.
    std::string (*textHeader)(const std::string& width, const std::string& height) = nullptr;
    std::size_t textHeaderLength = 0; // bytes of the original text header
};

// Every format the corpus covers, each with two or three kinds of file.
std::vector<Fixture> makeFixtures(const std::string& format);
std::vector<std::string> fixtureFormats();

// Checksums shared by the PNG encoder and the corpus.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
} // namespace test
} // namespace qv
