#pragma once

#include "graphics/image/ImageBytes.hpp"

#include <vector>

namespace qv
{
namespace priv
{
// stb_image 2.27 takes the colours of a PSD file with alpha as matted
// against white and un-mattes them: a colour darker than its alpha allows
// comes out below 0, which it converts to a byte regardless (undefined
// behaviour; in practice a bright, wrong colour). Such a file is rewritten
// here as the same picture, raw and 8-bit, with those colours raised to
// the darkest the un-matting keeps in range, so that they come out black as
// they should. The result is empty for any other file.
std::vector<std::uint8_t> psdWithMatteInRange(ImageBytes file);
} // namespace priv
} // namespace qv
