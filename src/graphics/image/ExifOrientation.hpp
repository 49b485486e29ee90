#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qv
{
namespace priv
{
// The orientation a camera records in a JPEG's Exif block (tag 0x0112 of
// the first image file directory): 1 (as stored) to 8, or 1 when the file
// has none or its block is malformed (offsets past the block, an entry of
// another type, a value out of range). Reads at most the first directory's
// entries, each inside the block: bounded by the file, whatever it claims.
int jpegExifOrientation(ImageBytes file);

// Turns width x height RGBA pixels (rows top to bottom) as an orientation
// asks, so that the picture shows upright: mirrored (2, 4), turned half a
// turn (3), transposed (5, 7) or turned a quarter (6 clockwise, 8 counter-
// clockwise), which swaps the sides. False, with the pixels as they were,
// when the turned copy cannot be allocated.
bool applyOrientation(int orientation, std::uint32_t& width, std::uint32_t& height,
                      std::unique_ptr<std::uint8_t, void (*)(void*)>& pixels);
} // namespace priv
} // namespace qv
