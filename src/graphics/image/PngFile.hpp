#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// PNG files, checked and mended for stb_image 2.27, which verifies no
// checksum and keeps the palette in memory it never clears. The checks
// answer true for a file to hand to the decoder, false with reason set for
// one to refuse.

// A critical chunk (IHDR, PLTE, IDAT, IEND) whose CRC does not match its
// contents. Ancillary chunks are not checked, as in the reference library.
bool pngCriticalChunkCrcsMatch(ImageBytes file, std::string& reason);

// A PNG whose IDAT chunk claims more bytes than the file holds: the
// decoder would grow its buffer to the claimed length (up to 4 GiB) first.
bool pngIdatChunksInsideFile(ImageBytes file, std::string& reason);

// A paletted PNG may hold indices past the end of its palette, which take
// whatever the decoder's palette memory held. The result is the file with
// every PLTE chunk grown to 256 entries, the new ones opaque black as the
// reference library shows them; empty when nothing needs mending. The
// decoder's own check of the transparency chunk's length against the
// palette is made here instead (false with reason set). Empty IDAT chunks
// are left out too: the decoder copies from them into a buffer it has not
// allocated yet.
bool pngWithFullPalettes(ImageBytes file, std::vector<std::uint8_t>& out, std::string& reason);

// The CRC-32 of PNG chunks and zlib.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
} // namespace priv
} // namespace qv
