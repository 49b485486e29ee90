#include "graphics/ImageLoader.hpp"

#include "graphics/ImageFileChecks.hpp"

#include <qova/system/Err.hpp>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>

#define STB_IMAGE_IMPLEMENTATION
// NOTE: the decoder leaves part of its output unwritten for some damaged
// files it accepts (a file cut short, say); zeroed allocations make those
// parts black and transparent instead of whatever the heap held.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
// The readable failure texts ("Unable to open file"), not the terse ones.
#define STBI_FAILURE_USERMSG
// NOTE: the decoder is third-party code; its own warnings are not ours to fix.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qv
{
namespace priv
{
namespace
{
void writeFailure(const std::string& path, const char* reason)
{
    // NOTE: the decoder gives no reason for some failures; a null text would
    // put the error stream into its failed state for good.
    err() << "Failed to load image \"" << path << "\". Reason: " << (reason ? reason : "Unknown error") << std::endl;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The reason to refuse a damaged file that the decoder would accept but
// handle badly (see ImageFileChecks.hpp), or null. Only HDR and BMP files
// are read for it.
const char* refusalReason(const std::string& path)
{
    if (stbi_is_hdr(path.c_str()))
        return hdrDecodingEnds(readFile(path)) ? nullptr : "bad RLE data in HDR";

    char magic[2] = {};
    std::ifstream(path, std::ios::binary).read(magic, 2);
    if (magic[0] == 'B' && magic[1] == 'M')
        return bmpPaletteCoversPixels(readFile(path)) ? nullptr : "Corrupt BMP";
    return nullptr;
}
} // namespace

ImageLoader& ImageLoader::instance()
{
    static ImageLoader loader;
    return loader;
}

bool ImageLoader::loadImageFromFile(const std::string& path, Image::PixelBuffer& pixels, Vector2u& size)
{
    pixels = Image::PixelBuffer(nullptr, &std::free);

    if (const char* reason = refusalReason(path))
    {
        writeFailure(path, reason);
        return false;
    }

    int width = 0;
    int height = 0;
    int channels = 0;
    // Four channels requested: every format arrives as RGBA, with alpha 255
    // where the file has none.
    stbi_uc* buffer = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!buffer)
    {
        writeFailure(path, stbi_failure_reason());
        return false;
    }

    size = Vector2u(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    // The buffer holds exactly width x height x 4 bytes, so the image keeps it
    // as its pixels instead of copying them; it is released with the image.
    if (width != 0 && height != 0)
        pixels = Image::PixelBuffer(buffer, &stbi_image_free);
    else
        stbi_image_free(buffer);
    return true;
}
} // namespace priv
} // namespace qv
