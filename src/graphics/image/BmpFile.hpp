#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// BMP files that are valid but that stb_image 2.27 refuses, rewritten as
// the same picture in a form it takes. Each answers true with out empty
// for a file that needs nothing (or is no such BMP), true with out set to
// the rewritten file, or false with reason set for one to refuse.

// A run-length BMP (RLE8 at 8 bits per pixel, RLE4 at 4), which the
// decoder does not read at all, is decoded here into an uncompressed 8-bit
// BMP with the same palette. Runs and moves that go past a row or the
// picture are clipped; pixels the data skips (with a move, or by ending a
// row or the picture early) take palette index 0. A picture of more than
// maxPixels pixels is refused before anything is decoded, as is data that
// ends before its last row without an end-of-picture code.
bool bmpRunLengthDecoded(ImageBytes file, std::uint64_t maxPixels, std::vector<std::uint8_t>& out, std::string& reason);

// A truecolour BMP (16, 24 or 32 bits per pixel) may carry an optional
// palette between its headers and its pixels; the decoder takes any gap
// there for a damaged file. The result is the file without the gap, or
// empty when it has none.
std::vector<std::uint8_t> bmpWithPixelsAfterHeaders(ImageBytes file);
} // namespace priv
} // namespace qv
