#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Binary PGM (P5) and PPM (P6) files, read as stb_image 2.27 reads them.
// The checks answer true for a file the decoder handles soundly (or
// refuses itself, or that is no PNM file), false with reason set for one to
// refuse before the decoder sees it.

// A header number beyond the range of int: the decoder's parser overflows.
bool pnmHeaderNumbersFit(ImageBytes file, std::string& reason);

// A file too short for the samples its header claims: the decoder would
// leave the rest of its buffer unwritten.
bool pnmPixelDataFitsFile(ImageBytes file, std::string& reason);

// The decoder takes the samples of a file with a maximum value above 255 as
// 8-bit ones and then reads twice the length of its buffer. Such a file is
// rewritten here as the same picture with 8-bit samples (each scaled to
// 0..255 by the maximum); the result is empty for any other file.
std::vector<std::uint8_t> pnmWithEightBitSamples(ImageBytes file);
} // namespace priv
} // namespace qv
