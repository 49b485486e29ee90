#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// The file formats an image can be saved in.
enum class SaveFormat
{
    Unknown,
    Png,
    Bmp,
    Tga,
    Jpeg
};

// "png", "bmp", "tga", "jpg" or "jpeg", in any case; Unknown for anything else.
SaveFormat saveFormatNamed(const std::string& name);

// The format named by a path's extension (the text after its last dot, when
// that dot lies in the file's name); Unknown without one.
SaveFormat saveFormatOfPath(const std::string& path);

// The JPEG quality images are saved with, 1 to 100.
constexpr int JpegQuality = 90;

// Encodes width x height RGBA pixels (rows top to bottom, packed) as a file
// of the format; false with reason set for a size the format cannot store
// (TGA and JPEG keep each side in 16 bits) or the encoder cannot write
// (width x height x 4 must stay below 2^31).
bool encodeImage(SaveFormat format, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                 std::vector<std::uint8_t>& file, std::string& reason);
} // namespace priv
} // namespace qv
