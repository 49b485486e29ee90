#pragma once

#include "graphics/image/DecodedPicture.hpp"
#include "graphics/image/ImageBytes.hpp"

#include <string>

namespace qv
{
namespace priv
{
// The first image of a GIF, decoded here straight into the picture of its
// logical screen, as stb_image 2.27 decodes it (the same pixels, the same
// refusals), but with nothing beside the picture: that decoder holds the
// screen three times over (nine bytes a pixel) before it draws a pixel.
// Pixels the image does not reach take the background colour when the
// file's background index is not 0, and stay transparent black otherwise;
// pixels it draws with its transparent index are transparent black.
// Decoded or Refused (with reason); NotOne for bytes that are no GIF.
DecodedHere gifDecodeFirstImage(ImageBytes file, DecodedPicture& picture, std::string& reason);
} // namespace priv
} // namespace qv
