#pragma once

#include "graphics/image/DecodedPicture.hpp"
#include "graphics/image/ImageBytes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// BMP files that are valid but that stb_image 2.27 refuses, decoded here or
// rewritten as the same picture in a form it takes.

// A run-length BMP (RLE8 at 8 bits per pixel, RLE4 at 4), which the
// decoder does not read at all, decoded here straight into RGBA pixels, rows
// top to bottom, each pixel its palette colour with alpha 255. Runs and moves
// that go past a row or the picture are clipped; pixels the data skips (with
// a move, or by ending a row or the picture early) take palette entry 0. The
// whole of the data is walked first, without a pixel written: a picture of
// more than maxPixels pixels, an index past the palette and data that ends
// before its last row without an end-of-picture code are refused before the
// picture is allocated, and nothing but the picture itself is.
DecodedHere bmpDecodeRunLength(ImageBytes file, std::uint64_t maxPixels, DecodedPicture& picture,
                                std::string& reason);

// A truecolour BMP (16, 24 or 32 bits per pixel) may carry an optional
// palette between its headers and its pixels; the decoder takes any gap
// there for a damaged file. The result is the file without the gap, or
// empty when it has none.
std::vector<std::uint8_t> bmpWithPixelsAfterHeaders(ImageBytes file);
} // namespace priv
} // namespace qv
