#include "graphics/image/ImageWriter.hpp"

#include <algorithm>
#include <cctype>
#include <climits>

// Every file is built in memory, and written by the library's own file
// writer; the encoder opens nothing itself.
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// NOTE: the encoder is third-party code; its own warnings are not ours to fix.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
// GCC's undefined-behaviour build loses track of the size of the encoder's
// growing buffer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qv
{
namespace priv
{
namespace
{
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The name of a format with 16-bit sides, or null for one that stores more.
const char* sixteenBitSidesFormat(SaveFormat format)
{
    switch (format)
    {
        case SaveFormat::Tga: return "TGA";
        case SaveFormat::Jpeg: return "JPEG";
        default: return nullptr;
    }
}

// NOTE: the encoder writes a side of 16-bit formats modulo 2^16 and reports
// success, so a 65536-wide TGA would come out 0 wide.
bool sidesFitFormat(SaveFormat format, std::uint32_t width, std::uint32_t height, std::string& reason)
{
    const std::uint32_t largest = 65535;
    const char* name = sixteenBitSidesFormat(format);
    if (!name || (width <= largest && height <= largest))
        return true;
    reason = std::string(name) + " stores sides of at most " + std::to_string(largest) + " pixels (the image is " +
             std::to_string(width) + "x" + std::to_string(height) + ")";
    return false;
}

void appendBytes(void* context, void* data, int size)
{
    auto& file = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + size);
}
} // namespace

SaveFormat saveFormatNamed(const std::string& name)
{
    const std::string lower = lowerCase(name);
    if (lower == "png")
        return SaveFormat::Png;
    if (lower == "bmp")
        return SaveFormat::Bmp;
    if (lower == "tga")
        return SaveFormat::Tga;
    if (lower == "jpg" || lower == "jpeg")
        return SaveFormat::Jpeg;
    return SaveFormat::Unknown;
}

SaveFormat saveFormatOfPath(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return SaveFormat::Unknown;
    return saveFormatNamed(path.substr(dot + 1));
}

bool encodeImage(SaveFormat format, std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels,
                 std::vector<std::uint8_t>& file, std::string& reason)
{
    file.clear();
    if (!sidesFitFormat(format, width, height, reason))
        return false;
    // The encoder counts bytes in int.
    reason = "The image is too large for its format";
    if (width == 0 || height == 0 || std::uint64_t(width) * height * 4 > INT_MAX)
        return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    int written = 0;
    switch (format)
    {
        case SaveFormat::Png: written = stbi_write_png_to_func(appendBytes, &file, w, h, 4, pixels, 4 * w); break;
        case SaveFormat::Bmp: written = stbi_write_bmp_to_func(appendBytes, &file, w, h, 4, pixels); break;
        case SaveFormat::Tga: written = stbi_write_tga_to_func(appendBytes, &file, w, h, 4, pixels); break;
        case SaveFormat::Jpeg:
            written = stbi_write_jpg_to_func(appendBytes, &file, w, h, 4, pixels, JpegQuality);
            break;
        case SaveFormat::Unknown: break;
    }
    if (!written)
        file.clear();
    if (file.empty())
        return false;
    reason.clear();
    return true;
}
} // namespace priv
} // namespace qv
