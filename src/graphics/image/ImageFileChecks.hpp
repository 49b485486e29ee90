#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <cstdint>
#include <string>

namespace qv
{
namespace priv
{
// Checks for damaged BMP, PSD, TGA, GIF, Softimage PIC and Radiance HDR files that stb_image
// 2.27 accepts but handles badly: it loops, reads past the file (or fills
// pixels with memory it never wrote), or spends seconds on a tiny file that
// claims a huge picture. Each walks the file as that decoder does, reading
// 0 past its end as it does. Each answers true for a file the decoder
// handles soundly (including one it refuses itself, and one of another
// format); false with reason set, in the decoder's words, for a file to
// refuse before the decoder sees it.

// A Radiance HDR file whose decoding would not end (a zero run-length count,
// also what a file cut short gives) or would read pixels past the file.
bool hdrDecodingEndsInsideFile(ImageBytes file, std::string& reason);

// A BMP whose size the decoder cannot take: beyond its limit of 2^24, a
// height of -2^31 (which it negates), or a width of 0 with a height that
// would have us walk billions of empty rows.
bool bmpSizeWithinDecoderLimits(ImageBytes file, std::string& reason);

// A paletted BMP whose pixels take colours the file does not hold: the
// decoder keeps its palette in memory it never clears, so a pixel offset
// inside the headers (a negative entry count) or an index past the entries
// gives undefined colours.
bool bmpPaletteCoversPixels(ImageBytes file, std::string& reason);

// A BMP, PSD or TGA file too short for the pixels its header claims (raw
// data must all be there; compressed data needs at least its shortest
// encoding). The decoder would read the rest past the end of the file.
bool bmpPixelDataFitsFile(ImageBytes file, std::string& reason);
// A PSD file of no channels is refused too: it holds no pixels at all.
bool psdPixelDataFitsFile(ImageBytes file, std::string& reason);
bool tgaPixelDataFitsFile(ImageBytes file, std::string& reason);

// A GIF with no image in it, or whose first image descriptor is cut short,
// lies outside the logical screen or has no colour table: the decoder
// allocates and clears about nine bytes for every pixel of the logical
// screen before it finds out.
bool gifHoldsAnImage(ImageBytes file, std::string& reason);

// The images of a GIF that the decoder reads one after another: up to the
// first whose descriptor is unsound, or the end of the file.
std::uint64_t gifImageCount(ImageBytes file);

// A Softimage PIC too short for the rows its header claims: the decoder
// allocates and fills the whole picture before it reads a row.
bool picDataCoversRows(ImageBytes file, std::string& reason);

// The reason given for a picture of more pixels than the limit.
std::string tooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels);

// The reason given for a file too short for its pixels.
std::string tooShortReason(const char* format, std::uint64_t width, std::uint64_t height);
} // namespace priv
} // namespace qv
