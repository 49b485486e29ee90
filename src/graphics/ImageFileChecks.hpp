#pragma once

#include <cstdint>
#include <vector>

namespace qv
{
namespace priv
{
// Checks for two damaged kinds of file that the decoder accepts but handles
// badly. Each walks the file the way the decoder does, reading 0 past its
// end as the decoder does, and answers true for files the decoder handles
// soundly, including those it rejects for another reason first.

// The decoder's run-length reader for Radiance HDR takes a zero count (also
// what it reads past the end of a file cut short) as an empty literal run and
// loops forever on it: false at such a count.
bool hdrDecodingEnds(const std::vector<std::uint8_t>& file);

// The decoder keeps a BMP palette in memory it never clears, so a pixel whose
// index lies past the entries the file holds takes an undefined colour: false
// when a paletted BMP has such a pixel.
bool bmpPaletteCoversPixels(const std::vector<std::uint8_t>& file);
} // namespace priv
} // namespace qv
